// PNG output: a file whose chunks check out and whose pixels, unpacked and
// unfiltered the way any reader does, are the surface's.
#include "graphics/raster/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/graphics/raster/surface_printer.h"

namespace quadrel::surface {
namespace {

// PNG stores lengths, sizes and CRCs big-endian.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// One chunk with its length and CRC stripped: the four-letter type and the data bytes.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits the file into chunks, checking each CRC.
std::vector<Chunk> chunks(const std::vector<std::uint8_t>& file) {
    std::vector<Chunk> out;
    // Starts after the 8-byte signature. Each chunk adds 12 bytes around its data: 4 for length, 4
    // for type, 4 for CRC.
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = be32(file, at);
        EXPECT_LE(at + 12 + length, file.size());
        // The EXPECT only records the failure; the break keeps the reads that follow inside the
        // buffer.
        if (at + 12 + length > file.size()) break;
        const std::uint8_t* typeAt = file.data() + at + 4;
        uLong crc = crc32(0L, nullptr, 0);
        // The CRC covers the type and data but not the length field.
        crc = crc32(crc, typeAt, 4 + length);
        EXPECT_EQ(be32(file, at + 8 + length), static_cast<std::uint32_t>(crc));
        out.push_back({std::string(typeAt, typeAt + 4), std::vector<std::uint8_t>(typeAt + 4, typeAt + 4 + length)});
        at += 12 + length;
    }
    // Trailing bytes too few to form a chunk leave `at` short of the end and fail here.
    EXPECT_EQ(at, file.size());
    return out;
}

// Returns whichever of left, up and up-left is nearest to a + b - c, preferring a, then b, on
// ties. For example, a=10, b=20, c=15 gives p=15, and c is chosen with distance 0.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A reader's view of an 8-bit RGB PNG.
Surface readPng(const std::vector<std::uint8_t>& file) {
    const std::vector<Chunk> parts = chunks(file);
    // IHDR, at least one IDAT, and IEND.
    EXPECT_GE(parts.size(), 3u);
    if (parts.size() < 3) return {};
    EXPECT_EQ(parts.front().type, "IHDR");
    EXPECT_EQ(parts.back().type, "IEND");
    const auto& h = parts.front().data;
    const int w = static_cast<int>(be32(h, 0)), ht = static_cast<int>(be32(h, 4));
    // Bit depth 8 and colour type 2, which is RGB without alpha.
    EXPECT_EQ(h[8], 8);
    EXPECT_EQ(h[9], 2);
    std::vector<std::uint8_t> packed;
    // IDAT payloads are joined before inflating because one zlib stream may span several chunks.
    for (const Chunk& c : parts)
        if (c.type == "IDAT") packed.insert(packed.end(), c.data.begin(), c.data.end());
    const std::size_t stride = static_cast<std::size_t>(w) * 3;
    // Each row is one filter-type byte followed by 3 bytes per pixel.
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(ht));
    uLongf size = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    // The inflated size must match exactly, so a short stream fails rather than leaving zero rows.
    EXPECT_EQ(size, raw.size());

    Surface s(w, ht);
    // prev starts zeroed so the first row's up and up-left neighbours are 0.
    std::vector<std::uint8_t> prev(stride, 0), cur(stride);
    for (int y = 0; y < ht; ++y) {
        const std::uint8_t* line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
        const int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            // a is the same channel one pixel left (3 bytes back), b is the byte above, and c is
            // the byte above-left.
            const int a = i >= 3 ? cur[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
            const int pred = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
            // The uint8_t cast makes the addition wrap modulo 256, as unfiltering needs.
            cur[i] = static_cast<std::uint8_t>(line[1 + i] + pred);
        }
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(x) * 3;
            s.setPixel(x, y, rgb(cur[i], cur[i + 1], cur[i + 2]));
        }
        // The unfiltered row becomes the next row's up neighbour.
        prev = cur;
    }
    return s;
}

TEST(PngWriter, PixelsSurviveAReader) {
    // A width of 13 gives a 39-byte row, so nothing lines up on a power of two.
    Surface s(13, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            s.setPixel(x, y, rgb(static_cast<std::uint8_t>(x * 19), static_cast<std::uint8_t>(255 - y * 31),
                                 static_cast<std::uint8_t>((x * y * 37) % 256)));
    const std::vector<std::uint8_t> file = encodePng(s);
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(readPng(file), s);
}

TEST(PngWriter, WritesFilesAndRefusesNothingToWrite) {
    // An empty surface produces no bytes, and writePng refuses both it and a path into a missing
    // folder.
    EXPECT_TRUE(encodePng(Surface()).empty());
    EXPECT_FALSE(writePng(Surface(), ::testing::TempDir() + "empty.png"));
    EXPECT_FALSE(writePng(Surface(2, 2), ::testing::TempDir() + "no/such/folder/x.png"));

    const Surface s(4, 3, kYellow);
    const std::string path = ::testing::TempDir() + "skin_png_writer_test.png";
    ASSERT_TRUE(writePng(s, path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(readPng(bytes), s);
    // The temporary file is removed after it has been read back.
    std::remove(path.c_str());
}

}  // namespace
}  // namespace quadrel::surface
