// The chunk fuzz target's seeds stay chunks the loader takes, so fuzzing
// starts from inputs that reach the pairs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "plugin/framework/controls_chunk.h"

namespace quadrel::plugin::framework {
namespace {

namespace fs = std::filesystem;

TEST(ChunkFuzzSeeds, EverySeedIsAWellFormedChunk) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(QUADREL_FUZZ_CORPUS) / "plugin_chunk_fuzz")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(decodeControlsChunk(input).has_value()) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace quadrel::plugin::framework
