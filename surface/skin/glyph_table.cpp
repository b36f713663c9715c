/*
 * Builds the two constant glyph tables from the font designs and converts a table to and from a
 * fixed little-endian byte form. tableOf copies a design's metrics and files each glyph under the
 * low seven bits of its code. encode writes a 16-byte header, then 128 cells of 20 bytes each, and
 * decode accepts only that exact layout.
 */
#include "surface/skin/glyph_table.h"

#include "platform/byte_io.h"
#include "graphics/fonts/font_designs.h"

namespace quadrel::surface {

namespace {

constexpr std::size_t kHeaderBytes = 16;
// Each cell holds a present byte, a zero byte, a zero 16-bit word and four 32-bit fields, so 16 +
// 128 × 20 = 2576.
constexpr std::size_t kCellBytes = 20;

GlyphTable tableOf(const font::FontDesign& design) {
    GlyphTable t;
    t.missingAdvance = design.missingAdvance;
    t.centreOffset = design.centreOffset;
    t.lineHeight = design.lineHeight;
    for (const font::GlyphDesign& g : design.glyphs) {
        // A code of 128 or more wraps onto a lower cell, and a later glyph that lands in the same
        // cell replaces the earlier one.
        GlyphCell& c = t.cells[static_cast<std::size_t>(g.code) & 0x7Fu];
        c.present = true;
        c.sourceX = font::cellX(design, g);
        c.sourceY = font::cellY(design, g);
        c.width = font::glyphWidth(g);
        c.height = design.cellHeight;
    }
    return t;
}

}  // namespace

int GlyphTable::textWidth(std::string_view text) const {
    int width = 0;
    for (const char ch : text) {
        const GlyphCell& c = cell(ch);
        // Example: with missingAdvance 3, "ab" where a is 5 wide and b has no glyph gives 5 + 3 =
        // 8; empty text gives 0.
        width += c.present ? c.width : missingAdvance;
    }
    return width;
}

std::array<std::uint8_t, kGlyphTableBytes> GlyphTable::encode() const {
    std::array<std::uint8_t, kGlyphTableBytes> bytes{};
    platform::ByteWriter out(bytes);
    // A negative value goes out as its 32-bit two's-complement pattern, and decode reads it back
    // as signed, so the value survives the round trip.
    out.u32le(static_cast<std::uint32_t>(missingAdvance));
    out.u32le(static_cast<std::uint32_t>(centreOffset));
    out.u32le(static_cast<std::uint32_t>(lineHeight));
    out.u32le(static_cast<std::uint32_t>(bitmapHandle));
    for (const GlyphCell& c : cells) {
        out.u8(c.present ? 1 : 0);
        out.u8(0);
        out.u16le(0);
        out.u32le(static_cast<std::uint32_t>(c.sourceX));
        out.u32le(static_cast<std::uint32_t>(c.sourceY));
        out.u32le(static_cast<std::uint32_t>(c.width));
        out.u32le(static_cast<std::uint32_t>(c.height));
    }
    return bytes;
}

std::optional<GlyphTable> GlyphTable::decode(std::span<const std::uint8_t> bytes) {
    static_assert(kHeaderBytes + 128 * kCellBytes == kGlyphTableBytes);
    if (bytes.size() != kGlyphTableBytes) return std::nullopt;
    platform::ByteReader in(bytes);
    auto i32 = [&in] { return static_cast<int>(static_cast<std::int32_t>(in.u32le())); };
    GlyphTable t;
    t.missingAdvance = i32();
    t.centreOffset = i32();
    t.lineHeight = i32();
    t.bitmapHandle = i32();
    for (GlyphCell& c : t.cells) {
        const std::uint8_t present = in.u8();
        // Only 0 or 1 is accepted here; the three padding bytes after it are skipped without being
        // checked.
        if (present > 1) return std::nullopt;
        in.skip(3);
        c.present = present == 1;
        c.sourceX = i32();
        c.sourceY = i32();
        c.width = i32();
        c.height = i32();
    }
    return t;
}

const GlyphTable& textFontTable() {
    // The table is built on the first call, and the language makes that initialisation
    // thread-safe; every call returns the same object.
    static const GlyphTable table = tableOf(font::textFont());
    return table;
}

const GlyphTable& labelFontTable() {
    static const GlyphTable table = tableOf(font::labelFont());
    return table;
}

}  // namespace quadrel::surface
