// Surfaces on screen. A Surface's pixels (0xFFRRGGBB in 32-bit words) are
// what QImage calls RGB32, so a surface can be drawn without converting it.
#pragma once

#include <QImage>

#include "graphics/raster/surface.h"

namespace quadrel::qt {

// A QImage over the surface's own pixels: valid while the surface lives and
// keeps its size. Drawing it copies nothing.
inline QImage wrapSurface(const surface::Surface& s) {
    if (s.empty()) return QImage();
    return QImage(reinterpret_cast<const uchar*>(s.row(0)), s.width(), s.height(),
                  static_cast<qsizetype>(s.width()) * 4, QImage::Format_RGB32);
}

// A QImage of its own, copied from the surface.
inline QImage toImage(const surface::Surface& s) { return wrapSurface(s).copy(); }

}  // namespace quadrel::qt
