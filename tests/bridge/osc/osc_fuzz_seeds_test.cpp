// The OSC fuzz target's seeds hold datagrams the decoder takes (but the one
// malformed on purpose), so fuzzing starts from what the server handles.
#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/osc/osc_message.h"
#include "tests/bridge/osc/read_file.h"

namespace quadrel::osc {
namespace {

namespace fs = std::filesystem;

TEST(OscFuzzSeeds, EverySeedsDatagramsDecode) {
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(QUADREL_FUZZ_CORPUS) / "osc_remote_fuzz")) {
        ++files;
        const std::string text = test::readWholeFile(e.path().string());
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        std::size_t at = 0;
        int refused = 0;
        while (at + 2 <= bytes.size()) {
            const std::size_t length = ((bytes[at] << 8) | bytes[at + 1]) & 0x3FFF;
            ASSERT_LE(at + 2 + length, bytes.size()) << e.path();
            refused += decodePacket(std::span(bytes).subspan(at + 2, length)).ok ? 0 : 1;
            at += 2 + length;
        }
        EXPECT_EQ(at, bytes.size()) << e.path();
        EXPECT_EQ(refused, e.path().filename() == "refusals" ? 1 : 0) << e.path();
    }
    EXPECT_GE(files, 3);
}

}  // namespace
}  // namespace quadrel::osc
