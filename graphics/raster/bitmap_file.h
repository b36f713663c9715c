// Device-independent bitmap files (".bmp"): the form the skin's pictures are
// carried in. Reading takes uncompressed files with 1, 4, 8 (palette) or 24
// bits per pixel, stored bottom-up or top-down, and refuses anything that is
// malformed or cut short instead of guessing. Writing makes the two forms the
// program ships: 24-bit colour and 4-bit palette.
//
// Plain functions over bytes; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphics/raster/surface.h"

namespace quadrel::surface {

// The largest picture a file may describe (each side, and in all); larger
// ones are refused before anything is allocated.
inline constexpr int kMaxBitmapSide = 16384;
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 24;

// nullopt for anything that is not a complete, well-formed file of a kind
// listed above.
std::optional<Surface> decodeBmp(std::span<const std::uint8_t> bytes);

// A 24-bit file, bottom-up. Empty for an empty surface.
std::vector<std::uint8_t> encodeBmp24(const Surface& image);
// A 4-bit palette file, bottom-up. The palette holds the picture's colours in
// the order they are first met, reading rows from the top; nullopt when the
// picture has more than 16 colours or is empty.
std::optional<std::vector<std::uint8_t>> encodeBmp4(const Surface& image);

}  // namespace quadrel::surface
