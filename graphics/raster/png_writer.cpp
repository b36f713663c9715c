/*
 * Encodes a Surface as an 8-bit RGB PNG. Every row is filtered with the "up" filter, and the whole
 * stream is deflated in one call to zlib's compress2. The result is written as the signature
 * followed by three chunks: IHDR, IDAT and IEND. putChunk adds the CRC that each chunk needs over
 * its type and data. encodePng returns an empty vector on any failure, and writePng turns that
 * into false.
 */
#include "graphics/raster/png_writer.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <span>
#include <string_view>

#include "platform/byte_io.h"

namespace quadrel::surface {

namespace {

using platform::ByteWriter;

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeaderSize = 13;
constexpr std::size_t kChunkOverhead = 12;  // length, type and CRC

// Length, type, data, and the CRC over type and data.
void putChunk(ByteWriter& w, std::string_view type, std::span<const std::uint8_t> data) {
    w.u32be(static_cast<std::uint32_t>(data.size()));
    // typeAt marks where the CRC coverage begins, just after the length field.
    const std::size_t typeAt = w.position();
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(type.data()), type.size()));
    w.bytes(data);
    // Skipped when the writer has run out of room; the caller sees this through w.failed().
    if (w.failed()) return;
    const std::span<const std::uint8_t> covered = w.written().subspan(typeAt);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, covered.data(), static_cast<uInt>(covered.size()));
    w.u32be(static_cast<std::uint32_t>(crc));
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
        const Pixel* above = y > 0 ? image.row(y - 1) : nullptr;
        for (std::size_t x = 0; x < width; ++x) {
            const Pixel p = row[x];
            // For the first row the row above counts as zero, so its bytes are stored unchanged.
            const Pixel q = above ? above[x] : 0;
            // Differences wrap modulo 256 through the uint8 cast: a red of 10 below a red of 20
            // stores 246.
            raw.push_back(static_cast<std::uint8_t>(red(p) - red(q)));
            raw.push_back(static_cast<std::uint8_t>(green(p) - green(q)));
            raw.push_back(static_cast<std::uint8_t>(blue(p) - blue(q)));
        }
    }
    // compressBound gives the largest output compress2 can produce, and compress2 replaces
    // packedSize with the real length. The 6 is the deflate compression level.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    packed.resize(packedSize);

    std::array<std::uint8_t, kHeaderSize> header{};
    ByteWriter h(header);
    h.u32be(static_cast<std::uint32_t>(width));
    h.u32be(static_cast<std::uint32_t>(height));
    h.u8(8);  // bits per channel
    h.u8(2);  // RGB
    h.u8(0);  // deflate
    h.u8(0);  // adaptive filtering
    h.u8(0);  // not interlaced

    // Sized exactly: the signature, three chunks' worth of length, type and CRC, the 13 header
    // bytes and the packed data. IEND carries no data.
    std::vector<std::uint8_t> file(sizeof kSignature + 3 * kChunkOverhead + kHeaderSize + packed.size());
    ByteWriter w(file);
    w.bytes(kSignature);
    putChunk(w, "IHDR", header);
    putChunk(w, "IDAT", packed);
    putChunk(w, "IEND", {});
    // Together the two checks confirm that the buffer was filled to its last byte.
    if (w.failed() || w.position() != file.size()) return {};
    return file;
}

bool writePng(const Surface& image, const std::string& path) {
    const std::vector<std::uint8_t> bytes = encodePng(image);
    if (bytes.empty()) return false;
    // trunc replaces any existing file. good() after close reports a failed write or a failed
    // close.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out.good();
}

}  // namespace quadrel::surface
