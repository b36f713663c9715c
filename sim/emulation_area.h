// The emulation area of the unit's flash and how the unit builds its model
// catalogue from it at power-up. The area holds 192 slots of 16 KB; the last
// slot is the directory (six rate tables of 192 words, one word per slot).
// A model is a name that some rate table marks as played (and not deleted,
// neither in that table nor in the 44.1 kHz one) on a valid block; see
// sim/README.md for the derivation rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/flash_memory.h"

namespace quadrel::sim {

namespace emulation {
inline constexpr std::uint32_t kAreaStart = 0x40000;
inline constexpr std::uint32_t kAreaEnd = 0x340000;
inline constexpr std::uint32_t kSlotSize = 16384;
inline constexpr std::size_t kSlotCount = 192;
inline constexpr std::size_t kBlockWords = kSlotSize / 4;
inline constexpr std::uint32_t kDirectoryAddress = 0x33C000;
inline constexpr std::size_t kRateCount = 6;
inline constexpr std::uint32_t kRateTableBytes = 768;
inline constexpr std::array<std::uint32_t, kRateCount> kRates = {44100, 48000,  88200,
                                                                 96000, 176400, 192000};
inline constexpr std::uint32_t kBlockChecksumKey = 0xEF94B156;
inline constexpr std::uint32_t kInUseMinimum = 65536;  // word 1, signed
// Directory word bits: cleared = true.
inline constexpr std::uint32_t kDeletedBit = 1u << 0;
inline constexpr std::uint32_t kPlayedBit = 1u << 1;

constexpr std::uint32_t slotAddress(std::size_t slot) {
    return kAreaStart + kSlotSize * static_cast<std::uint32_t>(slot);
}
constexpr std::uint32_t directoryWordAddress(std::size_t rate, std::size_t slot) {
    return kDirectoryAddress + kRateTableBytes * static_cast<std::uint32_t>(rate) +
           4 * static_cast<std::uint32_t>(slot);
}
}  // namespace emulation

// One entry of the unit's model catalogue.
struct ModelEntry {
    std::uint32_t id = 0;
    std::uint8_t availability = 0;  // bit r: usable at rate index r
    std::string name;               // at most 12 characters
    std::string description;        // at most 32 characters
    bool operator==(const ModelEntry&) const = default;
};

// (wrapping sum of words 1..4095) XOR the block key, over a 16 KB block.
std::uint32_t blockChecksum(std::span<const std::uint8_t> block);

// The catalogue as the unit derives it from its flash.
std::vector<ModelEntry> deriveCatalogue(const FlashMemory& flash);

}  // namespace quadrel::sim
