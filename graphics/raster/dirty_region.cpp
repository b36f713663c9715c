#include "graphics/raster/dirty_region.h"

#include <utility>

namespace quadrel::surface {

void DirtyRegion::add(Rect r) {
    if (r.empty()) return;
    // The common case: a pixel or a control drawn again where it was.
    for (const Rect& held : rects_)
        if (held.contains(r)) return;
    // Merge while the union costs no pixel beyond the two; a merged
    // rectangle may now meet others, so look again.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            const Rect u = united(rects_[i], r);
            if (u.area() > rects_[i].area() + r.area()) continue;
            r = u;
            rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
            merged = true;
            break;
        }
    }
    if (rects_.size() >= kMaxRects) {
        std::size_t best = 0;
        std::int64_t growth = -1;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            const std::int64_t g = united(rects_[i], r).area() - rects_[i].area();
            if (growth < 0 || g < growth) {
                growth = g;
                best = i;
            }
        }
        const Rect joined = united(rects_[best], r);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best));
        add(joined);
        return;
    }
    rects_.push_back(r);
}

std::vector<Rect> DirtyRegion::take() { return std::exchange(rects_, {}); }

}  // namespace quadrel::surface
