// Lettering for the skin pictures: the program's two pixel fonts, a small
// caption font used only for printing on the panels, and smooth large type
// stroked along the text font's pixel skeleton (titles, product name).
#pragma once

#include <string_view>

#include "graphics/fonts/font_designs.h"
#include "graphics/drawing/canvas.h"

namespace quadrel::skin_gen {

// The 5-row capitals printed beside the smallest controls.
const surface::font::FontDesign& captionFont();

int textWidth(const surface::font::FontDesign& font, std::string_view text);
// Draws the ink of each glyph with its cell's top-left at (x, y) and
// advances; returns the width drawn. Characters without a glyph advance by
// the font's missing-glyph advance.
int drawText(Canvas& c, const surface::font::FontDesign& font, std::string_view text, int x, int y,
             Colour ink, float alpha = 1.0f);
// Centred horizontally on cx.
void drawTextCentred(Canvas& c, const surface::font::FontDesign& font, std::string_view text, int cx, int y,
                     Colour ink, float alpha = 1.0f);
// Right edge of the last ink column at `right`.
void drawTextRight(Canvas& c, const surface::font::FontDesign& font, std::string_view text, int right, int y,
                   Colour ink, float alpha = 1.0f);

// Large smooth type: the text font's glyphs scaled by `scale`, their ink
// pixels joined into strokes `weight` pixels wide. (x, y) is the top-left of
// the first glyph; `tracking` adds space between letters.
struct StrokeStyle {
    float scale = 2;
    float weight = 1.6f;
    float tracking = 0;
};
float strokeTextWidth(std::string_view text, const StrokeStyle& style);
void drawStrokeText(Canvas& c, std::string_view text, float x, float y, const StrokeStyle& style,
                    Colour ink, float alpha = 1.0f);
void drawStrokeTextCentred(Canvas& c, std::string_view text, float cx, float y, const StrokeStyle& style,
                           Colour ink, float alpha = 1.0f);

}  // namespace quadrel::skin_gen
