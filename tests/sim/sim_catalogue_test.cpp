// The model catalogue: derived from the emulation area at power-up and
// delivered in ReadModelList pages that a client decodes back into the same
// list, across page boundaries.
#include <gtest/gtest.h>

#include <string>

#include "sim/factory_emulations.h"
#include "sim/model_list.h"
#include "tests/sim/unit_harness.h"

namespace quadrel::sim::test {
namespace {

using link::Opcode;
using namespace emulation;

// Collects bytes up to the NUL and returns them without it. If the reader runs out first, it
// records a test failure and returns the partial text. The has(1) check keeps it from reading past
// the end of the page.
std::string zeroTerminated(platform::ByteReader& r) {
    std::string s;
    while (r.has(1)) {
        const char c = static_cast<char>(r.u8());
        if (c == '\0') return s;
        s.push_back(c);
    }
    ADD_FAILURE() << "unterminated text";
    return s;
}

// Pages through ReadModelList as a client does; checks each page's framing.
std::vector<ModelEntry> readAllPages(UnitHarness& h, int& pages) {
    // The first request is for entry 0. Each later request asks for the entry after the last one
    // delivered. A page either ends the list or carries k entries, so `pages` counts every
    // request, including the final empty one.
    std::vector<ModelEntry> out;
    pages = 0;
    for (std::size_t start = 0; start < 256; ++pages) {
        // The start index is sent as a single byte, which is why the loop stops before 256.
        const Bytes r = h.call(Opcode::ReadModelList, {0, static_cast<std::uint8_t>(start), 0});
        EXPECT_EQ(UnitHarness::statusOf(r, 42), 0);
        // A reply shorter than 8 bytes cannot hold bytes 2 to 5, so nothing more is read from it.
        if (r.size() < 8) break;
        // Byte 2 counts 4-byte units including a 4-byte header. For example, r[2]=1 gives 0 data
        // bytes and an 8-byte reply, and r[2]=65 gives 256 data bytes and a 264-byte reply.
        const std::size_t dataBytes = 4u * r[2] - 4u;
        EXPECT_EQ(r.size(), 6 + dataBytes + 2);
        EXPECT_LE(dataBytes, 256u);
        EXPECT_EQ(r[3], 0);
        EXPECT_EQ(r[5], 0);
        const std::size_t k = r[4];
        if (k == 0) {
            EXPECT_EQ(r[2], 1) << "an empty page has no data";
            break;
        }
        // The reader sees only the header and data, starting after the 6 header bytes, so the
        // reply's last two bytes are never decoded as entries.
        const std::span<const std::uint8_t> page = std::span(r).first(6 + dataBytes);
        platform::ByteReader rd(page, 6);
        for (std::size_t i = 0; i < k; ++i) {
            ModelEntry m;
            // Each entry is a little-endian 32-bit id, an availability byte, then the name and
            // description, each NUL-terminated.
            m.id = rd.u32le();
            m.availability = rd.u8();
            m.name = zeroTerminated(rd);
            m.description = zeroTerminated(rd);
            out.push_back(m);
        }
        EXPECT_FALSE(rd.failed());
        // Entries are packed back to back, and only zero padding to the next 4-byte boundary may
        // follow the last one.
        EXPECT_LT(rd.remaining(), 4u) << "only padding after the last entry";
        while (rd.has(1)) EXPECT_EQ(rd.u8(), 0) << "padding is zero";
        start += k;
    }
    return out;
}

TEST(SimCatalogue, FactoryUnitListsItsModels) {
    // The expected list is built straight from factoryModels(). Deleted models are skipped. A
    // model whose carried id is 0 gets 0x100 plus its first slot, so carried 0 with firstSlot 3
    // gives 0x103.
    const SimUnit unit(kUnitAddress, "QUADREL 1", 1, 0);
    std::vector<ModelEntry> expected;
    for (const FactoryModel& f : factoryModels()) {
        if (f.deleted) continue;
        expected.push_back(ModelEntry{
            f.carried ? f.carried : 0x100u + static_cast<std::uint32_t>(f.firstSlot),
            f.availability, std::string(f.name), std::string(f.description)});
    }
    EXPECT_EQ(unit.catalogue(), expected);
    EXPECT_GE(expected.size(), 4u);
    // At least one description must contain "|o", and at least one model must have neither of the
    // 0x30 availability bits set.
    bool ohms = false, missingHighRates = false;
    for (const ModelEntry& m : expected) {
        EXPECT_LE(m.name.size(), 12u);
        EXPECT_LE(m.description.size(), 32u);
        ohms = ohms || m.description.find("|o") != std::string::npos;
        missingHighRates = missingHighRates || (m.availability & 0x30) == 0;
    }
    EXPECT_TRUE(ohms);
    EXPECT_TRUE(missingHighRates);
}

TEST(SimCatalogue, PagesDecodeBackToTheCatalogue) {
    UnitHarness h;
    int pages = 0;
    EXPECT_EQ(readAllPages(h, pages), h.unit.catalogue());
    // Start 200 lies past the end of the list, so the reply is the empty-page form: 8 bytes,
    // length unit 1, and a count of 0.
    EXPECT_EQ(pages, 2) << "the factory list fills one page and spills into a second";

    const Bytes past = h.call(Opcode::ReadModelList, {0, 200, 0});
    EXPECT_EQ(past.size(), 8u);
    EXPECT_EQ(past[2], 1);
    EXPECT_EQ(past[4], 0);
}

// A flash with many models written the way a client's flash job would.
void addModel(FlashMemory& flash, std::size_t slot, const std::string& name, std::uint32_t id,
              std::uint8_t rates, std::uint32_t inUse = kInUseMinimum, bool spoil = false) {
    // The block is valid as built. A non-default in-use value is stored at offset 4, and then the
    // checksum at offset 0 is recomputed, so the block stays valid. A spoiled block flips one bit
    // at byte 100 after the checksum, so it no longer matches.
    std::vector<std::uint8_t> block(kSlotSize);
    buildEmulationBlock(name, "DESC " + name, id, 44100, static_cast<std::uint32_t>(slot), block);
    if (inUse != kInUseMinimum) {
        platform::storeLe32(block, 4, inUse);
        platform::storeLe32(block, 0, blockChecksum(block));
    }
    if (spoil) block[100] ^= 1;
    flash.program(slotAddress(slot), block);
    std::array<std::uint8_t, 4> mark{};
    platform::storeLe32(mark, 0, ~kPlayedBit);
    // Bit r of `rates` marks the slot in directory table r. For example, 0x09 writes marks in
    // tables 0 and 3.
    for (std::size_t r = 0; r < kRateCount; ++r)
        if (rates & (1u << r)) flash.program(directoryWordAddress(r, slot), mark);
}

TEST(SimCatalogue, DerivationFollowsTheDirectory) {
    FlashMemory flash;
    addModel(flash, 20, "ALPHA", 0, 0x01);
    addModel(flash, 21, "ALPHA", 0x77, 0x08);       // same name, another rate: one model
    addModel(flash, 22, "BROKEN", 5, 0x3F, kInUseMinimum, true);
    addModel(flash, 23, "IDLE", 6, 0x3F, 65535);   // not in use
    addModel(flash, 24, "GONE", 7, 0x3F);
    std::array<std::uint8_t, 4> deleted{};
    platform::storeLe32(deleted, 0, ~(kPlayedBit | kDeletedBit));
    // Deleted in the 44.1 kHz table only: that table decides whether a slot
    // is in use, so it is gone at every rate.
    flash.program(directoryWordAddress(0, 24), deleted);
    addModel(flash, 26, "HALF", 8, 0x3F);
    flash.program(directoryWordAddress(3, 26), deleted);  // at 96 kHz only: that rate goes
    std::vector<std::uint8_t> block(kSlotSize);
    buildEmulationBlock("SILENT", "", 9, 44100, 1, block);
    flash.program(slotAddress(25), block);              // stored, never marked
    addModel(flash, 3, "LOW", 0x42, 0x10);              // a lower slot comes first

    // Expected outcomes: slot 3 comes first. Slots 20 and 21 merge into one entry with
    // availability 0x01|0x08=0x09, keeping slot 20's id rule (0 becomes 0x100+20) rather than slot
    // 21's 0x77. HALF loses table 3, so 0x3F becomes 0x37. BROKEN, IDLE, GONE and the unmarked
    // SILENT do not appear.
    const std::vector<ModelEntry> expected = {
        {0x42, 0x10, "LOW", "DESC LOW"},
        {0x100 + 20, 0x09, "ALPHA", "DESC ALPHA"},
        {8, 0x37, "HALF", "DESC HALF"},
    };
    EXPECT_EQ(deriveCatalogue(flash), expected);
}

TEST(SimCatalogue, LongCataloguesSpanManyPages) {
    UnitHarness h;
    FlashMemory& flash = h.unit.flash();
    // Only the emulation area is erased, sector by sector, before 60 models go into even slots 0
    // to 118.
    for (std::uint32_t a = kAreaStart; a < kAreaEnd; a += FlashMemory::kSectorSize)
        flash.eraseSectorAt(a);  // the emulation area only: the firmware stays
    for (std::size_t i = 0; i < 60; ++i)
        addModel(flash, 2 * i, "MODEL " + std::to_string(i), 0x1000u + static_cast<std::uint32_t>(i),
                 static_cast<std::uint8_t>(i % 64));
    // The catalogue is derived at power-up, so the new slots are listed only after this call.
    h.unit.powerCycle();
    ASSERT_EQ(h.unit.catalogue().size(), 59u) << "a model with no rate is not listed";
    int pages = 0;
    EXPECT_EQ(readAllPages(h, pages), h.unit.catalogue());
    EXPECT_GE(pages, 6);
}

}  // namespace
}  // namespace quadrel::sim::test
