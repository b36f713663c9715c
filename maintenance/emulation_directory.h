// The emulation area of a unit's flash and its directory (the emulation
// control block), as pure functions over a 16384-byte directory image.
//
// The area holds 192 slots of 16384 bytes from 0x40000; the last slot, at
// 0x33C000, is the directory: six rate tables of 192 little-endian words
// (table r at byte 768 × r, for 44.1, 48, 88.2, 96, 176.4 and 192 kHz), the
// rest 0xFF. Word k of table r describes slot k: 0xFFFFFFFF nothing
// recorded, bit 1 clear = slot k is the block played for its name at rate r,
// bit 0 clear = slot k deleted. Flash writes only clear bits, so a directory
// written over a stored one gives the AND of both.
//
// An emulation takes two consecutive slots; the 44.1 kHz table marks the first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/commands.h"
#include "maintenance/emulation_block.h"

namespace quadrel::maintenance {

inline constexpr std::uint32_t kEmulationAreaStart = 0x40000;
inline constexpr std::uint32_t kEmulationAreaEnd = 0x340000;
inline constexpr std::size_t kEmulationSlots = 192;
inline constexpr std::uint32_t kEmulationSectorSize = 65536;
inline constexpr std::size_t kEmulationSectors = 48;
inline constexpr std::uint32_t kDirectoryAddress = 0x33C000;
inline constexpr std::size_t kDirectorySize = 16384;
// Slots below the directory: what emulations may occupy.
inline constexpr std::size_t kDataSlots = kEmulationSlots - 1;
inline constexpr std::size_t kRateTables = 6;
inline constexpr std::size_t kRateTableBytes = 768;
inline constexpr std::array<std::uint32_t, kRateTables> kTableRates = {44100, 48000,  88200,
                                                                       96000, 176400, 192000};
inline constexpr std::uint32_t kDeletedBit = 1u << 0;  // clear = deleted
inline constexpr std::uint32_t kPlayedBit = 1u << 1;   // clear = played at this rate
inline constexpr std::uint32_t kNothingRecorded = 0xFFFFFFFF;
// Free-slot search: more used or deleted slots than this leave no room.
inline constexpr std::size_t kMaxUsedSlots = 189;

constexpr std::uint32_t slotAddress(std::size_t slot) {
    return kEmulationAreaStart + static_cast<std::uint32_t>(kEmulationBlockSize * slot);
}
constexpr std::size_t directoryWordOffset(std::size_t table, std::size_t slot) {
    return kRateTableBytes * table + 4 * slot;
}

using DirectoryImage = std::array<std::uint8_t, kDirectorySize>;

// Word k of table r.
[[nodiscard]] std::uint32_t directoryWord(const DirectoryImage& dir, std::size_t table,
                                          std::size_t slot);
void setDirectoryWord(DirectoryImage& dir, std::size_t table, std::size_t slot,
                      std::uint32_t value);

// The 44.1 kHz word is recorded and not deleted.
[[nodiscard]] bool slotInUse(const DirectoryImage& dir, std::size_t slot);
// The highest slot in use, if any.
[[nodiscard]] std::optional<std::size_t> lastSlotInUse(const DirectoryImage& dir);

// The slot where a new emulation goes: after the last used or deleted
// 44.1 kHz slot, or one further when the 96 kHz table plays that next slot
// (the second block of the last emulation), and in any case behind the
// highest slot that any of the six tables records. None when more than 189 slots are
// used or deleted, or fewer than 2 (a unit without its factory emulations is
// restored whole, not added to).
[[nodiscard]] std::optional<std::size_t> findFreeSlot(const DirectoryImage& dir);

// One entry of a job's list: its position is its slot.
struct DirectoryEntry {
    std::uint32_t sampleRate = 0;
    std::string name;
    bool duplicate = false;  // scratch of the build
};

// Sets every slot's played bit for the entries of `list` (position = slot,
// an entry with an empty name is a hole): for each rate table, each name's
// entry whose rate is nearest to the table's rate (the earlier on a tie) is
// played. Everything else stays 0xFF.
[[nodiscard]] DirectoryImage buildDirectory(std::span<const DirectoryEntry> list);

// The list of a file's blocks, placed from slot `firstSlot` on (earlier
// positions are holes).
[[nodiscard]] std::vector<DirectoryEntry> placedList(std::span<const EmulationListEntry> blocks,
                                                     std::size_t firstSlot);

// A unit's list from its model catalogue: one entry per model, 96000 Hz when
// the model plays at 192 kHz, 44100 otherwise.
[[nodiscard]] std::vector<EmulationListEntry> unitList(
    std::span<const link::ModelEntry> catalogue);

// A removal: the directory bytes to rewrite (each holds bit 0 of one word).
struct Removal {
    std::size_t slot = 0;                  // the emulation's first slot
    std::vector<std::size_t> byteOffsets;  // 12: slots k and k+1 in all six tables
};

// Finds `name` in the unit list (position i) and takes the (i+1)-th slot in
// use of the 44.1 kHz table; marks slots k and k+1 deleted in every table of
// `dir` and returns the bytes changed. None (and `dir` unchanged) when the
// name or its slot is not there.
[[nodiscard]] std::optional<Removal> markRemoved(DirectoryImage& dir,
                                                 std::span<const EmulationListEntry> unit,
                                                 const std::string& name);

// The slots in use (44.1 kHz word recorded, not deleted), in slot order.
[[nodiscard]] std::vector<std::size_t> slotsInUse(const DirectoryImage& dir);

// The catalogue's guess for `name`: the (i+1)-th slot in use when `name` is
// entry i of `unit`. Only a guess: a catalogue read before a removal is one
// emulation off behind it, so a caller checks the name stored in the block.
[[nodiscard]] std::optional<std::size_t> catalogueSlot(const DirectoryImage& dir,
                                                       std::span<const EmulationListEntry> unit,
                                                       const std::string& name);

// Marks slots `slot` and `slot`+1 deleted in every table of `dir` and
// returns the bytes changed.
[[nodiscard]] Removal markSlotRemoved(DirectoryImage& dir, std::size_t slot);

}  // namespace quadrel::maintenance
