// The unit's 4 MB flash, kept sparse: 64 sectors of 64 KB, each allocated on
// its first programming; an unallocated sector reads as erased (all 0xFF).
// Programming can only clear bits, as on the real part; erasing works on
// whole sectors. Sectors changed since the last write-back are remembered so
// that only those go to disk.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "protocol/protocol.h"

namespace quadrel::sim {

class FlashMemory {
public:
    static constexpr std::uint32_t kSize = link::kFlashSize;
    static constexpr std::uint32_t kSectorSize = link::kFlashSectorSize;
    static constexpr std::size_t kSectorCount = kSize / kSectorSize;
    using Sector = std::array<std::uint8_t, kSectorSize>;

    FlashMemory() = default;
    FlashMemory(const FlashMemory&) = delete;
    FlashMemory& operator=(const FlashMemory&) = delete;
    FlashMemory(FlashMemory&&) noexcept = default;
    FlashMemory& operator=(FlashMemory&&) noexcept = default;
    ~FlashMemory() = default;

    static bool inRange(std::uint32_t address, std::size_t length) {
        return address <= kSize && length <= kSize - address;
    }

    // Both require inRange(address, size).
    void read(std::uint32_t address, std::span<std::uint8_t> out) const;
    // Stored byte = old AND new.
    void program(std::uint32_t address, std::span<const std::uint8_t> data);
    std::uint32_t word(std::uint32_t address) const;

    // Erases the sector that contains the address (which must be below kSize).
    void eraseSectorAt(std::uint32_t address);
    void eraseAll();

    bool allocated(std::size_t sector) const { return sectors_[sector] != nullptr; }
    // Copies a whole sector out (0xFF when unallocated).
    void copySector(std::size_t sector, std::span<std::uint8_t, kSectorSize> out) const;
    // Replaces a sector's content (loading from disk); not marked dirty.
    void loadSector(std::size_t sector, std::span<const std::uint8_t, kSectorSize> bytes);

    const std::bitset<kSectorCount>& dirty() const { return dirty_; }
    void clearDirty() { dirty_.reset(); }
    void markAllDirty() { dirty_.set(); }

private:
    Sector& sectorForWrite(std::size_t sector);

    std::array<std::unique_ptr<Sector>, kSectorCount> sectors_{};
    std::bitset<kSectorCount> dirty_;
};

}  // namespace quadrel::sim
