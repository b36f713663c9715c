// The generator's drawing board: a floating-point RGB picture with
// anti-aliased shapes given as signed distance functions, blending, and a
// deterministic noise for surface textures. Everything the skin pictures are
// made of is drawn through it; a picture is turned into a Surface at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/raster/surface.h"

namespace quadrel::skin_gen {

struct Colour {
    float r = 0, g = 0, b = 0;
};

constexpr Colour rgb8(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}
Colour mix(Colour a, Colour b, float t);
Colour scale(Colour c, float k);
Colour lighten(Colour c, float amount);  // towards white (negative: towards black)

// Distance from a point to a shape: negative inside.
using Sdf = std::function<float(float x, float y)>;
// Colour of a shape at a point.
using Paint = std::function<Colour(float x, float y)>;

class Canvas {
public:
    Canvas(int width, int height, Colour fill = {});
    int width() const { return width_; }
    int height() const { return height_; }

    Colour at(int x, int y) const;
    void set(int x, int y, Colour c);
    // Mixes `c` into the pixel by `alpha` (0..1).
    void blend(int x, int y, Colour c, float alpha);
    void fill(int x, int y, int w, int h, Colour c);
    // Pixel (x, y) is covered by how far its centre lies inside the shape
    // (one pixel of soft edge); only the box (x0, y0, x1, y1) is visited.
    void shape(int x0, int y0, int x1, int y1, const Sdf& sdf, const Paint& paint, float alpha = 1.0f);
    void shape(int x0, int y0, int x1, int y1, const Sdf& sdf, Colour c, float alpha = 1.0f);
    // Copies another canvas (or a part of it) in.
    void paste(const Canvas& from, int dx, int dy);
    void paste(const Canvas& from, int sx, int sy, int w, int h, int dx, int dy);
    Canvas crop(int x, int y, int w, int h) const;

    // Rounded to 8 bits per channel.
    quadrel::surface::Surface toSurface() const;
    static Canvas fromSurface(const quadrel::surface::Surface& s);

private:
    int width_, height_;
    std::vector<Colour> pixels_;
};

// Signed distance functions.
float sdCircle(float x, float y, float cx, float cy, float r);
float sdBox(float x, float y, float left, float top, float right, float bottom, float radius = 0);
float sdSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);

// Deterministic noise in [-1, 1] from integer coordinates and a seed.
float hashNoise(int x, int y, std::uint32_t seed);
// Smooth noise in [-1, 1] along one coordinate (period-free, `scale` pixels
// per feature).
float smoothNoise1(float t, float scale, std::uint32_t seed);

constexpr float kPi = 3.14159265358979f;

}  // namespace quadrel::skin_gen
