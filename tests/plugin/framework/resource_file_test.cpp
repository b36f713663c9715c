// The plug-in's resource file: pictures by number, written and read back,
// and files that are not ours, cut short or pointing outside themselves
// refused whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin/framework/resource_file.h"
#include "plugin/framework/resource_file_format.h"
#include "graphics/raster/bitmap_file.h"

namespace quadrel::plugin::framework {
namespace {

// Builds a two-picture resource file in memory and checks that PictureResourceFile hands each
// picture back by its number, and nothing once closed. It also checks that decodeResourceFile
// refuses a file with any one field patched or cut to any shorter length. The patch rows write
// 32-bit words at fixed byte offsets of the encoded file. They imply a 12-byte header followed by
// one 12-byte entry per picture, holding number, offset and length, so they depend on the layout
// encodeResourceFile writes for exactly these two entries.
std::vector<std::uint8_t> twoPictures() {
    surface::Surface a(3, 2, surface::rgb(10, 20, 30)), b(1, 4, surface::rgb(200, 0, 0));
    return encodeResourceFile({{512, surface::encodeBmp24(a)}, {533, surface::encodeBmp24(b)}});
}

// Writes v little-endian over four bytes, lowest byte first, with no bounds check, so at + 3 must
// lie inside file; for example 0x80000000 at 12 leaves bytes 12 to 14 zero and sets byte 15 to
// 0x80.
void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(ResourceFile, PicturesComeBackByNumber) {
    PictureResourceFile file;
    file.openBytes(twoPictures());
    const auto a = file.picture(512), b = file.picture(533);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, surface::Surface(3, 2, surface::rgb(10, 20, 30)));
    EXPECT_EQ(*b, surface::Surface(1, 4, surface::rgb(200, 0, 0)));
    // 513 lies between the two stored numbers but was never written, so the lookup comes back
    // empty.
    EXPECT_FALSE(file.picture(513));
    file.close();
    // After close the same number that worked above finds nothing.
    EXPECT_FALSE(file.picture(512));
}

TEST(ResourceFile, RefusesFilesThatAreNotWhole) {
    const std::vector<std::uint8_t> good = twoPictures();
    // The unpatched file must decode, so each refusal below comes from its one patched word alone.
    ASSERT_TRUE(decodeResourceFile(good));
    struct Row {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Offset 16 is the first entry's offset and 20 its length. 0xFFFFFFF0 plus any length past 15
    // wraps in 32 bits, so only a check that does not add can refuse it. Writing 512 at 24 gives
    // the second entry the first's number.
    const Row rows[] = {
        {"magic", 0, 0x52535258u},
        {"version", 4, 2},
        {"count beyond the file", 8, 0x10000000u},
        {"offset outside", 16, static_cast<std::uint32_t>(good.size())},
        {"length outside", 20, static_cast<std::uint32_t>(good.size())},
        {"offset and length wrap", 16, 0xFFFFFFF0u},
        {"a number twice", 24, 512},
        {"a negative number", 12, 0x80000000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::uint8_t> bad = good;
        put32(bad, row.at, row.value);
        EXPECT_FALSE(decodeResourceFile(bad));
    }
    // Every file cut short before its data ends is refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // n runs from 0, the empty file, to one byte short of the whole.
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_FALSE(decodeResourceFile(cut)) << n;
    }
}

TEST(ResourceFile, AFileThatIsNotOursOpensWithoutPictures) {
    PictureResourceFile file;
    // Three bytes cannot be a resource file; openBytes still returns normally and every lookup
    // after it is empty.
    file.openBytes({1, 2, 3});
    EXPECT_FALSE(file.picture(512));
}

}  // namespace
}  // namespace quadrel::plugin::framework
