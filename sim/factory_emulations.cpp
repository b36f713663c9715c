/*
 * Builds the factory content of the emulation area. Each table entry becomes two 16 KB blocks: a
 * 44.1 kHz block in its first slot and a 96 kHz block in the next slot. Directory words are then
 * programmed for each rate that its availability byte enables. The area must start erased, since
 * programming can only clear bits.
 */
#include "sim/factory_emulations.h"

#include <array>
#include <vector>

#include "platform/byte_io.h"
#include "sim/emulation_area.h"

namespace quadrel::sim {

using namespace emulation;

namespace {

// Descriptions use "|o" where the application prints " Ohms".
constexpr std::array<FactoryModel, 7> kModels = {{
    {"BRASS 76", "CLASS A, 600|o INPUT, BRIGHT TOP", 0x51000076, 0x3F, 0, false},
    {"VALVE 53", "TWIN TRIODE, TRANSFORMER OUTPUT", 0x51000053, 0x3F, 2, false},
    {"GLASS 312", "DISCRETE OP-AMP, 1200|o LOAD", 0, 0x0F, 4, false},
    {"COPPER 8", "CLEAN SOLID STATE, LOW NOISE", 0x51000008, 0x0B, 6, false},
    {"AMBER 1969", "GERMANIUM, SOFT CLIP, 300|o OUT", 0x51001969, 0x3F, 8, false},
    {"SLATE 4", "REMOVED FROM THIS UNIT", 0x51000004, 0x3F, 10, true},
    {"FERRO 22", "IRON CORE INPUT, THICK MIDRANGE", 0, 0x0F, 12, false},
}};

// Writes exactly `field` bytes. Longer text is cut and shorter text is padded with zero bytes, so
// each following field starts at a fixed offset.
void putText(platform::ByteWriter& w, std::string_view text, std::size_t field) {
    for (std::size_t i = 0; i < field; ++i)
        w.u8(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u);
}

}  // namespace

std::span<const FactoryModel> factoryModels() { return kModels; }

void buildEmulationBlock(std::string_view name, std::string_view description,
                         std::uint32_t carried, std::uint32_t rateHz, std::uint32_t dataSeed,
                         std::span<std::uint8_t> block) {
    platform::ByteWriter w(block);
    w.u32le(0);  // checksum, filled in below
    w.u32le(kInUseMinimum);
    putText(w, name, 12);
    w.u32le(carried);
    w.u32le(rateHz);
    putText(w, description, 32);
    // xorshift32: cheap, deterministic "coefficients".
    std::uint32_t x = dataSeed * 2654435761u + 1u;
    // Fills every remaining word. The seed fixes the sequence, so a given slot always gets the
    // same data.
    while (w.has(4)) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        w.u32le(x);
    }
    // The checksum is stored last because it covers the rest of the block. Word 0 still holds the
    // zero written first while the sum is taken.
    platform::storeLe32(block, 0, blockChecksum(block));
}

void installFactoryEmulations(FlashMemory& flash) {
    std::vector<std::uint8_t> block(kSlotSize);
    std::array<std::uint8_t, 4> mark{};
    for (const FactoryModel& m : kModels) {
        for (std::size_t half = 0; half < 2; ++half) {
            const std::size_t slot = m.firstSlot + half;
            buildEmulationBlock(m.name, m.description, m.carried, half == 0 ? 44100 : 96000,
                                static_cast<std::uint32_t>(slot + 1), block);
            flash.program(slotAddress(slot), block);
        }
        // Rates of the 44.1 kHz family play the first block, the others the second.
        const std::uint32_t word = m.deleted ? ~(kPlayedBit | kDeletedBit) : ~kPlayedBit;
        platform::storeLe32(mark, 0, word);
        for (std::size_t r = 0; r < kRateCount; ++r) {
            // Example: COPPER 8 has availability 0x0B, which is bits 0, 1 and 3. So 44100 and
            // 48000 Hz mark slot 6, 96000 Hz marks slot 7, and the three other rates get no word.
            if ((m.availability & (1u << r)) == 0) continue;
            const std::size_t slot = m.firstSlot + (r < 3 ? 0 : 1);
            flash.program(directoryWordAddress(r, slot), mark);
        }
    }
}

}  // namespace quadrel::sim
