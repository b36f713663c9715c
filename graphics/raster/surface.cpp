/*
 * Implements the sized constructor, bounds-checked pixel access, clipped fill and the two
 * rectangle copies of Surface. Each drawing operation writes its pixels and then passes the
 * rectangle it touched to markDirty, which trims it to the surface before adding it to the dirty
 * region. copy and copyKeyed share one clipping helper that moves source and destination origins
 * together, so the clipped rectangle still lines up pixel for pixel.
 */
#include "graphics/raster/surface.h"

#include <algorithm>

namespace quadrel::surface {

Surface::Surface(int width, int height, Pixel fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {
    // A size with one zero side collapses to 0 x 0 with no pixels, so Surface(5, 0) compares equal
    // to a default surface.
    if (width_ == 0 || height_ == 0) {
        width_ = height_ = 0;
        pixels_.clear();
    }
    markDirty(Rect{0, 0, width_, height_});
}

// Trimming keeps off-surface pixels out of the region: on a 10 x 10 surface, Rect{-5, -5, 3, 3}
// becomes {0, 0, 3, 3}.
void Surface::markDirty(Rect r) { dirty_.add(intersected(r, Rect{0, 0, width_, height_})); }

Pixel Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
    return row(y)[x];
}

void Surface::setPixel(int x, int y, Pixel p) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    row(y)[x] = p;
    markDirty(Rect{x, y, x + 1, y + 1});
}

void Surface::fill(Rect r, Pixel p) {
    const int l = std::max(r.left, 0), t = std::max(r.top, 0);
    const int rt = std::min(r.right, width_), b = std::min(r.bottom, height_);
    // std::max(l, rt) keeps each row range from running backwards when `r` lies wholly left or
    // right of the surface; for example, left 20 on a 10-wide surface gives the empty range [20,
    // 20).
    for (int y = t; y < b; ++y) std::fill(row(y) + l, row(y) + std::max(l, rt), p);
    markDirty(Rect{l, t, rt, b});
}

namespace {

// Clips a copy to both surfaces; false when nothing is left.
bool clip(const Surface& dst, int& dx, int& dy, const Surface& src, int& sx, int& sy, int& w,
          int& h) {
    if (w <= 0 || h <= 0) return false;
    // Moves one origin and its partner by the same amount and shrinks the size to match, so the
    // copied pixels stay paired; dx = -3, sx = 2, w = 10 becomes dx = 0, sx = 5, w = 7.
    auto shift = [](int& a, int& b, int& size, int by) {
        a += by;
        b += by;
        size -= by;
    };
    if (dx < 0) shift(dx, sx, w, -dx);
    if (dy < 0) shift(dy, sy, h, -dy);
    if (sx < 0) shift(sx, dx, w, -sx);
    if (sy < 0) shift(sy, dy, h, -sy);
    // Caps the size by the room left in both surfaces: dst width 8, dx 5, w 10 gives w 3. An
    // origin past the edge makes w negative and the copy is dropped.
    w = std::min({w, dst.width() - dx, src.width() - sx});
    h = std::min({h, dst.height() - dy, src.height() - sy});
    return w > 0 && h > 0;
}

}  // namespace

void copy(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h) {
    if (!clip(dst, dx, dy, src, sx, sy, w, h)) return;
    for (int y = 0; y < h; ++y) std::copy_n(src.row(sy + y) + sx, w, dst.row(dy + y) + dx);
    dst.markDirty(Rect{dx, dy, dx + w, dy + h});
}

void copyKeyed(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h,
               Pixel key) {
    if (!clip(dst, dx, dy, src, sx, sy, w, h)) return;
    for (int y = 0; y < h; ++y) {
        const Pixel* from = src.row(sy + y) + sx;
        Pixel* to = dst.row(dy + y) + dx;
        // A destination pixel under a key-coloured source pixel keeps its old value, yet the whole
        // clipped rectangle is still marked dirty.
        for (int x = 0; x < w; ++x)
            if (from[x] != key) to[x] = from[x];
    }
    dst.markDirty(Rect{dx, dy, dx + w, dy + h});
}

}  // namespace quadrel::surface
