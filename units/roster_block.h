// The roster block: the available and active unit lists with their header,
// as held in memory and as stored whole (32 804 bytes, little-endian words).
//
//   0-3            block marker, written as 0; a stored block whose first
//                  word is not 0 is not used
//   4-27           six header words, not interpreted, carried
//   28-16 411      available list: 128 unit records of 128 bytes
//   16 412-16 415  number of available records (0-128)
//   16 416-32 799  active list: 128 unit records
//   32 800-32 803  number of active records (0-128)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "units/unit_record.h"

namespace quadrel::units {

inline constexpr std::size_t kUnitListCapacity = 128;
inline constexpr std::size_t kRosterHeaderWords = 6;
inline constexpr std::size_t kRosterBlockSize = 32804;

// A list of unit records: the first `count` slots are its entries; a record
// with address 0 is an empty slot until the list is compacted.
struct UnitList {
    std::array<UnitRecord, kUnitListCapacity> records{};
    std::uint32_t count = 0;

    std::span<const UnitRecord> entries() const { return std::span(records).first(count); }
    std::span<UnitRecord> entries() { return std::span(records).first(count); }
    bool full() const { return count >= kUnitListCapacity; }

    // Appends at the end; false (nothing changed) when the list is full.
    bool append(const UnitRecord& record);
    // Index of the first entry with this address, or -1.
    int findByAddress(Ipv4Address address) const;
    // Removes empty slots: later records move up, the freed slots are cleared.
    void compact();

    bool operator==(const UnitList&) const = default;
};

struct RosterBlock {
    std::array<std::uint32_t, kRosterHeaderWords> header{};
    UnitList available;
    UnitList active;

    bool operator==(const RosterBlock&) const = default;

    // The stored form; the marker is always written as 0.
    void encode(std::span<std::uint8_t, kRosterBlockSize> out) const;
    std::vector<std::uint8_t> encode() const;
    // Refuses (false, `out` untouched) a block of the wrong size, with a
    // marker other than 0, or with a count above 128.
    [[nodiscard]] static bool decode(std::span<const std::uint8_t> in, RosterBlock& out);
};

}  // namespace quadrel::units
