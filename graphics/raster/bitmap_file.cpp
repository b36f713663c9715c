/*
 * Reads and writes BMP files that have a 14-byte file header and an info header of 40 bytes or
 * more. decodeBmp reads the fixed fields through readHeader. It then checks every size and offset
 * against the byte span before reading a palette (for 8 bits per pixel or fewer) and unpacking
 * each row into a Surface. Bottom-up files are flipped so that surface row 0 is the top. The
 * encoders first build the padded pixel rows bottom-up, and writeFile then puts the headers,
 * palette and rows into one buffer sized exactly.
 */
#include "graphics/raster/bitmap_file.h"

#include <cstdlib>
#include <map>

#include "platform/byte_io.h"

namespace quadrel::surface {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// Rows are padded to whole 32-bit words.
std::size_t rowStride(int width, int bitsPerPixel) {
    const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel);
    // Example: 5 pixels at 24 bits are 120 bits, rounded up to 128 bits, which gives a stride of
    // 16 bytes.
    return (bits + 31) / 32 * 4;
}

// Holds only the header fields that decoding needs.
struct Header {
    std::uint32_t fileSize = 0;
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
};

// Fields are read in file order. The signature test returns early, and the reader's failure state
// is checked once after all the fields.
std::optional<Header> readHeader(std::span<const std::uint8_t> bytes) {
    platform::ByteReader in(bytes);
    Header h;
    if (in.u8() != 'B' || in.u8() != 'M') return std::nullopt;
    h.fileSize = in.u32le();
    in.skip(4);  // reserved
    h.pixelOffset = in.u32le();
    h.infoSize = in.u32le();
    h.width = static_cast<std::int32_t>(in.u32le());
    h.height = static_cast<std::int32_t>(in.u32le());
    h.planes = in.u16le();
    h.bitsPerPixel = in.u16le();
    h.compression = in.u32le();
    in.skip(12);  // image size, resolution: not needed to read the pixels
    h.coloursUsed = in.u32le();
    in.skip(4);  // important colours
    if (in.failed()) return std::nullopt;
    return h;
}

}  // namespace

std::optional<Surface> decodeBmp(std::span<const std::uint8_t> bytes) {
    const auto header = readHeader(bytes);
    if (!header) return std::nullopt;
    const Header& h = *header;

    // Only the Windows 3 header and its longer successors; no compression.
    if (h.infoSize < kInfoHeaderBytes || h.infoSize > bytes.size() - kFileHeaderBytes) return std::nullopt;
    if (h.planes != 1 || h.compression != kUncompressed) return std::nullopt;
    const int bpp = h.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return std::nullopt;
    if (h.fileSize != 0 && h.fileSize > bytes.size()) return std::nullopt;  // cut short

    // A negative height is a top-down picture.
    if (h.width <= 0 || h.height == 0 || h.height < -kMaxBitmapSide) return std::nullopt;
    const int width = h.width;
    const int height = std::abs(h.height);
    const bool bottomUp = h.height > 0;
    if (width > kMaxBitmapSide || height > kMaxBitmapSide) return std::nullopt;
    // The product is formed in 64 bits. Two sides of 16384 would overflow int, and their product
    // of 2^28 pixels exceeds the limit of 2^24.
    if (std::int64_t{width} * height > kMaxBitmapPixels) return std::nullopt;

    // The palette follows the info header and ends before the pixels.
    std::vector<Pixel> palette;
    const std::size_t paletteAt = kFileHeaderBytes + h.infoSize;
    if (bpp <= 8) {
        // Example: 4 bits per pixel allows 16 entries, and a coloursUsed of 0 means all 16.
        const std::uint32_t most = 1u << bpp;
        if (h.coloursUsed > most) return std::nullopt;
        const std::uint32_t count = h.coloursUsed == 0 ? most : h.coloursUsed;
        // Each entry takes 4 bytes (blue, green, red, unused), and every entry must end before the
        // pixel data begins.
        if (h.pixelOffset < paletteAt + std::size_t{count} * 4) return std::nullopt;
        platform::ByteReader in(bytes, paletteAt);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t b = in.u8(), g = in.u8(), r = in.u8();
            in.skip(1);
            palette.push_back(rgb(r, g, b));
        }
        if (in.failed()) return std::nullopt;
    } else if (h.pixelOffset < paletteAt) {
        return std::nullopt;
    }

    const std::size_t stride = rowStride(width, bpp);
    // pixelOffset is checked first so the subtraction on the next line cannot wrap. Comparing with
    // the bytes left, rather than adding to the offset, keeps that check from overflowing.
    if (h.pixelOffset > bytes.size()) return std::nullopt;
    if (stride * static_cast<std::size_t>(height) > bytes.size() - h.pixelOffset) return std::nullopt;

    Surface image(width, height);
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the picture's last row first. With height 3, surface row 0 comes
        // from file row 2.
        const int fileRow = bottomUp ? height - 1 - y : y;
        const std::uint8_t* src = bytes.data() + h.pixelOffset + stride * static_cast<std::size_t>(fileRow);
        Pixel* dst = image.row(y);
        if (bpp == 24) {
            // Each 24-bit pixel is stored as blue, green, red.
            for (int x = 0; x < width; ++x, src += 3) dst[x] = rgb(src[2], src[1], src[0]);
            continue;
        }
        const int perByte = 8 / bpp;
        const unsigned mask = (1u << bpp) - 1;
        for (int x = 0; x < width; ++x) {
            // Pixels are packed from the high bits. At 4 bits, an even x gives shift 4 and an odd
            // x gives shift 0. At 1 bit, x = 3 gives shift 4.
            const int shift = 8 - bpp * (x % perByte + 1);
            const unsigned index = (unsigned{src[x / perByte]} >> shift) & mask;
            // A palette shorter than 2^bpp leaves indices that name no colour, and a file using
            // one is refused.
            if (index >= palette.size()) return std::nullopt;
            dst[x] = palette[index];
        }
    }
    return image;
}

namespace {

// Lays out the whole file: the 14-byte file header, the 40-byte info header, 4 bytes per palette
// entry, then the rows, which the caller has already padded and ordered bottom-up. The buffer is
// sized to exactly that total.
std::vector<std::uint8_t> writeFile(const Surface& image, int bpp, std::span<const Pixel> palette,
                                    const std::vector<std::uint8_t>& rows) {
    const std::size_t paletteBytes = palette.size() * 4;
    const std::size_t offset = kFileHeaderBytes + kInfoHeaderBytes + paletteBytes;
    std::vector<std::uint8_t> file(offset + rows.size());
    platform::ByteWriter out(file);
    out.u8('B');
    out.u8('M');
    out.u32le(static_cast<std::uint32_t>(file.size()));
    out.u32le(0);
    out.u32le(static_cast<std::uint32_t>(offset));
    out.u32le(kInfoHeaderBytes);
    out.u32le(static_cast<std::uint32_t>(image.width()));
    out.u32le(static_cast<std::uint32_t>(image.height()));  // bottom-up
    out.u16le(1);
    out.u16le(static_cast<std::uint32_t>(bpp));
    out.u32le(kUncompressed);
    // The image-size field holds the byte length of the padded rows.
    out.u32le(static_cast<std::uint32_t>(rows.size()));
    out.u32le(kPixelsPerMetre);
    out.u32le(kPixelsPerMetre);
    // The colours-used field holds the palette length, which is 0 for 24-bit files because they
    // have none.
    out.u32le(static_cast<std::uint32_t>(palette.size()));
    out.u32le(0);
    for (const Pixel p : palette) {
        out.u8(blue(p));
        out.u8(green(p));
        out.u8(red(p));
        out.u8(0);
    }
    out.bytes(rows);
    return file;
}

}  // namespace

std::vector<std::uint8_t> encodeBmp24(const Surface& image) {
    if (image.empty()) return {};
    const std::size_t stride = rowStride(image.width(), 24);
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        // Rows are stored bottom-up, so surface row 0 goes to the last row of the buffer. Padding
        // bytes stay zero from the vector's initialisation.
        std::uint8_t* out = rows.data() + stride * static_cast<std::size_t>(image.height() - 1 - y);
        const Pixel* in = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            *out++ = blue(in[x]);
            *out++ = green(in[x]);
            *out++ = red(in[x]);
        }
    }
    return writeFile(image, 24, {}, rows);
}

std::optional<std::vector<std::uint8_t>> encodeBmp4(const Surface& image) {
    if (image.empty()) return std::nullopt;
    std::vector<Pixel> palette;
    std::map<Pixel, std::uint8_t> index;
    // The palette is built in first-met order, top row first. A 17th distinct colour ends the
    // encoding with nullopt.
    for (const Pixel p : image.pixels()) {
        if (index.contains(p)) continue;
        if (palette.size() == 16) return std::nullopt;
        index.emplace(p, static_cast<std::uint8_t>(palette.size()));
        palette.push_back(p);
    }
    const std::size_t stride = rowStride(image.width(), 4);
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out = rows.data() + stride * static_cast<std::size_t>(image.height() - 1 - y);
        const Pixel* in = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t i = index.at(in[x]);
            // The buffer starts zeroed, so OR places each index: an even x takes the high nibble,
            // and indices 5 then 3 make the byte 0x53.
            out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | (x % 2 == 0 ? i << 4 : i));
        }
    }
    return writeFile(image, 4, palette, rows);
}

}  // namespace quadrel::surface
