// Units' state across restarts: what one run saves, the next loads; a bad or
// missing piece falls back to a fresh unit's value with a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/state_store.h"
#include "tests/sim/temp_folder.h"
#include "tests/sim/unit_harness.h"

namespace quadrel::sim::test {
namespace {

// Each call builds an identical unit, so a unit loaded in a second run can be compared with one
// from the first.
SimUnit freshUnit() { return SimUnit(kUnitAddress, "QUADREL 1", 0x51AD000B, 0); }

bool sameFlash(const FlashMemory& a, const FlashMemory& b) {
    // Flash is compared one sector at a time through two sector-sized buffers. The first differing
    // sector ends the loop with false.
    std::vector<std::uint8_t> x(FlashMemory::kSectorSize), y(FlashMemory::kSectorSize);
    for (std::size_t s = 0; s < FlashMemory::kSectorCount; ++s) {
        a.copySector(s, std::span<std::uint8_t, FlashMemory::kSectorSize>(x));
        b.copySector(s, std::span<std::uint8_t, FlashMemory::kSectorSize>(y));
        if (x != y) return false;
    }
    return true;
}

TEST(SimStateStore, FirstRunWritesEverythingAndTheNextRunReadsItBack) {
    TempFolder dir;
    const StateStore store(dir.str());
    SimUnit first = freshUnit();
    // An empty folder is a first run, so load returns no warnings.
    EXPECT_TRUE(store.load(first).empty()) << "a first run is no reason to warn";
    // After a first load, everything counts as dirty: parameters, unit info and every flash
    // sector.
    DirtyState all = first.takeDirtyState();
    EXPECT_TRUE(all.parameters && all.unitInfo);
    EXPECT_EQ(all.sectors.size(), FlashMemory::kSectorCount);
    EXPECT_TRUE(store.save(first.address(), all).empty());
    const auto flashFile = std::filesystem::path(store.unitFolder(kUnitAddress)) / "flash.bin";
    // The flash file holds the whole flash, not only the sectors written so far.
    EXPECT_EQ(std::filesystem::file_size(flashFile), FlashMemory::kSize);

    // Changes of one session: a panel edit, a rename, flash written and a
    // factory emulation's sector erased.
    ASSERT_TRUE(first.setWordFromPanel(20, 0xCAFEF00D));
    first.renameFromPanel("KEEP ME");
    const std::array<std::uint8_t, 4> bytes = {1, 2, 3, 4};
    first.flash().program(0x3F1000, bytes);
    first.flash().eraseSectorAt(emulation::kAreaStart);
    // Two sectors: the one holding 0x3F1000 and the one at the start of the emulation area. The
    // panel edit and the rename mark parameters and unit info.
    const DirtyState changed = first.takeDirtyState();
    EXPECT_EQ(changed.sectors.size(), 2u) << "only the touched sectors go to disk";
    EXPECT_TRUE(store.save(first.address(), changed).empty());
    // Taking the dirty state clears it, so a second take right after a save is empty.
    EXPECT_TRUE(first.takeDirtyState().empty());

    SimUnit second = freshUnit();
    EXPECT_TRUE(store.load(second).empty());
    EXPECT_EQ(second.parameters(), first.parameters());
    EXPECT_EQ(second.name(), "KEEP ME");
    EXPECT_EQ(second.identifier(), 0x51AD000Bu);
    EXPECT_FALSE(second.unitInfoChanged()) << "a power cycle clears the flags";
    EXPECT_TRUE(sameFlash(second.flash(), first.flash()));
    // first is power-cycled so its catalogue is read again from flash, as the loaded second's
    // already was.
    first.powerCycle();
    EXPECT_EQ(second.catalogue(), first.catalogue());
    EXPECT_EQ(second.catalogue().size(), freshUnit().catalogue().size() - 2)
        << "the first sector held two factory models";
    EXPECT_TRUE(second.takeDirtyState().empty()) << "what was loaded needs no writing";
}

TEST(SimStateStore, BadPiecesFallBackToFreshValues) {
    TempFolder dir;
    const StateStore store(dir.str());
    SimUnit first = freshUnit();
    (void)store.load(first);
    ASSERT_TRUE(first.setWordFromPanel(3, 42));
    // One byte programmed in the last sector, so the flash file holds something to check after the
    // other files are damaged.
    first.flash().program(0x3F0000, std::array<std::uint8_t, 1>{0x5A});
    ASSERT_TRUE(store.save(first.address(), first.takeDirtyState()).empty());

    const std::filesystem::path unitDir = store.unitFolder(kUnitAddress);
    {
        // Truncating parameters.bin to five bytes makes it too short to load. The unit info file
        // is removed outright, so both failure kinds are covered.
        std::ofstream truncated(unitDir / "parameters.bin", std::ios::binary | std::ios::trunc);
        truncated << "short";
    }
    std::filesystem::remove(unitDir / "unitinfo.bin");

    SimUnit second = freshUnit();
    const auto warnings = store.load(second);
    // Warnings come in file order, parameters before unit info, and each names its file.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("parameters.bin"), std::string::npos);
    EXPECT_NE(warnings[1].find("unitinfo.bin"), std::string::npos);
    EXPECT_EQ(second.parameters(), defaultParameters());
    EXPECT_EQ(second.name(), "QUADREL 1");
    // Only the low byte of the word at 0x3F0000 is checked, the byte that was programmed.
    EXPECT_EQ(second.flash().word(0x3F0000) & 0xFF, 0x5Au) << "the flash was fine";

    // The two fallen-back pieces are marked dirty, so the next save rewrites them. Flash loaded
    // intact needs no writing.
    const DirtyState repair = second.takeDirtyState();
    EXPECT_TRUE(repair.parameters && repair.unitInfo);
    EXPECT_TRUE(repair.sectors.empty());
}

}  // namespace
}  // namespace quadrel::sim::test
