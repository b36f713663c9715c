// The popup font of the Tavo editor: a bitmap font whose glyph sheet is
// picture 533 (180 x 45, black ink on white), glyphs 9 pixels high on a
// 9-pixel grid, 20 cells a row, cell = character code - 32; each character
// advances by its own width (codes 32 to 127). Characters below 32 (and
// above 127) are skipped.
//
// The texts of the popups, the input button and the gain value are drawn
// with it: cut from their end while wider than the box allows, placed by
// the alignment setting, glyph tops 10 pixels above the box's bottom.
#pragma once

#include <string>
#include <string_view>

#include "plugin/framework/editor_context.h"
#include "graphics/raster/rect.h"
#include "graphics/raster/surface.h"

namespace quadrel::plugin {

inline constexpr int kPopupFontPicture = 533;
inline constexpr int kPopupFontWidth = 180;
inline constexpr int kPopupFontHeight = 45;
inline constexpr int kPopupGlyphHeight = 9;

// The advance of a character; 0 for one that is skipped.
int popupAdvance(char c);
int popupTextWidth(std::string_view text);
// The text cut from its end, one character at a time, while it is wider
// than boxWidth - 6 and longer than 2 characters.
std::string shortenPopupText(std::string text, int boxWidth);
// Where a text of that width starts in the box: 3 pixels inside the left
// edge (left), ending 3 inside the right edge (right), or centred.
int popupTextLeft(const surface::Rect& box, int textWidth, int alignment);
// The glyph tops: 10 pixels above the box's bottom.
inline int popupTextTop(const surface::Rect& box) { return box.bottom - 10; }

// Stamps the ink of each glyph of `sheet` in `colour`, first glyph at x.
void drawPopupGlyphs(surface::Surface& target, const surface::Surface& sheet, int x, int top, std::string_view text,
                     surface::Pixel colour);
// A value in its box: shortened, aligned, drawn.
void drawPopupText(surface::Surface& target, const surface::Surface& sheet, const surface::Rect& box,
                   std::string_view text, int alignment, surface::Pixel colour);

// The font for the editor's popup menus and text fields.
class CTavoPopupFont final : public framework::TextPainter {
public:
    void setSheet(const surface::Surface* sheet) { sheet_ = sheet; }
    int textWidth(std::string_view text) const override { return popupTextWidth(text); }
    void drawText(surface::Surface& target, int x, int top, std::string_view text,
                  surface::Pixel colour) const override;
    int glyphHeight() const override { return kPopupGlyphHeight; }

private:
    const surface::Surface* sheet_ = nullptr;
};

// The glyph sheet through the editor's cache (blank when missing).
const surface::Surface& popupFontSheet(framework::EditorContext& context);

}  // namespace quadrel::plugin
