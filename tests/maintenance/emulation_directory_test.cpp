// The directory arithmetic of the emulation jobs: free slot, build with
// nearest rates and duplicates, removal marks, the unit list.
#include <gtest/gtest.h>

#include "maintenance/emulation_directory.h"

namespace quadrel::maintenance {
namespace {

DirectoryImage blank() {
    DirectoryImage d;
    d.fill(0xFF);
    return d;
}

// The factory layout: emulations in slots 0-1 ... 12-13, 44.1 kHz marks the
// first slot, 96 kHz the second; slots 10-11 deleted.
DirectoryImage factory() {
    DirectoryImage d = blank();
    for (std::size_t k = 0; k <= 12; k += 2) {
        for (std::size_t r : {0u, 1u, 2u}) setDirectoryWord(d, r, k, ~kPlayedBit);
        for (std::size_t r : {3u, 4u, 5u}) setDirectoryWord(d, r, k + 1, ~kPlayedBit);
    }
    for (std::size_t r = 0; r < kRateTables; ++r)
        for (std::size_t s : {10u, 11u})
            setDirectoryWord(d, r, s, directoryWord(d, r, s) & ~kDeletedBit);
    return d;
}

TEST(FreeSlot, FollowsTheLastEmulationIncludingItsSecondBlock) {
    EXPECT_EQ(findFreeSlot(factory()), 14u);

    // Without a 96 kHz mark on the slot after the last one, that slot is free.
    DirectoryImage d = blank();
    for (std::size_t k : {0u, 2u}) setDirectoryWord(d, 0, k, ~kPlayedBit);
    EXPECT_EQ(findFreeSlot(d), 3u);
}

TEST(FreeSlot, SkipsASecondSlotThatOnlyAnotherTableRecords) {
    // Emulations at 0-1 and 2-3; the second's upper block is recorded only
    // in the table named, as a build of 44.1 kHz + that rate leaves it.
    struct Case {
        const char* what;
        std::size_t table;
        std::uint32_t word;
        std::size_t expected;
    };
    const Case cases[] = {
        {"played at 96 kHz", 3, ~kPlayedBit, 4},
        {"played at 176.4 kHz only", 4, ~kPlayedBit, 4},
        {"played at 192 kHz only", 5, ~kPlayedBit, 4},
        {"deleted at 88.2 kHz only", 2, ~kDeletedBit, 4},
        {"some other bit at 48 kHz", 1, 0xFFFFFF7F, 4},
        {"nothing recorded", 5, kNothingRecorded, 3},
    };
    for (const Case& c : cases) {
        DirectoryImage d = blank();
        for (std::size_t k : {0u, 2u}) setDirectoryWord(d, 0, k, ~kPlayedBit);
        setDirectoryWord(d, 3, 1, ~kPlayedBit);
        setDirectoryWord(d, c.table, 3, c.word);
        EXPECT_EQ(findFreeSlot(d), c.expected) << c.what;
    }
    // A stray mark far behind the last emulation pushes the slot past it.
    DirectoryImage d = factory();
    setDirectoryWord(d, 4, 20, ~kPlayedBit);
    EXPECT_EQ(findFreeSlot(d), 21u);
    setDirectoryWord(d, 2, kDataSlots - 1, ~kDeletedBit);
    EXPECT_FALSE(findFreeSlot(d));
}

TEST(FreeSlot, NoneWhenAlmostFullOrEmpty) {
    struct Case {
        std::size_t used;
        bool free;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{189, true},
                         Case{190, false}}) {
        DirectoryImage d = blank();
        for (std::size_t k = 0; k < c.used; ++k)
            setDirectoryWord(d, 0, k, k % 3 == 0 ? ~kDeletedBit : ~kPlayedBit);
        EXPECT_EQ(findFreeSlot(d).has_value(), c.free) << c.used << " used";
    }
}

TEST(BuildDirectory, PicksTheNearestRatePerTable) {
    // 44.1 and 96 kHz blocks only: 44100 for 44.1 and 48, 96000 above.
    const std::vector<DirectoryEntry> list = {{44100, "TUBE", false}, {96000, "TUBE", false}};
    const DirectoryImage d = buildDirectory(list);
    const std::size_t expected[kRateTables] = {0, 0, 1, 1, 1, 1};
    for (std::size_t r = 0; r < kRateTables; ++r) {
        EXPECT_EQ(directoryWord(d, r, expected[r]), ~kPlayedBit) << "table " << r;
        EXPECT_EQ(directoryWord(d, r, 1 - expected[r]), kNothingRecorded) << "table " << r;
    }
    for (std::size_t at = kRateTables * kRateTableBytes; at < kDirectorySize; ++at)
        ASSERT_EQ(d[at], 0xFF);
}

TEST(BuildDirectory, TieGoesToTheEarlierEntryAndNamesAreIndependent) {
    // 44100 and 51900 are both 3900 from 48000.
    const std::vector<DirectoryEntry> list = {{51900, "A", false},
                                              {44100, "B", false},
                                              {44100, "A", false},
                                              {192000, "B", false}};
    const DirectoryImage d = buildDirectory(list);
    EXPECT_EQ(directoryWord(d, 1, 0), ~kPlayedBit);  // 48 kHz: A's earlier entry
    EXPECT_EQ(directoryWord(d, 1, 2), kNothingRecorded);
    EXPECT_EQ(directoryWord(d, 0, 2), ~kPlayedBit);  // 44.1 kHz: A's exact entry
    EXPECT_EQ(directoryWord(d, 0, 1), ~kPlayedBit);  // B on its own
    EXPECT_EQ(directoryWord(d, 5, 3), ~kPlayedBit);
    EXPECT_EQ(directoryWord(d, 5, 1), kNothingRecorded);
}

TEST(BuildDirectory, PlacedListLeavesEarlierSlotsAlone) {
    const std::vector<EmulationListEntry> file = {{44100, "NEW"}, {96000, "NEW"}};
    const DirectoryImage d = buildDirectory(placedList(file, 14));
    EXPECT_EQ(directoryWord(d, 0, 14), ~kPlayedBit);
    EXPECT_EQ(directoryWord(d, 3, 15), ~kPlayedBit);
    for (std::size_t r = 0; r < kRateTables; ++r)
        for (std::size_t k = 0; k < 14; ++k) ASSERT_EQ(directoryWord(d, r, k), kNothingRecorded);
}

TEST(MarkRemoved, MarksBothSlotsInAllSixTables) {
    DirectoryImage d = factory();
    const std::vector<EmulationListEntry> unit = {{96000, "BRASS 76"}, {96000, "VALVE 53"},
                                                  {44100, "GLASS 312"}, {44100, "COPPER 8"},
                                                  {96000, "AMBER 1969"}, {44100, "FERRO 22"}};
    const auto removal = markRemoved(d, unit, "FERRO 22");
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->slot, 12u);  // the deleted slot 10 is not counted
    ASSERT_EQ(removal->byteOffsets.size(), 12u);
    for (std::size_t r = 0; r < kRateTables; ++r)
        for (std::size_t s : {12u, 13u}) EXPECT_EQ(directoryWord(d, r, s) & kDeletedBit, 0u);
    EXPECT_EQ(lastSlotInUse(d), 8u);

    const DirectoryImage before = d;
    EXPECT_FALSE(markRemoved(d, unit, "NOT THERE"));
    EXPECT_EQ(d, before);
}

TEST(UnitList, RateFromTheTopSampleRate) {
    std::vector<link::ModelEntry> catalogue(2);
    catalogue[0].name = "ALL";
    catalogue[0].availability = 0x3F;
    catalogue[1].name = "LOW";
    catalogue[1].availability = 0x0F;
    const auto list = unitList(catalogue);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (EmulationListEntry{96000, "ALL"}));
    EXPECT_EQ(list[1], (EmulationListEntry{44100, "LOW"}));
}

}  // namespace
}  // namespace quadrel::maintenance
