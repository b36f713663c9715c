// A unit's emulation directory as the flash jobs read it from the unit: an
// arbitrary 16384-byte image (the input, padded with erased bytes), and a
// job's list of blocks made from the input's first bytes. Nothing may read
// or write outside the image, and what the jobs would write back must hold:
// - the free slot lies behind every slot any rate table records, below the
//   directory's own slot;
// - a removal only clears bits (a flash write cannot set them), in the
//   removed emulation's two slots of every table;
// - a built directory plays, at each rate, exactly one of each name's
//   blocks, and records nothing beyond the list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "maintenance/emulation_directory.h"

namespace {

using namespace quadrel::maintenance;

void require(bool condition) {
    if (!condition) std::abort();
}

bool recordedAnywhere(const DirectoryImage& dir, std::size_t slot) {
    for (std::size_t r = 0; r < kRateTables; ++r)
        if (directoryWord(dir, r, slot) != kNothingRecorded) return true;
    return false;
}

void checkFreeSlot(const DirectoryImage& dir) {
    const auto slot = findFreeSlot(dir);
    if (!slot) return;
    require(*slot < kDataSlots);
    for (std::size_t k = *slot; k < kDataSlots; ++k) require(!recordedAnywhere(dir, k));
}

void checkRemoval(const DirectoryImage& dir, std::span<const EmulationListEntry> unit) {
    const std::vector<std::size_t> inUse = slotsInUse(dir);
    require(std::is_sorted(inUse.begin(), inUse.end()));
    for (const std::size_t k : inUse) require(k < kDataSlots && slotInUse(dir, k));
    // The directory's own slot may read as in use in a damaged directory;
    // below it both agree.
    const auto last = lastSlotInUse(dir);
    if (last && *last < kDataSlots) require(!inUse.empty() && *last == inUse.back());
    if (!last) require(inUse.empty());

    for (const EmulationListEntry& entry : unit) {
        const auto guess = catalogueSlot(dir, unit, entry.name);
        if (guess) require(std::find(inUse.begin(), inUse.end(), *guess) != inUse.end());
        DirectoryImage after = dir;
        const auto removal = markRemoved(after, unit, entry.name);
        if (!removal) {
            require(after == dir);
            continue;
        }
        for (std::size_t i = 0; i < kDirectorySize; ++i) {
            require((after[i] & ~dir[i]) == 0);  // no bit set
            if (after[i] == dir[i]) continue;
            require(std::find(removal->byteOffsets.begin(), removal->byteOffsets.end(), i) !=
                    removal->byteOffsets.end());
        }
        for (const std::size_t offset : removal->byteOffsets) {
            require(offset < kDirectorySize);
            const std::size_t slot = (offset % kRateTableBytes) / 4;
            require(offset < kRateTableBytes * kRateTables);
            require(slot == removal->slot || slot == removal->slot + 1);
        }
    }
}

void checkBuild(std::span<const EmulationListEntry> blocks, std::size_t firstSlot) {
    const std::vector<DirectoryEntry> list = placedList(blocks, firstSlot);
    const DirectoryImage dir = buildDirectory(list);
    for (std::size_t i = kRateTableBytes * kRateTables; i < kDirectorySize; ++i)
        require(dir[i] == 0xFF);
    std::set<std::string> names;
    for (const DirectoryEntry& e : list)
        if (!e.name.empty()) names.insert(e.name);
    for (std::size_t r = 0; r < kRateTables; ++r) {
        std::map<std::string, int> played;
        for (std::size_t k = 0; k < kEmulationSlots; ++k) {
            const std::uint32_t word = directoryWord(dir, r, k);
            if (word == kNothingRecorded) continue;
            require(word == (kNothingRecorded & ~kPlayedBit));
            require(k < list.size() && !list[k].name.empty());
            ++played[list[k].name];
        }
        for (const std::string& name : names) require(played[name] == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DirectoryImage dir;
    dir.fill(0xFF);
    std::copy_n(data, std::min(size, kDirectorySize), dir.begin());

    // The list: up to 24 blocks from the input's first bytes, four names and
    // the six table rates with a few in between, placed from a slot the
    // input chooses.
    static constexpr std::uint32_t kRates[] = {44100, 48000, 88200, 96000, 176400, 192000, 64000, 22050};
    std::vector<EmulationListEntry> blocks;
    const std::size_t count = size == 0 ? 0 : data[0] % 25;
    for (std::size_t i = 0; i < count && 1 + i < size; ++i) {
        const std::uint8_t b = data[1 + i];
        blocks.push_back({kRates[b & 7], std::string(1, static_cast<char>('A' + ((b >> 3) & 3)))});
    }
    const std::size_t firstSlot = size > 1 ? data[1] % 8 : 0;

    checkFreeSlot(dir);
    checkRemoval(dir, blocks);
    if (firstSlot + blocks.size() <= kEmulationSlots) checkBuild(blocks, firstSlot);
    return 0;
}
