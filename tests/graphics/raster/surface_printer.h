// Lets test failures name a surface by its size instead of dumping its bytes.
#pragma once

#include <ostream>

#include "graphics/raster/surface.h"

namespace quadrel::surface {

inline void PrintTo(const Surface& s, std::ostream* os) { *os << s.width() << "x" << s.height() << " surface"; }

}  // namespace quadrel::surface
