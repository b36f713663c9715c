// The designs of the two bitmap fonts, kept as rows of text ('#' ink, '.'
// paper) so they can be read and changed by eye. The skin generator draws the
// font images from them and the glyph tables are computed from them, so a
// picture and its table cannot disagree.
//
// A glyph's width is the length of its rows and includes the blank spacing
// column(s) on its right; it is also the advance. Rows left out at the
// bottom are blank.
#pragma once

#include <array>
#include <span>

namespace quadrel::surface::font {

inline constexpr int kGlyphRows = 9;

struct GlyphDesign {
    int code;
    std::array<const char*, kGlyphRows> rows;
    // Where the glyph's cell is, in cells; -1 places it by its code.
    int column = -1;
    int row = -1;
};

struct FontDesign {
    int imageNumber;
    int imageWidth, imageHeight;
    int cellWidth, cellHeight;  // the grid
    int cellsPerRow;
    int firstCode;              // the code of the top-left cell
    int missingAdvance;
    int centreOffset;
    int lineHeight;
    std::span<const GlyphDesign> glyphs;
};

const FontDesign& textFont();   // image 187
const FontDesign& labelFont();  // image 188

// Width of a glyph (the length of its first row).
int glyphWidth(const GlyphDesign& g);
// Top-left pixel of a glyph's cell in the font image.
int cellX(const FontDesign& f, const GlyphDesign& g);
int cellY(const FontDesign& f, const GlyphDesign& g);
// Whether the design has ink at (column, row) of the glyph.
bool ink(const GlyphDesign& g, int column, int row);

}  // namespace quadrel::surface::font
