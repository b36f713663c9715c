// Rect: a rectangle of pixels with exclusive right and bottom edges, and the
// little arithmetic the surfaces and the windows showing them need.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quadrel::surface {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    std::int64_t area() const {
        return empty() ? 0 : std::int64_t{width()} * std::int64_t{height()};
    }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // True when all of `r` lies inside (an empty `r` lies inside anything).
    bool contains(const Rect& r) const {
        return r.empty() || (r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom);
    }
    bool operator==(const Rect&) const = default;
};

// The common part (empty, possibly with inverted edges, when there is none).
inline Rect intersected(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The smallest rectangle holding both; an empty one adds nothing.
inline Rect united(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// `r` moved by (dx, dy).
inline Rect translated(const Rect& r, int dx, int dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace quadrel::surface
