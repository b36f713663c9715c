/*
 * Implements the sparse flash. A missing sector reads as all 0xFF. sectorForWrite allocates a
 * sector filled with 0xFF and marks it dirty when a byte other than 0xFF is first programmed into
 * it. Erasing drops a sector and marks it dirty so that the write-back records the erasure.
 * loadSector restores content without marking it.
 */
#include "sim/flash_memory.h"

#include <algorithm>

#include "platform/byte_io.h"

namespace quadrel::sim {

void FlashMemory::read(std::uint32_t address, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t at = address + done;
        const std::size_t sector = at / kSectorSize;
        const std::size_t offset = at % kSectorSize;
        // Copies only up to the end of the current sector. For example, 8 bytes starting 4 bytes
        // before a sector end take 4 bytes from that sector and 4 from the next.
        const std::size_t n = std::min(out.size() - done, kSectorSize - offset);
        auto dest = out.subspan(done, n);
        if (sectors_[sector])
            std::copy_n(sectors_[sector]->begin() + static_cast<std::ptrdiff_t>(offset), n,
                        dest.begin());
        else
            std::fill(dest.begin(), dest.end(), std::uint8_t{0xFF});
        done += n;
    }
}

void FlashMemory::program(std::uint32_t address, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::size_t at = address + i;
        // Writing 0xFF changes nothing, so it need not allocate a sector.
        if (data[i] == 0xFF) continue;
        Sector& s = sectorForWrite(at / kSectorSize);
        // Bits can only be cleared: 0x0F programmed over 0xF0 leaves 0x00, and only an erase sets
        // them again.
        s[at % kSectorSize] &= data[i];
    }
}

std::uint32_t FlashMemory::word(std::uint32_t address) const {
    std::array<std::uint8_t, 4> b{};
    read(address, b);
    return platform::loadLe32(b, 0);
}

void FlashMemory::eraseSectorAt(std::uint32_t address) {
    const std::size_t sector = address / kSectorSize;
    // Freeing the sector is enough, since an unallocated sector reads as all 0xFF.
    sectors_[sector].reset();
    dirty_.set(sector);
}

void FlashMemory::eraseAll() {
    for (auto& s : sectors_) s.reset();
    dirty_.set();
}

void FlashMemory::copySector(std::size_t sector, std::span<std::uint8_t, kSectorSize> out) const {
    if (sectors_[sector])
        std::copy(sectors_[sector]->begin(), sectors_[sector]->end(), out.begin());
    else
        std::fill(out.begin(), out.end(), std::uint8_t{0xFF});
}

void FlashMemory::loadSector(std::size_t sector, std::span<const std::uint8_t, kSectorSize> bytes) {
    // An all-0xFF sector is kept unallocated so memory stays sparse. Reads return the same bytes
    // either way.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; })) {
        sectors_[sector].reset();
        return;
    }
    if (!sectors_[sector]) sectors_[sector] = std::make_unique<Sector>();
    std::copy(bytes.begin(), bytes.end(), sectors_[sector]->begin());
}

FlashMemory::Sector& FlashMemory::sectorForWrite(std::size_t sector) {
    // Marks the sector dirty even when the AND leaves the byte unchanged.
    dirty_.set(sector);
    if (!sectors_[sector]) {
        sectors_[sector] = std::make_unique<Sector>();
        sectors_[sector]->fill(0xFF);
    }
    return *sectors_[sector];
}

}  // namespace quadrel::sim
