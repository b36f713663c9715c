// The pipe fuzz target's seeds, cut into chunks the way the target cuts its
// input, still reach the receiver's tables: fuzzing starts from messages the
// plug-in side takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bridge/pipe_client_receiver.h"

namespace quadrel::bridge {
namespace {

namespace fs = std::filesystem;

bool changedAnything(const PipeClientReceiver& rx) {
    if (rx.channelCount() != 0) return true;
    for (int g = 0; g < kMaxChannels; ++g)
        if (rx.channel(g).receivedMask != 0) return true;
    for (int u = 0; u < kMaxUnits; ++u)
        if (rx.unit(u).text[0] != '\0') return true;
    return false;
}

TEST(PipeFuzzSeeds, EverySeedReachesTheTables) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(QUADREL_FUZZ_CORPUS) / "pipe_client_fuzz")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in), {}};
        PipeClientReceiver rx;
        // One size byte before each chunk: below 0x80 the size itself, from
        // 0x80 on (low 7 bits + 1) x 4.
        for (std::size_t at = 0; at < input.size();) {
            const std::uint8_t lead = input[at++];
            const std::size_t want = lead < 0x80 ? lead : (static_cast<std::size_t>(lead & 0x7F) + 1) * 4;
            const std::size_t take = std::min(want, input.size() - at);
            rx.receive(std::span(input).subspan(at, take));
            at += take;
        }
        EXPECT_TRUE(changedAnything(rx)) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace quadrel::bridge
