/*
 * Implements the float RGB canvas and the free drawing helpers around it. Every pixel write goes
 * through set or blend, which ignore coordinates off the canvas, so fill, paste and the shape
 * rasteriser can be given boxes that overhang the edges. Shapes are drawn by sampling a signed
 * distance function at each pixel centre, turning the distance into coverage and blending a paint
 * colour by that coverage. toSurface and fromSurface convert to and from the 8-bit Surface at the
 * ends of the drawing, and the noise functions give repeatable textures from integer coordinates
 * and a seed.
 */
#include "graphics/drawing/canvas.h"

#include <algorithm>
#include <cmath>

namespace quadrel::skin_gen {

// t is not clamped, so a t outside 0..1 extrapolates and can push channels outside 0..1 until
// toSurface clamps them.
Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// Example: amount 0.25 moves each channel a quarter of the way to 1, and -0.25 moves it a quarter
// of the way to 0.
Colour lighten(Colour c, float amount) {
    return amount >= 0 ? mix(c, Colour{1, 1, 1}, amount) : mix(c, Colour{0, 0, 0}, -amount);
}

Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}

// Reads off the canvas return a default (black) colour instead of failing.
Colour Canvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

void Canvas::set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y * width_ + x)] = c;
}

// Zero or negative alpha leaves the pixel untouched, and alpha above 1 is treated as 1, which
// replaces the pixel outright.
void Canvas::blend(int x, int y, Colour c, float alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
    Colour& p = pixels_[static_cast<std::size_t>(y * width_ + x)];
    p = mix(p, c, std::min(alpha, 1.0f));
}

void Canvas::fill(int x, int y, int w, int h, Colour c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

// The box is clipped to the canvas first. Coverage is 0.5 minus the distance at the pixel centre,
// so a centre exactly on the edge gets half coverage and one half a pixel inside gets full
// coverage. Example: a distance of -0.2 gives coverage 0.7.
void Canvas::shape(int x0, int y0, int x1, int y1, const Sdf& sdf, const Paint& paint, float alpha) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float cover = std::clamp(0.5f - sdf(px, py), 0.0f, 1.0f);
            if (cover > 0) blend(x, y, paint(px, py), cover * alpha);
        }
}

void Canvas::shape(int x0, int y0, int x1, int y1, const Sdf& sdf, Colour c, float alpha) {
    shape(x0, y0, x1, y1, sdf, [c](float, float) { return c; }, alpha);
}

void Canvas::paste(const Canvas& from, int dx, int dy) { paste(from, 0, 0, from.width_, from.height_, dx, dy); }

// Source pixels outside `from` are skipped and leave the destination as it was; set clips the
// destination.
void Canvas::paste(const Canvas& from, int sx, int sy, int w, int h, int dx, int dy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (sx + x >= 0 && sy + y >= 0 && sx + x < from.width_ && sy + y < from.height_)
                set(dx + x, dy + y, from.at(sx + x, sy + y));
}

// Any part of the crop rectangle that lies outside this canvas stays black, which is the default
// fill of `out`.
Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    out.paste(*this, x, y, w, h, 0, 0);
    return out;
}

quadrel::surface::Surface Canvas::toSurface() const {
    quadrel::surface::Surface s(width_, height_);
    // Each channel is clamped to 0..1 and then rounded to the nearest byte; 0.5 gives 127.5, which
    // lround rounds to 128.
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Colour c = at(x, y);
            s.setPixel(x, y, quadrel::surface::rgb(byte(c.r), byte(c.g), byte(c.b)));
        }
    return s;
}

Canvas Canvas::fromSurface(const quadrel::surface::Surface& s) {
    Canvas c(s.width(), s.height());
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const auto p = s.pixel(x, y);
            c.set(x, y, rgb8(quadrel::surface::red(p), quadrel::surface::green(p), quadrel::surface::blue(p)));
        }
    return c;
}

float sdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// The box is shrunk by `radius` and the distance to it is measured: Euclidean outside, and the
// largest (least negative) axis gap inside. Subtracting `radius` then rounds the corners. Example:
// a 10 by 10 box with radius 0, sampled at its centre, gives -5.
float sdBox(float x, float y, float left, float top, float right, float bottom, float radius) {
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// The point is projected onto a-b with the projection clamped to the ends, which makes a capsule
// shape. A zero-length segment becomes a circle around a.
float sdSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

// Mixes seed, x and y with multiplies, a rotation and xor-shifts, then scales the low 24 bits to
// span about -1 to 1. The same inputs always give the same value.
float hashNoise(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x7FFFFF) - 1.0f;
}

// Hashes the lattice points on either side of t/scale and blends them with the smoothstep weight,
// so the curve passes through each lattice value with zero slope. Example: t 5 and scale 2 give u
// 2.5 and f 0.5, so the result is an equal mix of points 2 and 3.
float smoothNoise1(float t, float scale, std::uint32_t seed) {
    const float u = t / scale;
    const float base = std::floor(u);
    const float f = u - base;
    const float s = f * f * (3 - 2 * f);
    const int i = static_cast<int>(base);
    return hashNoise(i, 0, seed) * (1 - s) + hashNoise(i + 1, 0, seed) * s;
}

}  // namespace quadrel::skin_gen
