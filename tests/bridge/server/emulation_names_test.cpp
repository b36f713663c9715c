// The emulation name list a unit's catalogue gives, and how much of it the
// client can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <span>

#include "bridge/server/emulation_names.h"

namespace quadrel::test {
namespace {

link::ModelEntry entry(std::uint32_t id, std::string name) {
    link::ModelEntry e;
    e.id = id;
    e.name = std::move(name);
    return e;
}

TEST(EmulationNames, FlatThenDistinctNamesUpToTheFirstIdZero) {
    const std::vector<link::ModelEntry> catalogue = {entry(1, "A"), entry(2, "a"), entry(3, "A"),
                                                     entry(4, "B"), entry(0, "C"), entry(5, "D")};
    EXPECT_EQ(bridge::emulationNameList(catalogue), (std::vector<std::string>{"FLAT", "A", "a", "B"}));
    EXPECT_EQ(bridge::emulationNameList({}), (std::vector<std::string>{"FLAT"}));
}

TEST(EmulationNames, AtMostTheFirst191EntriesAreRead) {
    std::vector<link::ModelEntry> catalogue;
    for (int i = 1; i <= 200; ++i) catalogue.push_back(entry(static_cast<std::uint32_t>(i), std::to_string(i)));
    const auto names = bridge::emulationNameList(catalogue);
    ASSERT_EQ(names.size(), 192u);
    EXPECT_EQ(names.back(), "191");
}

std::size_t textBytes(std::span<const std::string> names) {
    return std::accumulate(names.begin(), names.end(), std::size_t{0},
                           [](std::size_t n, const std::string& s) { return n + s.size() + 1; });
}

// FLAT and `count` names of `length` characters: "N" and the number, padded.
std::vector<std::string> longList(int count, std::size_t length) {
    std::vector<std::string> names{"FLAT"};
    for (int i = 1; i <= count; ++i) {
        std::string name = "N" + std::to_string(i);
        name.resize(std::max(length, name.size()), '.');
        names.push_back(name);
    }
    return names;
}

TEST(EmulationNames, AListThePlugInHoldsWholeIsGivenAsItIs) {
    const std::vector<std::string> full = longList(97, 12);  // 5 + 97 x 13 = 1266 bytes
    EXPECT_EQ(bridge::clientNameList(full, {}), full);
    EXPECT_EQ(bridge::clientNameList(full, std::vector<std::string>{"N50........."}), full);
    const std::vector<std::string> short127 = longList(127, 2);  // 128 names: positions 0-127
    EXPECT_EQ(bridge::clientNameList(short127, {}), short127);
}

// The client's list text holds 1280 bytes and a position is 7 bits: a
// longer list keeps its head, with room for the channels' models behind it.
TEST(EmulationNames, ALongerListKeepsItsHeadAndTheModelsInUse) {
    struct Case {
        const char* what;
        std::vector<std::string> full;
    };
    const Case cases[] = {
        {"too much text", longList(150, 12)},
        {"too many names", longList(190, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto head = bridge::clientNameList(c.full, {});
        ASSERT_FALSE(head.empty());
        EXPECT_TRUE(std::equal(head.begin(), head.end(), c.full.begin())) << "the leading names";
        // Room for four more names as long as the longest.
        const std::size_t longest = c.full.back().size();
        EXPECT_LE(textBytes(head) + 4 * (longest + 1), bridge::kClientListText);
        EXPECT_LE(head.size() + 4, bridge::kClientListNames);
        EXPECT_TRUE(textBytes(head) + 5 * (longest + 1) > bridge::kClientListText ||
                    head.size() + 5 > bridge::kClientListNames)
            << "no further name would leave the room";

        // Channels on FLAT, a name in the head, two beyond it and one that is
        // no model of the unit: the two beyond are added, in channel order.
        const std::string beyond1 = c.full[c.full.size() - 2], beyond2 = c.full[head.size() + 3];
        const std::vector<std::string> inUse{"FLAT", head[5], beyond1, "GONE", beyond2};
        const auto given = bridge::clientNameList(c.full, inUse);
        std::vector<std::string> expected = head;
        expected.push_back(beyond1);
        expected.push_back(beyond2);
        EXPECT_EQ(given, expected);
        EXPECT_LE(textBytes(given), bridge::kClientListText);
        EXPECT_LE(given.size(), bridge::kClientListNames);

        // Given again after a channel moved on: the names given before keep
        // their positions, the new model comes behind them; a fifth name
        // takes the place of one no channel has now.
        const std::string beyond3 = c.full[head.size() + 7], beyond4 = c.full[head.size() + 8],
                          beyond5 = c.full[head.size() + 9];
        const auto again = bridge::clientNameList(c.full, std::vector<std::string>{beyond3, beyond2}, given);
        auto expectedAgain = expected;
        expectedAgain.push_back(beyond3);
        EXPECT_EQ(again, expectedAgain);
        const auto full4 = bridge::clientNameList(c.full, std::vector<std::string>{beyond4}, again);
        ASSERT_EQ(full4.size(), head.size() + 4);
        const auto fifth = bridge::clientNameList(
            c.full, std::vector<std::string>{beyond2, beyond5, beyond3, beyond4}, full4);
        auto e5 = full4;
        e5[head.size()] = beyond5;  // beyond1 was no channel's any more
        EXPECT_EQ(fifth, e5);
        EXPECT_LE(textBytes(fifth), bridge::kClientListText);
    }
}

}  // namespace
}  // namespace quadrel::test
