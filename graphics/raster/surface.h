// Surface: the panels' own small raster. 32-bit pixels 0xFFRRGGBB (the alpha
// byte is always 0xFF, so a surface can be shown as an RGB32 image without a
// copy), opaque and colour-keyed rectangle copies, single pixels. Everything
// the skin, the widgets and the panels draw goes through it, so a panel
// renders the same headless (PNG) as in a window.
//
// A surface also keeps where it was drawn (its dirty region) until someone
// takes it: a window repaints only that. Writes through row() are not
// recorded. Equality compares the pictures only.
//
// A surface is plain data: no thread of its own and no locking; whoever owns
// it says which thread may draw into it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/raster/dirty_region.h"
#include "graphics/raster/rect.h"

namespace quadrel::surface {

using Pixel = std::uint32_t;

constexpr Pixel rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}
constexpr std::uint8_t red(Pixel p) { return static_cast<std::uint8_t>(p >> 16); }
constexpr std::uint8_t green(Pixel p) { return static_cast<std::uint8_t>(p >> 8); }
constexpr std::uint8_t blue(Pixel p) { return static_cast<std::uint8_t>(p); }

inline constexpr Pixel kBlack = rgb(0, 0, 0);
inline constexpr Pixel kWhite = rgb(255, 255, 255);
inline constexpr Pixel kPureBlue = rgb(0, 0, 255);
inline constexpr Pixel kYellow = rgb(255, 255, 0);

class Surface {
public:
    Surface() = default;
    // Negative sizes count as 0. A new surface is dirty all over.
    Surface(int width, int height, Pixel fill = kBlack);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // Outside the surface: pixel() reads black, setPixel() does nothing.
    Pixel pixel(int x, int y) const;
    void setPixel(int x, int y, Pixel p);
    // Fills the part of `r` that lies on the surface.
    void fill(Rect r, Pixel p);

    // Row y (0 <= y < height), width() pixels.
    Pixel* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    const Pixel* row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    std::span<const Pixel> pixels() const { return pixels_; }

    // The part of `r` on the surface joins the dirty region (every drawing
    // function does this itself).
    void markDirty(Rect r);
    const DirtyRegion& dirty() const { return dirty_; }
    // The dirty rectangles since the last call; the region is empty after.
    std::vector<Rect> takeDirty() { return dirty_.take(); }

    bool operator==(const Surface& other) const {
        return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
    DirtyRegion dirty_;
};

// Copies the w x h rectangle at (sx, sy) of `src` to (dx, dy) of `dst`,
// clipped to both surfaces (negative sizes copy nothing).
void copy(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h);
// The same, leaving out every source pixel equal to `key`.
void copyKeyed(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h,
               Pixel key);
// The whole of `src` at (dx, dy).
inline void copy(Surface& dst, int dx, int dy, const Surface& src) {
    copy(dst, dx, dy, src, 0, 0, src.width(), src.height());
}

}  // namespace quadrel::surface
