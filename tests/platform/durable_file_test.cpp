// Crash-safe writes: a replaced file holds the whole new content and leaves
// no temporary file behind; a write that cannot be made changes nothing;
// regions land at their offsets and leave the other bytes alone.
#include "platform/durable_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/sim/temp_folder.h"

namespace quadrel::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(DurableFile, BothReplacementsLeaveTheWholeNewContentAndNothingElse) {
    using Replace = bool (*)(const std::string&, std::span<const std::uint8_t>);
    const struct {
        const char* name;
        Replace replace;
    } ways[] = {{"writeFileAtomically", &writeFileAtomically}, {"replaceFile", &replaceFile}};
    for (const auto& way : ways) {
        sim::test::TempFolder folder;
        const std::string path = (folder.path() / "value").string();
        Bytes read;
        EXPECT_FALSE(readWholeFile(path, read)) << way.name;

        ASSERT_TRUE(way.replace(path, Bytes{1, 2, 3, 4, 5})) << way.name;
        ASSERT_TRUE(way.replace(path, Bytes{9, 8})) << way.name;  // shorter: no old tail left
        ASSERT_TRUE(readWholeFile(path, read)) << way.name;
        EXPECT_EQ(read, (Bytes{9, 8})) << way.name;
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"value"})) << way.name;

        ASSERT_TRUE(way.replace(path, Bytes{})) << way.name;
        ASSERT_TRUE(readWholeFile(path, read)) << way.name;
        EXPECT_TRUE(read.empty()) << way.name;

        // No folder: refused, and nothing is made.
        const std::filesystem::path missing = folder.path() / "missing";
        EXPECT_FALSE(way.replace((missing / "value").string(), Bytes{1})) << way.name;
        EXPECT_FALSE(std::filesystem::exists(missing)) << way.name;
    }
}

TEST(DurableFile, RegionsLandAtTheirOffsetsAndKeepTheOtherBytes) {
    sim::test::TempFolder folder;
    const std::string path = (folder.path() / "image").string();
    const Bytes head{1, 2, 3}, tail{7, 8};
    const FileRegion first[] = {{0, head}, {6, tail}};
    ASSERT_TRUE(writeFileRegions(path, first));  // created; the gap reads as zeros
    Bytes read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, (Bytes{1, 2, 3, 0, 0, 0, 7, 8}));

    const Bytes middle{5, 5};
    const FileRegion second[] = {{2, middle}};
    ASSERT_TRUE(writeFileRegions(path, second));
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, (Bytes{1, 2, 5, 5, 0, 0, 7, 8}));

    const FileRegion nowhere[] = {{0, head}};
    EXPECT_FALSE(writeFileRegions((folder.path() / "missing" / "image").string(), nowhere));
}

}  // namespace
}  // namespace quadrel::platform
