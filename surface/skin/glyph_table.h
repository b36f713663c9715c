// The glyph tables of the two bitmap fonts: where each character's picture
// sits in its font image and how far it advances the pen. The text font
// (image 187) has 95 glyphs 9 pixels high; the label font (image 188) only
// the characters of the channel captions. The same tables drive the skin
// generator that draws the font images, so pictures and tables agree.
//
// The table also has a fixed 2576-byte little-endian form (encode/decode).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quadrel::surface {

struct GlyphCell {
    bool present = false;
    int sourceX = 0;
    int sourceY = 0;
    int width = 0;  // also the advance
    int height = 0;
    bool operator==(const GlyphCell&) const = default;
};

inline constexpr std::size_t kGlyphTableBytes = 2576;

struct GlyphTable {
    int missingAdvance = 3;   // advance of a character without a glyph
    int centreOffset = 0;     // subtracted from pen y when centring vertically
    int lineHeight = 0;       // not used when drawing
    int bitmapHandle = 0;     // 0 in the constant tables
    std::array<GlyphCell, 128> cells{};  // by character code & 0x7F

    const GlyphCell& cell(char c) const { return cells[static_cast<unsigned char>(c) & 0x7Fu]; }
    // Sum of the advances of the characters of `text`.
    int textWidth(std::string_view text) const;

    std::array<std::uint8_t, kGlyphTableBytes> encode() const;
    // nullopt unless exactly kGlyphTableBytes bytes.
    static std::optional<GlyphTable> decode(std::span<const std::uint8_t> bytes);
    bool operator==(const GlyphTable&) const = default;
};

// The constant tables (built once, on first use; any thread).
const GlyphTable& textFontTable();
const GlyphTable& labelFontTable();

}  // namespace quadrel::surface
