// The fuzz targets' seed files are valid files of their kind, so fuzzing
// starts from inputs the decoders accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "persist/files/settings_file_format.h"
#include "persist/store/store_values.h"
#include "tests/persist/persist_fixtures.h"
#include "units/roster.h"

namespace quadrel::persist {
namespace {

namespace fs = std::filesystem;

// Lists every entry in the target's folder under the corpus root; directory_iterator gives no
// fixed order and throws if the folder is missing.
std::vector<fs::path> seeds(const std::string& target) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(QUADREL_FUZZ_CORPUS) / target))
        out.push_back(e.path());
    return out;
}

TEST(FuzzSeeds, SettingsFileSeedsDecode) {
    const auto files = seeds("settings_file_fuzz");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        const auto bytes = test::readBytes(p.string());
        // Project seeds are told apart by the .vrp extension; every other seed goes through the
        // single-record decoder.
        if (p.extension() == ".vrp")
            EXPECT_TRUE(decodeProjectFile(bytes)) << p;
        else
            EXPECT_TRUE(decodeSingleRecordFile(bytes)) << p;
    }
}

TEST(FuzzSeeds, StoreValueSeedsDecode) {
    const auto files = seeds("store_value_fuzz");
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        const auto bytes = test::readBytes(p.string());
        const std::string name = p.filename().string();
        // Two seeds are picked out by file name; any other file must load as a roster with exactly
        // one active unit.
        if (name == "app_positioning") {
            EXPECT_TRUE(decodeWindowRect(bytes));
        } else if (name == "link_info") {
            EXPECT_TRUE(decodeLinkInfo(bytes));
        } else {
            units::Roster roster;
            EXPECT_TRUE(loadRosterValue(bytes, roster)) << p;
            EXPECT_EQ(roster.persistent().active.count, 1u) << p;
        }
    }
}

}  // namespace
}  // namespace quadrel::persist
