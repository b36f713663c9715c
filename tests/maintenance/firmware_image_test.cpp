// The firmware image the program carries: its size and version, that it is
// the generator's image, and that the version record refuses any image that
// is altered, torn or cut. The record is read here at its fixed offsets, not
// through the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "maintenance/firmware_image.h"
#include "protocol/firmware_image_format.h"
#include "platform/byte_io.h"

namespace quadrel::maintenance {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FirmwareImage, EmbeddedImageIsTheGeneratorsImageOfTheProgramsVersion) {
    const auto image = firmwareImage();
    ASSERT_EQ(image.size(), 155272u);
    EXPECT_EQ(Bytes(image.begin(), image.end()), makeFirmwareImage(1, 1, 0));
    EXPECT_EQ(kFirmwareVersion.number(), 0x010100u);

    const auto version = firmwareImageVersion(image);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->major, kFirmwareVersion.major);
    EXPECT_EQ(version->minor, kFirmwareVersion.minor);
    EXPECT_EQ(version->build, kFirmwareVersion.build);

    // The record as the unit's boot code reads it.
    const std::size_t at = 155272 - 16;
    EXPECT_EQ(platform::loadLe32(image, at), 0x57464451u);  // "QDFW"
    EXPECT_EQ((Bytes{image[at + 4], image[at + 5], image[at + 6], image[at + 7]}),
              (Bytes{1, 1, 0, 1}));
    EXPECT_EQ(platform::loadLe32(image, at + 8), 155272u);
    EXPECT_EQ(platform::loadLe32(image, at + 12), firmwareCrc32(image.first(155272 - 4)));

    // Code, not filler: nearly every byte value occurs and erased or zero
    // bytes are no more frequent than the others.
    std::set<std::uint8_t> values(image.begin(), image.end());
    EXPECT_EQ(values.size(), 256u);
    const auto ff = std::count(image.begin(), image.end(), std::uint8_t{0xFF});
    const auto zero = std::count(image.begin(), image.end(), std::uint8_t{0});
    EXPECT_LT(ff, 1500);
    EXPECT_LT(zero, 1500);
}

TEST(FirmwareImage, ChecksumIsTheStandardCrc32) {
    const std::string_view text = "123456789";
    EXPECT_EQ(firmwareCrc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
              0xCBF43926u);
    EXPECT_EQ(firmwareCrc32({}), 0u);
}

TEST(FirmwareImage, EachVersionHasItsOwnImage) {
    const Bytes older = makeFirmwareImage(1, 0, 3);
    EXPECT_EQ(older, makeFirmwareImage(1, 0, 3)) << "deterministic";
    EXPECT_NE(older, makeFirmwareImage(1, 1, 0));
    EXPECT_EQ(firmwareImageVersion(older), (FirmwareImageVersion{1, 0, 3}));
    EXPECT_EQ(firmwareImageVersion(makeFirmwareImage(2, 255, 17)), (FirmwareImageVersion{2, 255, 17}));
}

TEST(FirmwareImage, AlteredImagesAreRefused) {
    const Bytes good = makeFirmwareImage(1, 1, 0);
    const std::size_t record = 155272 - 16;
    struct Case {
        const char* what;
        std::size_t at;
    };
    const Case flips[] = {
        {"first byte", 0},           {"banner", 0x100},
        {"middle", 77'777},          {"last code byte", record - 1},
        {"magic", record},           {"version", record + 5},
        {"record format", record + 7}, {"length", record + 9},
        {"checksum", record + 12},   {"last byte", 155271},
    };
    for (const Case& c : flips) {
        Bytes image = good;
        image[c.at] ^= 0x01;
        EXPECT_FALSE(firmwareImageVersion(image)) << c.what;
        image[c.at] = static_cast<std::uint8_t>(~good[c.at]);
        EXPECT_FALSE(firmwareImageVersion(image)) << c.what << ", all bits";
    }

    const std::vector<std::pair<const char*, Bytes>> others = {
        {"one byte short", Bytes(good.begin(), good.end() - 1)},
        {"one byte long", [&] { Bytes b = good; b.push_back(0xFF); return b; }()},
        {"first two sectors only", Bytes(good.begin(), good.begin() + 131072)},
        {"empty", Bytes{}},
        // An update stopped after two sectors: the rest still erased.
        {"torn", [&] { Bytes b = good; std::fill(b.begin() + 131072, b.end(), 0xFF); return b; }()},
        {"erased", Bytes(155272, 0xFF)},
    };
    for (const auto& [what, image] : others) EXPECT_FALSE(firmwareImageVersion(image)) << what;
}

}  // namespace
}  // namespace quadrel::maintenance
