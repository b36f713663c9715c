// CSBmp: owner of one bitmap (a font image of a font handler).
#pragma once

#include <utility>

#include "graphics/raster/surface.h"

namespace quadrel::surface {

class CSBmp {
public:
    CSBmp() = default;
    explicit CSBmp(Surface bitmap) : bitmap_(std::move(bitmap)) {}
    virtual ~CSBmp() = default;
    const Surface& bitmap() const { return bitmap_; }
    bool empty() const { return bitmap_.empty(); }

private:
    Surface bitmap_;
};

}  // namespace quadrel::surface
