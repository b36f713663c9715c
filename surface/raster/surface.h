// Surface: the panels' own small raster. 32-bit pixels 0xFFRRGGBB (the alpha
// byte is always 0xFF, so a surface can be shown as an RGB32 image without a
// copy), opaque and colour-keyed rectangle copies, single pixels. Everything
// the skin, the widgets and the panels draw goes through it, so a panel
// renders the same headless (PNG) as in a window.
//
// A surface is plain data: no thread of its own and no locking; whoever owns
// it says which thread may draw into it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

// A rectangle with exclusive right and bottom edges.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

class Surface {
public:
    Surface() = default;
    // Negative sizes count as 0.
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

    bool operator==(const Surface&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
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
