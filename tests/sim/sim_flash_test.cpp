// Flash on the unit's side: programming mode belongs to the reservation
// holder, guards are checked, writes only clear bits, erases work on whole
// 64 KB sectors, nothing runs past the end.
#include <gtest/gtest.h>

#include "tests/sim/unit_harness.h"

namespace quadrel::sim::test {
namespace {

using link::Opcode;

constexpr std::uint32_t kSpare = 0x3F0000;  // last sector, outside the emulation area

TEST(SimFlash, ProgrammingModeBelongsToTheReservationHolder) {
    UnitHarness h;
    EXPECT_EQ(h.status(Opcode::ProgramMode, {1, 0}), 8) << "not reserved";
    EXPECT_EQ(h.status(Opcode::Reserve, {}, kOther), 0);
    EXPECT_EQ(h.status(Opcode::ProgramMode, {1, 0}), 6) << "reserved by someone else";
    EXPECT_EQ(h.status(Opcode::Release, {0}, kOther), 0);
    h.reserveAndProgram();
    EXPECT_EQ(h.unit.programModeBy(), kClient);
    EXPECT_EQ(h.status(Opcode::ProgramMode, {1, 1}), 0) << "a retried enter is accepted";
    EXPECT_EQ(h.status(Opcode::ReadFlash, read(kSpare, 16)), 0);

    EXPECT_EQ(h.status(Opcode::ProgramMode, {0, 0}), 0);
    for (const auto& [op, payload] : {std::pair{Opcode::ReadFlash, read(kSpare, 16)},
                                      std::pair{Opcode::EraseSector, erase(kSpare)},
                                      std::pair{Opcode::WriteFlash, write(kSpare, {0})}})
        EXPECT_EQ(h.status(op, payload), 8) << "after leaving, opcode " << int(link::byte(op));

    // Releasing the unit also ends programming mode.
    h.reserveAndProgram();
    EXPECT_EQ(h.status(Opcode::Release, {0}), 0);
    EXPECT_FALSE(h.unit.programModeBy());
    EXPECT_EQ(h.status(Opcode::Reserve), 0);
    EXPECT_EQ(h.status(Opcode::ReadFlash, read(kSpare, 16)), 8);
}

TEST(SimFlash, GuardsAndBoundsAreEnforced) {
    UnitHarness h;
    h.reserveAndProgram();
    EXPECT_EQ(h.status(Opcode::EraseSector, erase(kSpare, link::kWriteGuard)), 8);
    EXPECT_EQ(h.status(Opcode::EraseSector, erase(kSpare, {0x5A, 0xE2, 0x16})), 8);
    EXPECT_EQ(h.status(Opcode::WriteFlash, write(kSpare, {0}, link::kEraseGuard)), 8);
    EXPECT_EQ(h.status(Opcode::EraseSector, erase(0x400000)), 8);
    EXPECT_EQ(h.status(Opcode::WriteFlash, write(0x3FFFF0, Bytes(32, 0))), 8);
    EXPECT_EQ(h.status(Opcode::WriteFlash, write(0x3FFFF0, Bytes(16, 0))), 0) << "ends exactly at the end";
    EXPECT_EQ(h.status(Opcode::ReadFlash, read(0x3FFFF8, 9)), 8);
    EXPECT_EQ(readData(h, 0x3FFFF8, 8), Bytes(8, 0));
}

TEST(SimFlash, WritesOnlyClearBitsAndErasesWholeSectors) {
    UnitHarness h;
    h.reserveAndProgram();
    EXPECT_EQ(readData(h, kSpare, 256), Bytes(256, 0xFF)) << "never written: erased";

    Bytes block(256);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const Bytes full = h.call(Opcode::WriteFlash, write(kSpare + 0x100, block));
    EXPECT_EQ(UnitHarness::statusOf(full, 7), 0);
    EXPECT_EQ(full.size(), 4u);
    EXPECT_EQ(readData(h, kSpare + 0x100, 256), block);

    ASSERT_EQ(h.status(Opcode::WriteFlash, write(kSpare + 0x100, Bytes(256, 0xF0))), 0);
    Bytes anded = block;
    for (auto& b : anded) b &= 0xF0;
    EXPECT_EQ(readData(h, kSpare + 0x100, 256), anded);

    // A write straddling two sectors, then erasing the first one by an
    // address in its middle: the second keeps its bytes.
    const std::uint32_t boundary = 0x3F0000;
    ASSERT_EQ(h.status(Opcode::WriteFlash, write(boundary - 8, Bytes(16, 0x00))), 0);
    ASSERT_EQ(h.status(Opcode::EraseSector, erase(boundary - 0x8000)), 0);
    Bytes expect(16, 0xFF);
    std::fill(expect.begin() + 8, expect.end(), 0x00);
    EXPECT_EQ(readData(h, boundary - 8, 16), expect);
    ASSERT_EQ(h.status(Opcode::EraseSector, erase(boundary)), 0);
    EXPECT_EQ(readData(h, kSpare, 256), Bytes(256, 0xFF));
    EXPECT_FALSE(h.unit.flash().allocated(boundary / FlashMemory::kSectorSize));
}

TEST(SimFlash, CatalogueFollowsFlashWhenProgrammingEnds) {
    UnitHarness h;
    const auto before = h.unit.catalogue();
    ASSERT_FALSE(before.empty());
    h.reserveAndProgram();
    // Wipe the directory: the unit still lists its models while programming...
    ASSERT_EQ(h.status(Opcode::EraseSector, erase(emulation::kDirectoryAddress)), 0);
    EXPECT_EQ(h.unit.catalogue(), before);
    // ...and reads the directory again when programming mode is left.
    ASSERT_EQ(h.status(Opcode::ProgramMode, Bytes{0, 0}), 0);
    EXPECT_TRUE(h.unit.catalogue().empty());
}

TEST(SimFlash, PowerCycleForgetsTheReservationButKeepsFlash) {
    UnitHarness h;
    h.reserveAndProgram();
    ASSERT_EQ(h.status(Opcode::EraseSector, erase(emulation::kDirectoryAddress)), 0);
    h.unit.powerCycle();
    EXPECT_TRUE(h.unit.catalogue().empty());
    EXPECT_FALSE(h.unit.reservedBy());
    EXPECT_FALSE(h.unit.programModeBy());
}

}  // namespace
}  // namespace quadrel::sim::test
