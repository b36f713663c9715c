/*
 * Measures, shortens, places and stamps text in a bitmap font cut from a glyph sheet picture.
 * Codes 32 to 127 map both to a width in the advance table and to a 9-pixel cell on the sheet; any
 * other byte has advance 0 and is skipped when measuring and drawing. drawPopupText chains the
 * steps: it shortens the text to fit the box, takes its left edge from the alignment, then stamps
 * the glyphs. The sheet comes from popupFontSheet, cached by the editor context, and
 * CTavoPopupFont draws only after setSheet has given it one.
 */
#include "plugin/tavo/tavo_popup_font.h"

#include <array>

#include "plugin/framework/control_editors.h"

namespace quadrel::plugin {

namespace {

constexpr int kFirstCode = 32;
constexpr int kCellsPerRow = 20;

// Advances of codes 32 to 127.
constexpr std::array<int, 96> kAdvances{
    3, 2, 4, 8, 6, 7, 6, 2, 3, 3, 6, 6, 2, 5, 2, 5, 5, 4, 5, 5, 5, 5, 5, 5, 5, 5, 2, 2, 6, 5, 6, 4,
    8, 8, 6, 7, 7, 5, 5, 7, 7, 2, 2, 6, 5, 8, 8, 8, 6, 8, 6, 6, 6, 7, 8, 8, 8, 8, 8, 3, 8, 3, 6, 5,
    3, 5, 5, 5, 5, 5, 4, 6, 5, 2, 2, 5, 2, 8, 5, 6, 5, 5, 4, 4, 4, 5, 6, 8, 6, 6, 6, 4, 2, 4, 6, 6};

// The cast through unsigned char makes bytes above 127 give 128 to 255 instead of negative codes,
// so the range check in popupAdvance rejects them.
int codeOf(char c) { return static_cast<unsigned char>(c); }

}  // namespace

int popupAdvance(char c) {
    const int code = codeOf(c);
    return code < kFirstCode || code > 127 ? 0 : kAdvances[static_cast<std::size_t>(code - kFirstCode)];
}

int popupTextWidth(std::string_view text) {
    int width = 0;
    for (const char c : text) width += popupAdvance(c);
    return width;
}

// The 6 is the 3-pixel margin on each side. Texts of 2 characters or fewer are never cut, so they
// may still overflow a narrow box.
std::string shortenPopupText(std::string text, int boxWidth) {
    while (popupTextWidth(text) > boxWidth - 6 && text.size() > 2) text.pop_back();
    return text;
}

int popupTextLeft(const surface::Rect& box, int textWidth, int alignment) {
    switch (alignment) {
    case framework::kAlignRight: return box.right - 3 - textWidth;
    case framework::kAlignLeft: return box.left + 3;
    // For a box 100 wide and text 40 wide, the text starts 30 pixels inside the left edge.
    default: return box.left + (box.width() - textWidth) / 2;
    }
}

void drawPopupGlyphs(surface::Surface& target, const surface::Surface& sheet, int x, int top, std::string_view text,
                     surface::Pixel colour) {
    for (const char c : text) {
        const int advance = popupAdvance(c);
        if (advance == 0) continue;
        const int cell = codeOf(c) - kFirstCode;
        // For 'A' (code 65) the cell is 33, so sx = 13 * 9 = 117 and sy = 1 * 9 = 9. Only the
        // first advance columns of the cell are read.
        const int sx = (cell % kCellsPerRow) * kPopupGlyphHeight, sy = (cell / kCellsPerRow) * kPopupGlyphHeight;
        // Sheet pixels with red below 128 count as ink. Any other pixel leaves the target as it
        // was, so the background shows through.
        for (int row = 0; row < kPopupGlyphHeight; ++row)
            for (int col = 0; col < advance; ++col)
                if (surface::red(sheet.pixel(sx + col, sy + row)) < 128) target.setPixel(x + col, top + row, colour);
        x += advance;
    }
}

void drawPopupText(surface::Surface& target, const surface::Surface& sheet, const surface::Rect& box,
                   std::string_view text, int alignment, surface::Pixel colour) {
    const std::string shown = shortenPopupText(std::string(text), box.width());
    drawPopupGlyphs(target, sheet, popupTextLeft(box, popupTextWidth(shown), alignment), popupTextTop(box), shown,
                    colour);
}

void CTavoPopupFont::drawText(surface::Surface& target, int x, int top, std::string_view text,
                              surface::Pixel colour) const {
    if (sheet_) drawPopupGlyphs(target, *sheet_, x, top, text, colour);
}

const surface::Surface& popupFontSheet(framework::EditorContext& context) {
    // Blank paper when the picture is missing: no ink, nothing drawn.
    return context.offscreen(kPopupFontPicture, [&] {
        auto sheet = context.picture(kPopupFontPicture);
        // A white sheet of the full size keeps every cell lookup inside the picture while inking
        // nothing.
        return sheet ? std::move(*sheet) : surface::Surface(kPopupFontWidth, kPopupFontHeight, surface::kWhite);
    });
}

}  // namespace quadrel::plugin
