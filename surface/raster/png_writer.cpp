/*
 * Encodes a surface in memory as an 8-bit RGB PNG without alpha. Each row uses the up filter, the
 * whole stream is compressed by zlib at level 6 into a single IDAT, and the IHDR, IDAT and IEND
 * chunks are framed with big-endian lengths and CRCs. writePng writes the bytes to a file and
 * returns false for an empty surface, a failed compression or a stream that is not good after
 * closing.
 */
#include "surface/raster/png_writer.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <string_view>

namespace quadrel::surface {

namespace {

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // The most significant byte comes first, so 0x0000012C is written as 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data, and the CRC over type and data.
void putChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so the offset of the type is noted
    // before the type is written.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    putBe32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Surface& image) {
    if (image.empty()) return {};
    const auto width = static_cast<std::size_t>(image.width());
    const auto height = static_cast<std::size_t>(image.height());

    // Every row starts with its filter type: 2 ("up") packs panels with long
    // vertical runs well and costs nothing to decode.
    std::vector<std::uint8_t> raw;
    raw.reserve(height * (1 + width * 3));
    for (int y = 0; y < image.height(); ++y) {
        raw.push_back(2);
        const Pixel* row = image.row(y);
        // The first row has no row above, so it is stored as differences from zero, which are its
        // own values.
        const Pixel* above = y > 0 ? image.row(y - 1) : nullptr;
        for (std::size_t x = 0; x < width; ++x) {
            const Pixel p = row[x];
            const Pixel q = above ? above[x] : 0;
            // Differences wrap modulo 256: a red of 10 under a red of 250 is stored as 16.
            raw.push_back(static_cast<std::uint8_t>(red(p) - red(q)));
            raw.push_back(static_cast<std::uint8_t>(green(p) - green(q)));
            raw.push_back(static_cast<std::uint8_t>(blue(p) - blue(q)));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    // compressBound leaves room for any input, and packedSize comes back as the real length. A
    // failure gives an empty result, which writePng treats as an error.
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    putBe32(header, static_cast<std::uint32_t>(width));
    putBe32(header, static_cast<std::uint32_t>(height));
    header.push_back(8);  // bits per channel
    header.push_back(2);  // RGB
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // not interlaced

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    return file;
}

bool writePng(const Surface& image, const std::string& path) {
    const std::vector<std::uint8_t> bytes = encodePng(image);
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out.good();
}

}  // namespace quadrel::surface
