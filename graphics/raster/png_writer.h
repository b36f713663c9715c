// PNG files of surfaces: how panels rendered without a screen, and the skin's
// pictures, are looked at and kept by people and tests. Writes 8-bit RGB,
// one zlib stream; reading PNG is not needed anywhere.
//
// Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster/surface.h"

namespace quadrel::surface {

// The whole file; empty for an empty surface or when compression fails.
std::vector<std::uint8_t> encodePng(const Surface& image);
// Writes encodePng(image) to `path`; false when there was nothing to write
// or the file could not be written completely.
bool writePng(const Surface& image, const std::string& path);

}  // namespace quadrel::surface
