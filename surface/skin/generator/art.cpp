#include "surface/skin/generator/art.h"

#include "surface/skin/font_designs.h"
#include "surface/skin/generator/canvas.h"
#include "surface/skin/image_ids.h"

namespace quadrel::skin_gen {

namespace {

// Font images: black ink on white paper, nothing else.
Canvas fontImage(const surface::font::FontDesign& f) {
    Canvas c(f.imageWidth, f.imageHeight, Colour{1, 1, 1});
    for (const auto& g : f.glyphs) {
        const int x0 = surface::font::cellX(f, g), y0 = surface::font::cellY(f, g);
        for (int row = 0; row < surface::font::kGlyphRows; ++row)
            for (int col = 0; col < surface::font::glyphWidth(g); ++col)
                if (surface::font::ink(g, col, row)) c.set(x0 + col, y0 + row, Colour{0, 0, 0});
    }
    return c;
}

}  // namespace

std::map<int, surface::Surface> drawSkin() {
    std::map<int, surface::Surface> out;
    out[surface::image::kTextFont] = fontImage(surface::font::textFont()).toSurface();
    out[surface::image::kLabelFont] = fontImage(surface::font::labelFont()).toSurface();
    for (const auto& info : surface::image::allImages()) {
        if (out.contains(info.number)) continue;
        out[info.number] = Canvas(info.width, info.height, rgb8(40, 44, 50)).toSurface();
    }
    return out;
}

}  // namespace quadrel::skin_gen
