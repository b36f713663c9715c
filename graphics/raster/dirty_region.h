// DirtyRegion: where a surface was drawn since the last look — a few
// rectangles, so that whoever shows the surface repaints a changed meter and
// not the whole panel. A rectangle inside one already held adds nothing;
// two whose union is no larger than both together (one inside the other,
// side by side along a whole edge, or overlapping most) become one; past
// kMaxRects a new rectangle joins the one it enlarges least. Together they
// always cover every pixel added.
// Plain data, no locking.
#pragma once

#include <cstddef>
#include <vector>

#include "graphics/raster/rect.h"

namespace quadrel::surface {

class DirtyRegion {
public:
    static constexpr std::size_t kMaxRects = 16;

    // Empty rectangles are ignored.
    void add(Rect r);
    bool empty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    // The rectangles, leaving the region empty.
    std::vector<Rect> take();
    void clear() { rects_.clear(); }

private:
    std::vector<Rect> rects_;
};

}  // namespace quadrel::surface
