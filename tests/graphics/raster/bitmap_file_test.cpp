// The bitmap file codec: what it writes reads back as the same picture, it
// reads the layouts other writers use, and it refuses every damaged file.
#include "graphics/raster/bitmap_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "tests/graphics/raster/surface_printer.h"

namespace quadrel::surface {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a w by h surface whose pixels cycle through at most `colours` indices, picked by (x*7 +
// y*3) % colours, so the caller controls how many distinct colours appear. For example, at (2, 1)
// with 16 colours, k = (14 + 3) % 16 = 1, giving rgb(17, 242, 29). The static_cast keeps only the
// low 8 bits, so large k wraps instead of failing.
Surface pattern(int w, int h, int colours) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = (x * 7 + y * 3) % colours;
            s.setPixel(x, y, rgb(static_cast<std::uint8_t>(k * 17), static_cast<std::uint8_t>(255 - k * 13),
                                 static_cast<std::uint8_t>(k * 29 % 256)));
        }
    return s;
}

std::uint32_t le32(const Bytes& b, std::size_t at) { return platform::loadLe32(b, at); }
void put32(Bytes& b, std::size_t at, std::uint32_t v) { platform::storeLe32(b, at, v); }
// Writes low byte first, matching the little-endian 16-bit header fields edited below: planes at
// 26 and bits per pixel at 28.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(BitmapFile, RoundTripsBothFormsAtAwkwardWidths) {
    // Widths 1..9 exercise every row padding of both forms.
    for (int w = 1; w <= 9; ++w) {
        SCOPED_TRACE("width " + std::to_string(w));
        // With 1000 colours and sides this small, k never wraps: the largest is 8*7 + 4*3 = 68.
        // The picture therefore has far more than sixteen colours and can only take the 24-bit
        // form.
        const Surface colour = pattern(w, 5, 1000);
        EXPECT_EQ(decodeBmp(encodeBmp24(colour)), colour);

        // Sixteen indices fit the 4-bit palette, so encodeBmp4 must return a value here.
        const Surface few = pattern(w, 5, 16);
        const auto four = encodeBmp4(few);
        ASSERT_TRUE(four.has_value());
        // Offset 28 is 14 bytes into the 40-byte info header, which follows the 14-byte file
        // header.
        EXPECT_EQ((*four)[28], 4);  // bits per pixel
        EXPECT_EQ(decodeBmp(*four), few);
    }
}

TEST(BitmapFile, WritesTheHeaderOtherReadersExpect) {
    const Bytes file = encodeBmp24(pattern(3, 2, 100));
    // 54 is the 14-byte file header plus the 40-byte info header.
    ASSERT_EQ(file.size(), 54u + 2 * 12);  // 3 pixels of 3 bytes padded to 12
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Offset 2 holds the whole file size, 10 the pixel offset, 14 the info header size, 18 the
    // width and 22 the height.
    EXPECT_EQ(le32(file, 2), file.size());
    EXPECT_EQ(le32(file, 10), 54u);
    EXPECT_EQ(le32(file, 14), 40u);
    EXPECT_EQ(le32(file, 18), 3u);
    EXPECT_EQ(le32(file, 22), 2u);  // positive: bottom-up
    // The first stored row is the bottom one, blue first.
    const Surface s = pattern(3, 2, 100);
    // Pixel bytes are stored blue, green, red, so file[56] is the third byte of pixel (0, 1),
    // which is the bottom row of a two-row picture.
    EXPECT_EQ(file[54], blue(s.pixel(0, 1)));
    EXPECT_EQ(file[56], red(s.pixel(0, 1)));
}

TEST(BitmapFile, FourBitPaletteHoldsOnlySixteenColours) {
    // 7 and 17 share no factor, so x*7 % 17 over 17 pixels gives 17 distinct indices, one more
    // than a 4-bit palette holds.
    EXPECT_FALSE(encodeBmp4(pattern(17, 1, 17)).has_value());
    // An empty surface gives nullopt from the 4-bit encoder and an empty byte vector from the
    // 24-bit one.
    EXPECT_FALSE(encodeBmp4(Surface()).has_value());
    EXPECT_TRUE(encodeBmp24(Surface()).empty());
    const auto two = encodeBmp4(pattern(4, 4, 2));
    ASSERT_TRUE(two.has_value());
    // Offset 46 is the colours-used field. Pixels (0, 0) and (1, 0) give k = 0 and 1, so both
    // entries are used.
    EXPECT_EQ(le32(*two, 46), 2u);  // colours used
}

TEST(BitmapFile, ReadsTopDownAndLongerHeaders) {
    const Surface s = pattern(5, 4, 1000);
    const Bytes bottomUp = encodeBmp24(s);

    // Top-down: negative height, rows in reading order.
    Bytes topDown = bottomUp;
    // A negative height marks a top-down file; the row loop below reorders the pixel bytes to
    // match.
    put32(topDown, 22, static_cast<std::uint32_t>(-4));
    // Each row is 5 pixels of 3 bytes, so 15 bytes, padded to 16.
    const std::size_t stride = 16;
    // Top-down row y is bottom-up row 3 - y.
    for (int y = 0; y < 4; ++y)
        std::copy_n(bottomUp.begin() + 54 + static_cast<std::ptrdiff_t>(stride) * (3 - y), stride,
                    topDown.begin() + 54 + static_cast<std::ptrdiff_t>(stride) * y);
    EXPECT_EQ(decodeBmp(topDown), s);

    // A 124-byte header (colour space fields) before the pixels.
    Bytes v5 = bottomUp;
    // Inserting 84 zero bytes after the 40-byte header makes a 124-byte header. The size field,
    // the pixel offset and the file size must then all be rewritten, or the shifted pixels would
    // be read from the wrong place.
    v5.insert(v5.begin() + 54, 84, 0);
    put32(v5, 14, 124);
    put32(v5, 10, 54 + 84);
    put32(v5, 2, static_cast<std::uint32_t>(v5.size()));
    EXPECT_EQ(decodeBmp(v5), s);
}

TEST(BitmapFile, ReadsOneAndEightBitPalettes) {
    // 2x2, 1 bit: rows "10" (bottom) and "01" (top); palette black, white.
    Bytes one(62 + 8, 0);
    one[0] = 'B';
    one[1] = 'M';
    put32(one, 2, static_cast<std::uint32_t>(one.size()));
    put32(one, 10, 62);
    put32(one, 14, 40);
    put32(one, 18, 2);
    put32(one, 22, 2);
    put16(one, 26, 1);
    put16(one, 28, 1);
    one[58] = one[59] = one[60] = 255;  // palette entry 1: white
    // The high bit is the leftmost pixel, so x = 0 gets index 1 (white) and x = 1 gets index 0.
    // This bottom row is surface row 1.
    one[62] = 0x80;                      // bottom row: white, black
    one[66] = 0x40;                      // top row: black, white
    const auto s = decodeBmp(one);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->pixel(0, 0), kBlack);
    EXPECT_EQ(s->pixel(1, 0), kWhite);
    EXPECT_EQ(s->pixel(0, 1), kWhite);
    EXPECT_EQ(s->pixel(1, 1), kBlack);

    // The same as 8 bits with a three-entry palette.
    Bytes eight(54 + 12 + 8, 0);
    // Reuses the 1-bit file's header, then overrides its size, pixel offset, bit depth and colours
    // used.
    std::copy_n(one.begin(), 54, eight.begin());
    put32(eight, 2, static_cast<std::uint32_t>(eight.size()));
    put32(eight, 10, 66);
    put16(eight, 28, 8);
    put32(eight, 46, 3);
    eight[58] = eight[59] = eight[60] = 255;
    // Entry 2 spans bytes 62 to 65 in blue, green, red order, so byte 64 is its red.
    eight[64] = 200;  // entry 2: red 200
    // Bottom row (bytes 66 and 67) holds indices 2 and 0, so pixel (0, 1) is red 200. The top row
    // (bytes 70 and 71) holds 0 and 1, so pixel (1, 0) is white.
    eight[66] = 2;
    eight[67] = 0;
    eight[70] = 0;
    eight[71] = 1;
    const auto e = decodeBmp(eight);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->pixel(0, 1), rgb(200, 0, 0));
    EXPECT_EQ(e->pixel(1, 0), kWhite);
}

TEST(BitmapFile, RefusesDamagedFiles) {
    const Bytes colour = encodeBmp24(pattern(3, 3, 1000));
    // Pixels (0, 0), (2, 1), (2, 0) and (1, 0) give k = 0, 1, 2 and 3.
    const Bytes palette = *encodeBmp4(pattern(3, 3, 4));  // four colours used
    ASSERT_TRUE(decodeBmp(colour).has_value());
    ASSERT_TRUE(decodeBmp(palette).has_value());

    // base is the intact file each case starts from; damage changes one thing in a copy of it.
    struct Case {
        const char* what;
        const Bytes* base;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"empty", &colour, [](Bytes& b) { b.clear(); }},
        {"headers cut short", &colour, [](Bytes& b) { b.resize(30); }},
        {"file header only", &colour, [](Bytes& b) { b.resize(14); }},
        {"not BM", &colour, [](Bytes& b) { b[1] = 'A'; }},
        {"last pixel byte missing", &colour, [](Bytes& b) { b.pop_back(); }},
        {"pixel rows missing", &colour, [](Bytes& b) { b.resize(54 + 12); }},
        {"file size says more", &colour, [](Bytes& b) { put32(b, 2, static_cast<std::uint32_t>(b.size() + 1)); }},
        {"core header", &colour, [](Bytes& b) { put32(b, 14, 12); }},
        {"header longer than the file", &colour, [](Bytes& b) { put32(b, 14, 4000); }},
        {"two planes", &colour, [](Bytes& b) { put16(b, 26, 2); }},
        {"run-length compressed", &colour, [](Bytes& b) { put32(b, 30, 1); }},
        {"bit fields", &colour, [](Bytes& b) { put32(b, 30, 3); }},
        {"16 bits per pixel", &colour, [](Bytes& b) { put16(b, 28, 16); }},
        {"32 bits per pixel", &colour, [](Bytes& b) { put16(b, 28, 32); }},
        {"0 bits per pixel", &colour, [](Bytes& b) { put16(b, 28, 0); }},
        {"zero width", &colour, [](Bytes& b) { put32(b, 18, 0); }},
        {"negative width", &colour, [](Bytes& b) { put32(b, 18, static_cast<std::uint32_t>(-3)); }},
        {"zero height", &colour, [](Bytes& b) { put32(b, 22, 0); }},
        {"most negative height", &colour, [](Bytes& b) { put32(b, 22, 0x80000000u); }},
        {"huge width", &colour, [](Bytes& b) { put32(b, 18, 1u << 20); }},
        {"huge picture of small sides", &colour, [](Bytes& b) {
             // Each side is modest alone, but together they claim 256,000,000 pixels while the
             // file holds nine.
             put32(b, 18, 16000);
             put32(b, 22, 16000);
         }},
        {"pixels start inside the header", &colour, [](Bytes& b) { put32(b, 10, 40); }},
        {"pixels start past the end", &colour, [](Bytes& b) { put32(b, 10, 0xFFFFFFF0u); }},
        {"palette larger than the bit depth allows", &palette, [](Bytes& b) { put32(b, 46, 17); }},
        {"pixels start inside the palette", &palette, [](Bytes& b) { put32(b, 10, 54 + 8); }},
        {"index beyond the palette", &palette, [](Bytes& b) { put32(b, 46, 2); }},
        {"palette cut short", &palette, [](Bytes& b) {
             // Sixteen entries need 64 palette bytes after the headers, but the resize leaves only
             // 20.
             put32(b, 46, 16);
             b.resize(54 + 20);
         }},
    };
    // Copying the base for every case keeps one case's damage from leaking into the next.
    for (const Case& c : cases) {
        Bytes b = *c.base;
        c.damage(b);
        EXPECT_FALSE(decodeBmp(b).has_value()) << c.what;
    }
}

}  // namespace
}  // namespace quadrel::surface
