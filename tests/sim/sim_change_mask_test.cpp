// Changes made on the unit reach the client through the change mask: the
// poll's flag, then a count-0 read that delivers the marked words in mask
// order and clears the mask. The session saver is such a change too.
#include <gtest/gtest.h>

#include <utility>

#include "tests/sim/unit_harness.h"

namespace quadrel::sim::test {
namespace {

using link::Opcode;

struct Changes {
    std::uint32_t mask = 0;
    std::vector<std::uint32_t> words;
};

// Reads the changed words and checks the reply's own consistency.
Changes readChanges(UnitHarness& h) {
    const Bytes r = h.call(Opcode::ReadParameters, {0, 0, 0});
    Changes c;
    EXPECT_EQ(UnitHarness::statusOf(r, 34), 0);
    if (r.size() < 8) return c;
    platform::ByteReader rd(r, 2);
    const std::size_t n = rd.u8();
    c.mask = rd.u24le();
    EXPECT_EQ(r.size(), 6 + 4 * n + 2);
    for (std::size_t i = 0; i < n && rd.has(6); ++i) c.words.push_back(rd.u32le());
    return c;
}

TEST(SimChangeMask, PanelChangesArriveAsMarkedWordGroupsInMaskOrder) {
    UnitHarness h;
    EXPECT_EQ(h.call(Opcode::StatusPoll)[7] & 0x10, 0);
    // Words changed out of order; each value is its index + 0x1000.
    for (std::size_t w : {44u, 14u, 0u, 7u, 30u, 3u, 9u, 42u, 50u, 63u})
        ASSERT_TRUE(h.unit.setWordFromPanel(w, 0x1000u + static_cast<std::uint32_t>(w)));
    EXPECT_EQ(h.call(Opcode::StatusPoll)[7] & 0x10, 0x10);

    const Changes c = readChanges(h);
    // bit 0 word 0; bit 2 words 2-4; bit 5 word 7; bit 7 word 9; bit 9 words
    // 14-17 (model slot of channel 1); bit 13 words 30-33 (name slot of
    // channel 1); bit 16 word 42; bit 18 word 44. Words 50 and 63 have no bit.
    EXPECT_EQ(c.mask, (1u << 0) | (1u << 2) | (1u << 5) | (1u << 7) | (1u << 9) | (1u << 13) |
                          (1u << 16) | (1u << 18));
    const ParameterWords& p = h.unit.parameters();
    std::vector<std::uint32_t> expected;
    for (std::size_t w : {0u, 2u, 3u, 4u, 7u, 9u, 14u, 15u, 16u, 17u, 30u, 31u, 32u, 33u, 42u, 44u})
        expected.push_back(p[w]);
    EXPECT_EQ(c.words, expected);
    EXPECT_EQ(c.words[2], 0x1003u);

    const Changes again = readChanges(h);
    EXPECT_EQ(again.mask, 0u);
    EXPECT_TRUE(again.words.empty());
    EXPECT_EQ(h.call(Opcode::StatusPoll)[7] & 0x10, 0);
}

TEST(SimChangeMask, EveryWordMapsToItsBit) {
    for (std::size_t w = 0; w < kParameterWordCount; ++w) {
        const auto bit = changeBitOfWord(w);
        if (w >= 45) {
            EXPECT_FALSE(bit) << w;
            continue;
        }
        ASSERT_TRUE(bit) << w;
        const WordRange r = wordsOfChangeBit(*bit);
        EXPECT_TRUE(w >= r.first && w < r.first + r.count) << "word " << w << " bit " << *bit;
    }
}

TEST(SimChangeMask, ClientWritesNeitherMarkNorClear) {
    UnitHarness h;
    h.setChannelWordFromPanel(0, 0x80514);
    Bytes write = {1, 6, 1};
    appendLe32(write, 0x12345678);
    ASSERT_EQ(h.status(Opcode::WriteParameters, write), 0);
    EXPECT_EQ(h.unit.changeMask(), 1u << 3);
    EXPECT_EQ(readChanges(h).words, std::vector<std::uint32_t>{0x80514});
}

TEST(SimChangeMask, SessionSaverPullsTheGainBackAsAPanelChange) {
    UnitHarness h;
    const std::uint32_t saverMic30 = channel_bits::kSessionSaver | 0x80500u | 30u;
    const std::uint32_t saverLine12 =
        channel_bits::kSessionSaver | (1u << channel_bits::kInputShift) | (12u << 7);
    h.setChannelWordFromPanel(1, saverMic30);
    h.setChannelWordFromPanel(2, saverLine12);
    (void)readChanges(h);
    h.unit.signal().setFixed(1, 127);  // clips at every poll
    h.unit.signal().setFixed(2, 60);
    h.unit.signal().setFixed(0, 127);  // no session saver here

    Bytes r = h.call(Opcode::StatusPoll);
    EXPECT_EQ(r[3], 127 | 0x80);
    EXPECT_EQ(r[4], 127 | 0x80);
    EXPECT_EQ(r[7], 0x02 | 0x10) << "event for channel 2 and parameters changed";
    EXPECT_EQ(h.unit.parameters()[6], saverMic30 - 1);
    EXPECT_EQ(h.unit.parameters()[5], 0x80500u) << "channel 1 has no session saver";
    EXPECT_EQ(h.unit.parameters()[42], 0x0100u);
    Changes c = readChanges(h);
    EXPECT_EQ(c.mask, (1u << 4) | (1u << 16));
    EXPECT_EQ(c.words, (std::vector<std::uint32_t>{saverMic30 - 1, 0x0100u}));

    // Line input: the line gain field steps down; the event shows once.
    h.unit.signal().setFixed(1, 90);
    h.unit.clip(2);
    r = h.call(Opcode::StatusPoll);
    EXPECT_EQ(r[5], 60 | 0x80);
    EXPECT_EQ(r[7], 0x04 | 0x10);
    EXPECT_EQ(h.unit.parameters()[7], saverLine12 - (1u << 7));
    EXPECT_EQ(h.unit.parameters()[42], 0x010100u);
    EXPECT_EQ(h.call(Opcode::StatusPoll)[7], 0x10) << "events are reported once";
}

TEST(SimChangeMask, GainStepsStopAtZero) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x80500u, 0x80500u},              // mic code 0 stays
        {0x80501u, 0x80500u},              // mic code 1 -> 0
        {0x2000u | (5u << 7) | 3u, 0x2000u | (4u << 7) | 3u},  // line: mic field untouched
        {0x4000u | 3u, 0x4000u | 3u},      // digi, line code 0 stays
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(lowerActiveGain(in), out) << std::hex << in;
    EXPECT_EQ(activeGainDb(0x80500u), 14);
    EXPECT_EQ(activeGainDb(0x2000u | (42u << 7)), 32);
}

// The history tells who came first on a word: the requests the unit took
// and its front-panel changes, in order.
TEST(SimChangeMask, TheHistoryListsRequestsAndPanelChangesInOrder) {
    UnitHarness h;
    (void)h.call(Opcode::StatusPoll);
    h.setChannelWordFromPanel(1, 0x80514);
    Bytes write = {1, 6, 1};
    appendLe32(write, 0x12345678);
    ASSERT_EQ(h.status(Opcode::WriteParameters, write), 0);
    (void)h.call(Opcode::ReadParameters, {0, 0, 0});
    std::string order;
    for (const auto& e : h.unit.history()) order += e.what + " ";
    EXPECT_EQ(order, "P panel6 W6+1 C ");
    EXPECT_LE(h.unit.history().front().micros, h.unit.history().back().micros);
}

}  // namespace
}  // namespace quadrel::sim::test
