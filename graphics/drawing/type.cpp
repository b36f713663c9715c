/*
 * Draws text on a Canvas in two ways. Pixel fonts blend each inked cell of a glyph design as one
 * pixel. Stroke text joins the text font's ink pixels into line segments through skeleton, scales
 * them up and fills them as a smooth distance field. Every routine finds glyphs by character in
 * the font's glyph list, advances by the glyph's design width, and uses the font's missingAdvance
 * when a character has no glyph. Each width function matches its draw function, so centring and
 * right alignment can remove the invisible trailing spacing before placing the text.
 */
#include "graphics/drawing/type.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quadrel::skin_gen {

using surface::font::FontDesign;
using surface::font::GlyphDesign;

namespace {

// 5 rows high, one spacing column.
constexpr GlyphDesign kCaption[] = {
    {' ', {"...", "...", "...", "...", "..."}},
    {'+', {"....", ".#..", "###.", ".#..", "...."}},
    {'-', {"...", "...", "##.", "...", "..."}},
    {'.', {"..", "..", "..", "..", "#."}},
    {'/', {"..#.", "..#.", ".#..", "#...", "#..."}},
    {'0', {"###.", "#.#.", "#.#.", "#.#.", "###."}},
    {'1', {".#..", "##..", ".#..", ".#..", "###."}},
    {'2', {"##..", "..#.", ".#..", "#...", "###."}},
    {'3', {"##..", "..#.", ".#..", "..#.", "##.."}},
    {'4', {"#.#.", "#.#.", "###.", "..#.", "..#."}},
    {'5', {"###.", "#...", "##..", "..#.", "##.."}},
    {'6', {".##.", "#...", "###.", "#.#.", "###."}},
    {'7', {"###.", "..#.", ".#..", ".#..", ".#.."}},
    {'8', {"###.", "#.#.", "###.", "#.#.", "###."}},
    {'9', {"###.", "#.#.", "###.", "..#.", "##.."}},
    {'A', {".#..", "#.#.", "###.", "#.#.", "#.#."}},
    {'B', {"##..", "#.#.", "##..", "#.#.", "##.."}},
    {'C', {".##.", "#...", "#...", "#...", ".##."}},
    {'D', {"##..", "#.#.", "#.#.", "#.#.", "##.."}},
    {'E', {"###.", "#...", "##..", "#...", "###."}},
    {'F', {"###.", "#...", "##..", "#...", "#..."}},
    {'G', {".##.", "#...", "#.#.", "#.#.", ".##."}},
    {'H', {"#.#.", "#.#.", "###.", "#.#.", "#.#."}},
    {'I', {"#.", "#.", "#.", "#.", "#."}},
    {'J', {"..#.", "..#.", "..#.", "#.#.", ".#.."}},
    {'K', {"#.#.", "#.#.", "##..", "#.#.", "#.#."}},
    {'L', {"#...", "#...", "#...", "#...", "###."}},
    {'M', {"#...#.", "##.##.", "#.#.#.", "#...#.", "#...#."}},
    {'N', {"#..#.", "##.#.", "#.##.", "#..#.", "#..#."}},
    {'O', {".#..", "#.#.", "#.#.", "#.#.", ".#.."}},
    {'P', {"##..", "#.#.", "##..", "#...", "#..."}},
    {'Q', {".#..", "#.#.", "#.#.", "#.#.", ".##."}},
    {'R', {"##..", "#.#.", "##..", "#.#.", "#.#."}},
    {'S', {".##.", "#...", ".#..", "..#.", "##.."}},
    {'T', {"###.", ".#..", ".#..", ".#..", ".#.."}},
    {'U', {"#.#.", "#.#.", "#.#.", "#.#.", "###."}},
    {'V', {"#.#.", "#.#.", "#.#.", "#.#.", ".#.."}},
    {'W', {"#...#.", "#...#.", "#.#.#.", "##.##.", "#...#."}},
    {'X', {"#.#.", "#.#.", ".#..", "#.#.", "#.#."}},
    {'Y', {"#.#.", "#.#.", ".#..", ".#..", ".#.."}},
    {'Z', {"###.", "..#.", ".#..", "#...", "###."}},
};

// Fields in FontDesign order: image number and image size all 0, 6-by-5 cells, 64 cells per row,
// first code 32, missing-glyph advance 2, centre offset 2, line height 6, and kCaption as the
// glyph list.
constexpr FontDesign kCaptionFont{0, 0, 0, 6, 5, 64, 32, 2, 2, 6, kCaption};

// A linear search of the font's glyphs. The char is widened through unsigned char, so bytes above
// 127 compare as codes 128 to 255 rather than as negatives. Returns nullptr when no design
// matches, and callers treat that as a missing glyph.
const GlyphDesign* glyphOf(const FontDesign& font, char ch) {
    for (const GlyphDesign& g : font.glyphs)
        if (g.code == static_cast<unsigned char>(ch)) return &g;
    return nullptr;
}

// Returns one past the rightmost inked column over all rows, so the trailing spacing is not
// counted. A glyph with no ink, such as the space, gives 0.
int inkWidth(const GlyphDesign& g) {
    int w = 0;
    for (int row = 0; row < surface::font::kGlyphRows; ++row)
        for (int col = 0; col < surface::font::glyphWidth(g); ++col)
            if (surface::font::ink(g, col, row)) w = std::max(w, col + 1);
    return w;
}

}  // namespace

const FontDesign& captionFont() { return kCaptionFont; }

int textWidth(const FontDesign& font, std::string_view text) {
    int w = 0;
    for (const char ch : text) {
        const GlyphDesign* g = glyphOf(font, ch);
        w += g ? surface::font::glyphWidth(*g) : font.missingAdvance;
    }
    return w;
}

int drawText(Canvas& c, const FontDesign& font, std::string_view text, int x, int y, Colour ink, float alpha) {
    const int start = x;
    for (const char ch : text) {
        const GlyphDesign* g = glyphOf(font, ch);
        if (!g) {
            x += font.missingAdvance;
            continue;
        }
        for (int row = 0; row < surface::font::kGlyphRows; ++row)
            for (int col = 0; col < surface::font::glyphWidth(*g); ++col)
                if (surface::font::ink(*g, col, row)) c.blend(x + col, y + row, ink, alpha);
        x += surface::font::glyphWidth(*g);
    }
    return x - start;
}

void drawTextCentred(Canvas& c, const FontDesign& font, std::string_view text, int cx, int y, Colour ink,
                     float alpha) {
    // Centre the ink, not the advance: the last spacing column is not seen.
    const int w = textWidth(font, text) - 1;
    // Example: a text 4 pixels wide gives w = 3, so it starts at cx - 1 and its three ink columns
    // run from cx - 1 to cx + 1.
    drawText(c, font, text, cx - w / 2, y, ink, alpha);
}

void drawTextRight(Canvas& c, const FontDesign& font, std::string_view text, int right, int y, Colour ink,
                   float alpha) {
    int w = textWidth(font, text);
    if (!text.empty())
        if (const GlyphDesign* g = glyphOf(font, text.back())) w -= surface::font::glyphWidth(*g) - inkWidth(*g);
    // The +1 makes right the last ink column itself. With w = 3 the text starts at right - 2 and
    // its ink covers right - 2 through right.
    drawText(c, font, text, right - w + 1, y, ink, alpha);
}

namespace {

// A segment in design-pixel units from (ax, ay) to (bx, by). Equal ends mark a single dot.
struct Stroke {
    float ax, ay, bx, by;
};

// Joins the ink pixels of a glyph into segments: orthogonal neighbours
// always, diagonal neighbours only where no orthogonal path joins them
// already (that would make a blob in the corner).
std::vector<Stroke> skeleton(const GlyphDesign& g) {
    using surface::font::ink;
    std::vector<Stroke> out;
    const int w = surface::font::glyphWidth(g);
    for (int y = 0; y < surface::font::kGlyphRows; ++y)
        for (int x = 0; x < w; ++x) {
            if (!ink(g, x, y)) continue;
            const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
            const std::size_t before = out.size();
            // Each link is pushed only from its upper or left end, so every pair of ink neighbours
            // gives one segment, not two.
            if (ink(g, x + 1, y)) out.push_back({fx, fy, fx + 1, fy});
            if (ink(g, x, y + 1)) out.push_back({fx, fy, fx, fy + 1});
            // A diagonal is added only when both pixels in the corner it crosses are paper.
            if (ink(g, x + 1, y + 1) && !ink(g, x + 1, y) && !ink(g, x, y + 1)) out.push_back({fx, fy, fx + 1, fy + 1});
            if (ink(g, x - 1, y + 1) && !ink(g, x - 1, y) && !ink(g, x, y + 1)) out.push_back({fx, fy, fx - 1, fy + 1});
            const bool joined = out.size() > before;
            // Repeats the four rules above as seen from the other end. It is true when a pixel to
            // the left or above, including diagonally above, already pushed a segment to this one.
            const bool linkedAbove = ink(g, x, y - 1) || ink(g, x - 1, y) ||
                                     (ink(g, x - 1, y - 1) && !ink(g, x - 1, y) && !ink(g, x, y - 1)) ||
                                     (ink(g, x + 1, y - 1) && !ink(g, x + 1, y) && !ink(g, x, y - 1));
            if (!joined && !linkedAbove) out.push_back({fx, fy, fx, fy});  // a lone dot
        }
    return out;
}

}  // namespace

// Adds advance × scale plus tracking for each character. It then removes the last tracking and one
// scaled column. Example: two glyphs 6 wide at scale 2 with tracking 1 give 2 × 13 − 1 − 2 = 23.
float strokeTextWidth(std::string_view text, const StrokeStyle& style) {
    const FontDesign& font = surface::font::textFont();
    float w = 0;
    for (const char ch : text) {
        const GlyphDesign* g = glyphOf(font, ch);
        const int advance = g ? surface::font::glyphWidth(*g) : font.missingAdvance;
        w += static_cast<float>(advance) * style.scale + style.tracking;
    }
    return w - style.tracking - style.scale;  // without the trailing spacing
}

void drawStrokeText(Canvas& c, std::string_view text, float x, float y, const StrokeStyle& style, Colour ink,
                    float alpha) {
    const FontDesign& font = surface::font::textFont();
    const float half = style.weight / 2;
    for (const char ch : text) {
        const GlyphDesign* g = glyphOf(font, ch);
        if (!g) {
            x += static_cast<float>(font.missingAdvance) * style.scale + style.tracking;
            continue;
        }
        const std::vector<Stroke> strokes = skeleton(*g);
        // Design pixel (i, j) maps to the centre of its scaled cell. At scale 2, pixel 0 lies at x
        // + 1.
        const float ox = x + style.scale / 2, oy = y + style.scale / 2;
        // The smallest distance over all strokes, each thickened by half, so strokes that overlap
        // merge into one outline.
        auto sdf = [&](float px, float py) {
            float d = 1e9f;
            for (const Stroke& s : strokes)
                d = std::min(d, sdSegment(px, py, ox + s.ax * style.scale, oy + s.ay * style.scale,
                                          ox + s.bx * style.scale, oy + s.by * style.scale, half));
            return d;
        };
        const int w = surface::font::glyphWidth(*g);
        // The bounds are the glyph's scaled cell, kGlyphRows (9) design rows tall, with 2 pixels
        // added before and 3 after to take in stroke ink that reaches past the cell.
        c.shape(static_cast<int>(x) - 2, static_cast<int>(y) - 2,
                static_cast<int>(x + static_cast<float>(w) * style.scale) + 3,
                static_cast<int>(y + 9 * style.scale) + 3, sdf, ink, alpha);
        // Advances by the design width, spacing included, plus tracking, the same amount
        // strokeTextWidth counts.
        x += static_cast<float>(w) * style.scale + style.tracking;
    }
}

void drawStrokeTextCentred(Canvas& c, std::string_view text, float cx, float y, const StrokeStyle& style,
                           Colour ink, float alpha) {
    // Centres on the width from strokeTextWidth, which leaves out the last glyph's trailing
    // spacing and tracking.
    drawStrokeText(c, text, cx - strokeTextWidth(text, style) / 2, y, style, ink, alpha);
}

}  // namespace quadrel::skin_gen
