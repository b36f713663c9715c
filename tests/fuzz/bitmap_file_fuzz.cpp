// Fuzzes the bitmap file reader: any input is either refused or gives a
// picture within the size limits, and a picture that was read writes back to
// a file that reads as the same picture (24-bit always, 4-bit when it has at
// most 16 colours).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/raster/bitmap_file.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quadrel::surface;
    const auto picture = decodeBmp(std::span<const std::uint8_t>(data, size));
    if (!picture) return 0;
    check(!picture->empty());
    check(picture->width() <= kMaxBitmapSide && picture->height() <= kMaxBitmapSide);
    check(std::int64_t{picture->width()} * picture->height() <= kMaxBitmapPixels);
    check(decodeBmp(encodeBmp24(*picture)) == picture);
    if (const auto four = encodeBmp4(*picture)) check(decodeBmp(*four) == picture);
    return 0;
}
