// The roster block's stored layout, the roster's three blocks and the list
// operations the discovery and recovery flows use.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "units/roster.h"

namespace quadrel::units {
namespace {

// Builds a unit at 10.77.0.lastOctet with the given identifier and name.
UnitRecord unit(std::uint8_t lastOctet, std::uint32_t identifier, const std::string& name,
                UnitStatus status = UnitStatus::Available) {
    UnitRecord r;
    r.address = Ipv4Address::fromOctets(10, 77, 0, lastOctet);
    r.identifier = identifier;
    r.setName(name);
    r.status = status;
    return r;
}

// Reads the little-endian 32-bit word starting at byte at.
std::uint32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return platform::loadLe32(b, at);
}

// Two available units, the second reserved, and one active entry for that second unit at the same
// address, flagged unknown and marked Available; the first and last header words have distinct
// fill so their offsets are easy to check.
RosterBlock sampleBlock() {
    RosterBlock block;
    block.header = {0x11111111u, 2, 3, 4, 5, 0x66666666u};
    (void)block.available.append(unit(11, 0xA1, "FIRST       "));
    (void)block.available.append(unit(12, 0xA2, "SECOND      ", UnitStatus::Reserved));
    (void)block.active.append(unit(12, 0xA2, "SECOND      "));
    block.active.records[0].addressUnknown = 1;
    return block;
}

TEST(RosterBlockLayout, EncodesAtTheStoredOffsets) {
    const RosterBlock block = sampleBlock();
    const std::vector<std::uint8_t> bytes = block.encode();
    // 4 marker bytes, 24 header bytes, then 128 records of 128 bytes plus a count for each list:
    // 28 + 16384 puts the available count at 16412, the active list at 16416 and its count at
    // 32800, for 32804 in all.
    ASSERT_EQ(bytes.size(), 32804u);
    EXPECT_EQ(wordAt(bytes, 0), 0u);  // marker
    EXPECT_EQ(wordAt(bytes, 4), 0x11111111u);
    EXPECT_EQ(wordAt(bytes, 24), 0x66666666u);
    // Available list from byte 28: record 0's address, record 1's identifier.
    EXPECT_EQ(bytes[28], 10);
    EXPECT_EQ(bytes[31], 11);
    // Record 1 starts at 28 + 128; its identifier sits at offset 84 and its status word at 64, and
    // names begin at offset 68.
    EXPECT_EQ(wordAt(bytes, 28 + 128 + 84), 0xA2u);
    EXPECT_EQ(wordAt(bytes, 28 + 128 + 64), 90u);
    EXPECT_EQ(bytes[28 + 68], 'F');
    EXPECT_EQ(wordAt(bytes, 16412), 2u);
    // Active list from byte 16 416.
    EXPECT_EQ(bytes[16416 + 3], 12);
    // The active entry's address-unknown flag is the word at offset 88.
    EXPECT_EQ(wordAt(bytes, 16416 + 88), 1u);
    EXPECT_EQ(wordAt(bytes, 32800), 1u);

    // Exactly the records, their counts and the header are non-zero.
    std::vector<std::uint8_t> expected(32804, 0);
    for (std::size_t i = 0; i < 6; ++i) platform::storeLe32(expected, 4 + 4 * i, block.header[i]);
    block.available.records[0].encode(std::span(expected).subspan(28).first<128>());
    block.available.records[1].encode(std::span(expected).subspan(156).first<128>());
    platform::storeLe32(expected, 16412, 2);
    block.active.records[0].encode(std::span(expected).subspan(16416).first<128>());
    platform::storeLe32(expected, 32800, 1);
    EXPECT_EQ(bytes, expected);

    // Decoding and re-encoding gives back the same block and the same bytes.
    RosterBlock back;
    ASSERT_TRUE(RosterBlock::decode(bytes, back));
    EXPECT_EQ(back, block);
    EXPECT_EQ(back.encode(), bytes);
}

TEST(RosterBlockLayout, DecodeRefusesBadBlocksAndChangesNothing) {
    const std::vector<std::uint8_t> good = sampleBlock().encode();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    auto longer = good;
    longer.push_back(0);
    cases.push_back({"one byte long", longer});
    cases.push_back({"empty", {}});
    auto marked = good;
    // Setting one byte of the marker word is enough to refuse the block.
    marked[2] = 1;
    cases.push_back({"marker not zero", marked});
    auto manyAvailable = good;
    // 129 is one more than a list holds; 128 is accepted below.
    platform::storeLe32(manyAvailable, 16412, 129);
    cases.push_back({"129 available", manyAvailable});
    auto manyActive = good;
    platform::storeLe32(manyActive, 32800, 0x80000000u);
    cases.push_back({"huge active count", manyActive});

    // A distinctive header word lets each case show that a refused decode writes nothing to its
    // output.
    RosterBlock untouched;
    untouched.header[3] = 77;
    for (const Case& c : cases) {
        RosterBlock out = untouched;
        EXPECT_FALSE(RosterBlock::decode(c.bytes, out)) << c.what;
        EXPECT_EQ(out, untouched) << c.what;
    }

    auto full = good;
    platform::storeLe32(full, 16412, 128);
    RosterBlock out;
    EXPECT_TRUE(RosterBlock::decode(full, out));
    EXPECT_EQ(out.available.count, 128u);
}

TEST(RosterState, ChangedComparesThePersistentBlockWithTheSavedSnapshot) {
    Roster roster;
    EXPECT_FALSE(roster.changed());
    ASSERT_TRUE(roster.load(sampleBlock().encode()));
    EXPECT_EQ(roster.persistent(), sampleBlock());
    EXPECT_EQ(roster.working(), sampleBlock());
    EXPECT_FALSE(roster.changed());

    // The working copy alone does not count until it is committed.
    roster.working().header[5] ^= 1;
    EXPECT_FALSE(roster.changed());
    roster.commit();
    EXPECT_TRUE(roster.changed());
    roster.markSaved();
    EXPECT_FALSE(roster.changed());

    // A byte of a name that is past its end still counts.
    roster.persistent().active.records[0].name[14] = 'x';
    EXPECT_TRUE(roster.changed());
    roster.resetWorking();
    EXPECT_EQ(roster.working(), roster.persistent());
}

TEST(RosterState, ABlockThatDoesNotDecodeIsIgnored) {
    Roster roster;
    ASSERT_TRUE(roster.load(sampleBlock().encode()));
    auto marked = sampleBlock().encode();
    marked[0] = 1;
    // A refused load leaves both the persistent block and the saved snapshot as they were.
    EXPECT_FALSE(roster.load(marked));
    EXPECT_EQ(roster.persistent(), sampleBlock());
    EXPECT_EQ(roster.saved(), sampleBlock());
}

TEST(UnitListCompaction, EmptySlotsGoAndFreedSlotsAreCleared) {
    UnitList list;
    for (std::uint8_t i = 0; i < 5; ++i) (void)list.append(unit(static_cast<std::uint8_t>(11 + i), i, "U"));
    // Zero addresses mark empty slots; compaction drops them keeping order, so identifiers 0, 2, 4
    // remain and slots 3 and 4 become default records.
    list.records[1].address = Ipv4Address{};
    list.records[3].address = Ipv4Address{};
    list.compact();
    ASSERT_EQ(list.count, 3u);
    EXPECT_EQ(list.records[0].identifier, 0u);
    EXPECT_EQ(list.records[1].identifier, 2u);
    EXPECT_EQ(list.records[2].identifier, 4u);
    EXPECT_EQ(list.records[3], UnitRecord{});
    EXPECT_EQ(list.records[4], UnitRecord{});
}

TEST(RosterMerge, MatchesByAddressAndAppendsTheRestToTheWorkingCopy) {
    Roster roster;
    ASSERT_TRUE(roster.load(sampleBlock().encode()));
    // Matching is by address, not identifier: the first found record replaces available entry 1 at
    // .12 whole, and the new address .13 is appended.
    const std::vector<UnitRecord> found = {
        unit(12, 0xB2, "RENAMED     ", UnitStatus::Available),  // same address, new unit
        unit(13, 0xA3, "THIRD       ", UnitStatus::NotResponding),
    };
    EXPECT_TRUE(mergeFound(found, roster));
    const UnitList& available = roster.working().available;
    ASSERT_EQ(available.count, 3u);
    EXPECT_EQ(available.records[0], sampleBlock().available.records[0]);
    EXPECT_EQ(available.records[1], found[0]);
    EXPECT_EQ(available.records[2], found[1]);
    EXPECT_EQ(roster.persistent(), sampleBlock());  // until committed
}

TEST(RosterMerge, AFullListTakesUpdatesButReportsAPartialMerge) {
    Roster roster;
    for (int i = 0; i < 128; ++i)
        (void)roster.working().available.append(
            unit(static_cast<std::uint8_t>(i + 1), static_cast<std::uint32_t>(i), "U"));
    // With 128 entries at .1 to .128, the unit at .200 has no room, yet the unit at .5 still
    // replaces entry 4; the false result reports the dropped unit.
    const std::vector<UnitRecord> found = {unit(200, 999, "NEW"), unit(5, 555, "KNOWN")};
    EXPECT_FALSE(mergeFound(found, roster));
    EXPECT_EQ(roster.working().available.count, 128u);
    EXPECT_EQ(roster.working().available.records[4].identifier, 555u);
    EXPECT_EQ(roster.working().available.findByAddress(found[0].address), -1);
}

TEST(RosterActive, AddUpdatesAnEntryWithTheSameAddressOrAppends) {
    Roster roster;
    ASSERT_TRUE(roster.load(sampleBlock().encode()));
    // Available 1 has the address of active 0: updated in place (flag included).
    EXPECT_TRUE(addToActive(1, roster));
    ASSERT_EQ(roster.working().active.count, 1u);
    EXPECT_EQ(roster.working().active.records[0], sampleBlock().available.records[1]);
    // Available 0 is new to the active list: appended.
    EXPECT_TRUE(addToActive(0, roster));
    ASSERT_EQ(roster.working().active.count, 2u);
    EXPECT_EQ(roster.working().active.records[1].identifier, 0xA1u);
    // Index 2 is past the two available entries.
    EXPECT_FALSE(addToActive(2, roster));  // not an entry
    EXPECT_EQ(roster.persistent(), sampleBlock());
}

TEST(RosterActive, RemoveCompactsAndCommits) {
    Roster roster;
    RosterBlock block = sampleBlock();
    (void)block.active.append(unit(13, 0xA3, "THIRD"));
    (void)block.active.append(unit(14, 0xA4, "FOURTH"));
    ASSERT_TRUE(roster.load(block.encode()));

    // Removal compacts the list, so the fourth unit moves up and the freed slot is cleared; the
    // result is committed and differs from the saved snapshot.
    EXPECT_TRUE(removeActive(1, roster));
    const UnitList& active = roster.persistent().active;
    ASSERT_EQ(active.count, 2u);
    EXPECT_EQ(active.records[0].identifier, 0xA2u);
    EXPECT_EQ(active.records[1].identifier, 0xA4u);
    EXPECT_EQ(active.records[2], UnitRecord{});
    EXPECT_EQ(roster.working(), roster.persistent());
    EXPECT_TRUE(roster.changed());
    // Index 2 is now past the two remaining entries.
    EXPECT_FALSE(removeActive(2, roster));
}

TEST(RosterLookup, FindByIdentifierGivesTheLastMatch) {
    std::vector<UnitRecord> list = {unit(11, 7, "A"), unit(12, 8, "B"), unit(13, 7, "C")};
    // Identifier 7 appears at 0 and 2; the later index wins.
    EXPECT_EQ(findByIdentifier(list, 7), 2);
    EXPECT_EQ(findByIdentifier(list, 8), 1);
    EXPECT_EQ(findByIdentifier(list, 9), -1);
    EXPECT_EQ(findByIdentifier({}, 7), -1);
}

TEST(RosterLookup, RenameReachesBothListsOfBothBlocks) {
    Roster roster;
    ASSERT_TRUE(roster.load(sampleBlock().encode()));
    // Every record with the identifier in either list of either block is renamed, and the name is
    // cut to 12 characters.
    renameUnit(0xA2, "STAGE LEFT RACK", roster);
    for (const RosterBlock* block : {&roster.persistent(), &roster.working()}) {
        EXPECT_EQ(block->available.records[1].nameText(), "STAGE LEFT R");
        EXPECT_EQ(block->active.records[0].nameText(), "STAGE LEFT R");
        EXPECT_EQ(block->available.records[0].nameText(), "FIRST       ");
    }
}

TEST(RosterText, EntriesAsPrintedInLists) {
    UnitRecord known = unit(42, 1, "DRUMS       ");
    known.address = Ipv4Address::fromOctets(192, 168, 1, 42);
    UnitRecord unknown = known;
    unknown.addressUnknown = 1;
    UnitRecord nameless = unknown;
    nameless.setName("");
    // The name is quoted with its padding; an unknown address prints as Unknown IP and an empty
    // name as a fixed placeholder.
    EXPECT_EQ(entryText(known), "192.168.1.42 \"DRUMS       \"");
    EXPECT_EQ(entryText(unknown), "Unknown IP \"DRUMS       \"");
    EXPECT_EQ(entryText(nameless), "Unknown IP \"name not known\"");
}

}  // namespace
}  // namespace quadrel::units
