// The settings store: where values live, the capacity rules of a read,
// atomic writes, and the three values the program keeps there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "persist/store/settings_store.h"
#include "persist/store/store_values.h"
#include "tests/persist/persist_fixtures.h"
#include "units/roster.h"

namespace quadrel::persist {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Names the maker and the program up front, since the store refuses every read and write until
// both are set.
class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStoreTest() {
        store.setMakerName(kMakerName);
        store.setProgramName(kProgramName);
    }
    // Each value is its own file in the program folder, under the maker folder beneath the root.
    std::string valueFile(const std::string& name) const {
        return root + "/Quarnel/Orvalink/RemoteUnits/" + name;
    }
    // Puts a value in place the way another run of the program left it.
    void plant(const std::string& name, const Bytes& bytes) {
        // Creates the folders itself, since a store read never does.
        fs::create_directories(root + "/Quarnel/Orvalink/RemoteUnits");
        test::writeBytes(valueFile(name), bytes);
    }

    test::TempDir dir;
    std::string root = dir.file("config");
    SettingsStore store{root};
};

TEST_F(SettingsStoreTest, NothingWorksUntilMakerAndProgramAreNamed) {
    SettingsStore unnamed(root);
    const Bytes value = {1, 2, 3};
    // With neither name set, or with only the maker, writes fail.
    EXPECT_FALSE(unnamed.write("LinkInfo", value));
    unnamed.setMakerName(kMakerName);
    EXPECT_FALSE(unnamed.write("LinkInfo", value));
    std::size_t capacity = 16;
    Bytes buffer(16);
    plant("LinkInfo", value);
    // A failed read reports a capacity of 0.
    EXPECT_FALSE(unnamed.read("LinkInfo", buffer, capacity));
    EXPECT_EQ(capacity, 0u);
    unnamed.setProgramName(kProgramName);
    EXPECT_EQ(unnamed.read("LinkInfo", 16), value);
    // A name that climbs out of its folder unsets the program name, so reads fail again and the
    // value folder comes back empty.
    unnamed.setProgramName("../escape");  // not a name: unset again
    EXPECT_FALSE(unnamed.read("LinkInfo", 16));
    EXPECT_EQ(unnamed.valueFolder(), "");
}

TEST_F(SettingsStoreTest, WritingCreatesTheMissingFoldersAndOneFilePerValue) {
    // The root does not exist before the first write.
    EXPECT_FALSE(fs::exists(root));
    ASSERT_TRUE(store.write("AppPositioning", Bytes{9, 8, 7}));
    EXPECT_EQ(test::readBytes(valueFile("AppPositioning")), (Bytes{9, 8, 7}));
    EXPECT_EQ(store.valueFolder(), root + "/Quarnel/Orvalink/RemoteUnits");
    // The maker folder is made with no group or other permissions.
    const auto perms = fs::status(root + "/Quarnel").permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    // Reading never creates anything.
    test::TempDir other;
    SettingsStore reader(other.file("config"));
    reader.setMakerName(kMakerName);
    reader.setProgramName(kProgramName);
    EXPECT_FALSE(reader.read("AppPositioning", 16));
    EXPECT_FALSE(fs::exists(other.file("config")));
}

TEST_F(SettingsStoreTest, CapacityRules) {
    plant("Value", Bytes(16, 0x33));
    const struct {
        std::size_t capacity;
        bool read;
        std::size_t size;
    } cases[] = {{16, true, 16}, {17, true, 16}, {4096, true, 16}, {15, false, 0}, {0, false, 0}};
    for (const auto& c : cases) {
        // One extra byte past the capacity, preset to 0xEE, shows whether the read writes beyond
        // the value.
        Bytes buffer(c.capacity + 1, 0xEE);
        std::size_t capacity = c.capacity;
        EXPECT_EQ(store.read("Value", buffer, capacity), c.read) << c.capacity;
        EXPECT_EQ(capacity, c.size) << c.capacity;
        if (c.read) {
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 16), Bytes(16, 0x33));
            EXPECT_EQ(buffer[16], 0xEE);  // nothing past the value
        }
    }
    std::size_t capacity = 64;
    Bytes buffer(64);
    EXPECT_FALSE(store.read("Missing", buffer, capacity));
    EXPECT_EQ(capacity, 0u);
    // The capacity never exceeds the buffer.
    Bytes small(8);
    capacity = 64;
    EXPECT_FALSE(store.read("Value", small, capacity));
    // An empty value is a value.
    plant("Empty", {});
    capacity = 0;
    EXPECT_TRUE(store.read("Empty", small, capacity));
    EXPECT_EQ(capacity, 0u);
}

TEST_F(SettingsStoreTest, ValueNamesMustBePlainNames) {
    // The empty name, the dot names and anything with a slash are refused for both reads and
    // writes.
    for (const char* name : {"", ".", "..", "a/b", "../RemoteUnits"}) {
        EXPECT_FALSE(store.write(name, Bytes{1})) << name;
        EXPECT_FALSE(store.read(name, 16)) << name;
    }
}

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheOldValueWhole) {
    ASSERT_TRUE(store.write("LinkInfo", Bytes(2048, 0x07)));
    // A folder where the write would put its temporary file: it cannot.
    fs::create_directory(valueFile("LinkInfo") + ".tmp");
    // The write goes through a temporary file beside the value; when that file cannot be made, the
    // write fails and the stored value is untouched.
    EXPECT_FALSE(store.write("LinkInfo", Bytes(2048, 0x09)));
    EXPECT_EQ(store.read("LinkInfo", 2048), Bytes(2048, 0x07));
    fs::remove(valueFile("LinkInfo") + ".tmp");

    // A shorter value replaces a longer one entirely.
    ASSERT_TRUE(store.write("LinkInfo", Bytes{1, 2}));
    EXPECT_EQ(store.read("LinkInfo", 2048), (Bytes{1, 2}));
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeMadeFailsEveryWrite) {
    // With a file in place of the root folder the folders cannot be made, so writes and reads both
    // fail.
    test::writeBytes(root, Bytes{0});  // a file where the root folder should be
    EXPECT_FALSE(store.write("AppPositioning", Bytes(16)));
    EXPECT_FALSE(store.read("AppPositioning", 16));
}

// ---- the values ----

TEST_F(SettingsStoreTest, WindowRectangleAndTheViewItChooses) {
    // With no stored value the placement is marked not stored, with a default rectangle of 50, 50,
    // 10000, 10000 and the expanded view.
    WindowPlacement missing = readWindowPlacement(store);
    EXPECT_FALSE(missing.stored);
    EXPECT_EQ(missing.rect, (WindowRect{50, 50, 10000, 10000}));
    EXPECT_EQ(missing.view, StartView::Expanded);

    // The fields are left, top, right and bottom, so the height is bottom minus top: 744 - 100 =
    // 644.
    const WindowRect rect{-20, 100, 1300, 744};  // 644 high
    ASSERT_TRUE(storeWindowRect(store, rect));
    // Stored as four little-endian 32-bit words: -20 as EC FF FF FF, then 100, 1300 as 14 05 and
    // 744 as E8 02.
    EXPECT_EQ(test::readBytes(valueFile("AppPositioning")),
              (Bytes{0xEC, 0xFF, 0xFF, 0xFF, 100, 0, 0, 0, 0x14, 5, 0, 0, 0xE8, 2, 0, 0}));
    WindowPlacement placement = readWindowPlacement(store);
    EXPECT_TRUE(placement.stored);
    EXPECT_EQ(placement.rect, rect);
    EXPECT_EQ(placement.view, StartView::Shrunk);

    // The view switches at a height of 645: 645 and above expand, while 644 and below shrink,
    // negative heights included. The extreme rectangles show the height is not wrapped to 32 bits,
    // where INT32_MAX - INT32_MIN would wrap to -1 and shrink.
    const struct {
        WindowRect rect;
        StartView view;
    } heights[] = {
        {{0, 0, 10, 645}, StartView::Expanded},
        {{0, 0, 10, 644}, StartView::Shrunk},
        {{0, 1000, 10, 0}, StartView::Shrunk},  // upside down
        {{0, INT32_MIN, 10, INT32_MAX}, StartView::Expanded},
        {{0, INT32_MAX, 10, INT32_MIN}, StartView::Shrunk},
    };
    for (const auto& h : heights) EXPECT_EQ(startViewFor(h.rect), h.view) << h.rect.top;

    // Only a value of exactly 16 bytes counts as stored.
    for (std::size_t size : {15u, 17u, 0u}) {
        plant("AppPositioning", Bytes(size, 0x01));
        EXPECT_FALSE(readWindowPlacement(store).stored) << size;
    }
}

TEST_F(SettingsStoreTest, LinkInfoKeepsBusesAndIgnoresOtherCodes) {
    EXPECT_FALSE(readLinkInfo(store));
    // The table is stored as one 32-bit word per entry, 2048 bytes for entries 0 to 511: entry 5
    // sits at byte 20 and entry 511 at byte 2044.
    units::LinkTable table{};
    table[0] = 3;
    table[5] = 16;
    table[511] = 9;
    ASSERT_TRUE(storeLinkInfo(store, table));
    const Bytes stored = test::readBytes(valueFile("LinkInfo"));
    ASSERT_EQ(stored.size(), 2048u);
    EXPECT_EQ(test::getWord(stored, 20), 16u);
    EXPECT_EQ(test::getWord(stored, 2044), 9u);
    EXPECT_EQ(readLinkInfo(store), table);

    // Codes 17, -1 and 0x80000000 read back as 0, while 8 is kept, as 16 was above.
    Bytes odd(2048, 0);
    test::putWord(odd, 0, 17);
    test::putWord(odd, 4, 0xFFFFFFFF);  // -1
    test::putWord(odd, 8, 0x80000000);
    test::putWord(odd, 12, 8);
    plant("LinkInfo", odd);
    const auto read = readLinkInfo(store);
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[0], 0);
    EXPECT_EQ((*read)[1], 0);
    EXPECT_EQ((*read)[2], 0);
    EXPECT_EQ((*read)[3], 8);

    // Shorter values are used as far as they go; a longer one counts as missing.
    plant("LinkInfo", Bytes(2049, 0x01));
    EXPECT_FALSE(readLinkInfo(store));
    Bytes shortValue(6, 0);
    test::putWord(shortValue, 0, 5);
    plant("LinkInfo", shortValue);
    const auto partial = readLinkInfo(store);
    ASSERT_TRUE(partial);
    EXPECT_EQ((*partial)[0], 5);
    EXPECT_EQ((*partial)[1], 0);  // half a word is no entry
}

// A roster with one unit in both the available and the active list and a header byte set, so it
// differs from an empty roster and counts as changed.
units::Roster rosterWithUnits() {
    units::Roster roster;
    units::UnitRecord r;
    r.address = platform::Ipv4Address::fromOctets(10, 77, 0, 11);
    r.identifier = 0x51AD0001;
    r.setName("QUADREL 1");
    (void)roster.persistent().available.append(r);
    (void)roster.persistent().active.append(r);
    roster.persistent().header[2] = 0x77;
    return roster;
}

TEST_F(SettingsStoreTest, RosterValueSizesAndMarker) {
    const Bytes block = rosterWithUnits().storedForm();
    // The stored block is 32804 bytes.
    ASSERT_EQ(block.size(), 32804u);
    auto grown = [&](std::size_t size, std::uint8_t fill) {
        Bytes v = block;
        v.resize(size, fill);
        return v;
    };
    Bytes marked = block;
    marked[0] = 1;
    Bytes tooMany = block;
    // The available count sits at byte 16412.
    test::putWord(tooMany, 16412, 129);  // available count
    // A value loads when it is the block alone or 65536 bytes whose tail is ignored; other sizes,
    // a first byte of 1 or 129 available units are refused, which leaves the roster empty.
    const struct {
        const char* name;
        Bytes value;
        bool loaded;
    } cases[] = {
        {"32804", block, true},
        {"65536 with zeros", grown(65536, 0), true},
        {"65536 with anything after the block", grown(65536, 0xAB), true},
        {"32803", Bytes(block.begin(), block.end() - 1), false},
        {"65537", grown(65537, 0), false},
        {"marker 1", marked, false},
        {"129 available", tooMany, false},
        {"empty", Bytes{}, false},
    };
    for (const auto& c : cases) {
        plant("RemoteDialogState", c.value);
        units::Roster roster;
        EXPECT_EQ(readRoster(store, roster), c.loaded) << c.name;
        if (c.loaded) {
            EXPECT_EQ(roster.persistent(), rosterWithUnits().persistent()) << c.name;
            // A loaded roster has a working copy equal to the persistent one and counts as
            // unchanged.
            EXPECT_EQ(roster.working(), roster.persistent()) << c.name;
            EXPECT_FALSE(roster.changed()) << c.name;
        } else {
            EXPECT_EQ(roster.persistent(), units::RosterBlock{}) << c.name;
        }
    }
}

TEST_F(SettingsStoreTest, RosterIsStoredInBothForms) {
    units::Roster roster = rosterWithUnits();
    ASSERT_TRUE(roster.changed());
    // After device setup the value is the block padded with zeros to 65536 bytes, and the roster
    // is then marked unchanged.
    ASSERT_TRUE(storeRosterAfterDeviceSetup(store, roster));
    EXPECT_FALSE(roster.changed());
    Bytes stored = test::readBytes(valueFile("RemoteDialogState"));
    ASSERT_EQ(stored.size(), 65536u);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 32804), roster.storedForm());
    EXPECT_EQ(Bytes(stored.begin() + 32804, stored.end()), Bytes(65536 - 32804, 0));

    // After the first-run add: only a changed roster, and the block alone.
    fs::remove(valueFile("RemoteDialogState"));
    // An unchanged roster writes nothing here, yet the call still counts as a success.
    EXPECT_TRUE(storeRosterAfterFirstRunAdd(store, roster));
    EXPECT_FALSE(fs::exists(valueFile("RemoteDialogState")));
    roster.persistent().header[0] = 5;
    // A change to the header makes the next call write the 32804-byte block alone, without
    // padding.
    ASSERT_TRUE(storeRosterAfterFirstRunAdd(store, roster));
    EXPECT_FALSE(roster.changed());
    stored = test::readBytes(valueFile("RemoteDialogState"));
    EXPECT_EQ(stored, roster.storedForm());

    units::Roster back;
    // The unpadded block loads back into an empty roster.
    ASSERT_TRUE(readRoster(store, back));
    EXPECT_EQ(back.persistent(), roster.persistent());
}

}  // namespace
}  // namespace quadrel::persist
