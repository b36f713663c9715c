// The emulation name list a unit's catalogue gives, and how much of it the
// client can hold.
#include <gtest/gtest.h>

#include <numeric>

#include "bridge/server/emulation_names.h"

namespace quadrel::test {
namespace {

// Builds a catalogue entry with only an id and a name set; all other fields keep their defaults.
link::ModelEntry entry(std::uint32_t id, std::string name) {
    link::ModelEntry e;
    e.id = id;
    e.name = std::move(name);
    return e;
}

// Expect "FLAT" first, then names in catalogue order with repeats dropped. "a" stays because the
// match is case-sensitive. Reading stops at the first id 0, so "C" and the "D" after it never
// appear.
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
    // That is "FLAT" plus entries 1 to 191; entries 192 to 200 are never read.
    ASSERT_EQ(names.size(), 192u);
    EXPECT_EQ(names.back(), "191");
}

// The client's list text holds 1280 bytes: each name and one separator.
TEST(EmulationNames, ListsLongerThanTheClientHoldsLoseWholeNames) {
    std::vector<std::string> names{"FLAT"};
    // Each twelve-letter name costs 13 bytes with its separator, and "FLAT" costs 5.
    for (int i = 0; i < 191; ++i) names.push_back(std::string(12, static_cast<char>('A' + i % 26)));
    const auto fit = bridge::namesForClient(names);
    const std::size_t bytes =
        std::accumulate(fit.begin(), fit.end(), std::size_t{0},
                        [](std::size_t n, const std::string& s) { return n + s.size() + 1; });
    EXPECT_LE(bytes, bridge::kClientListText);
    EXPECT_GT(bytes + 13, bridge::kClientListText) << "no further whole name would fit";
    // 5 + 98 × 13 = 1279 fits, and one more name would need 1292, so 98 names follow "FLAT".
    EXPECT_EQ(fit.size(), 1u + (1280u - 5u) / 13u);

    // 1279 letters plus a separator fill the 1280 bytes exactly; 1280 letters need 1281, so not
    // even the first name is kept.
    const std::vector<std::string> exact{std::string(1279, 'x')};
    EXPECT_EQ(bridge::namesForClient(exact).size(), 1u);
    const std::vector<std::string> over{std::string(1280, 'x')};
    EXPECT_TRUE(bridge::namesForClient(over).empty());
}

}  // namespace
}  // namespace quadrel::test
