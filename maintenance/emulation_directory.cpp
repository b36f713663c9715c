/*
 * Reads and edits the emulation directory image: one little-endian 32-bit word per slot in each
 * rate table. A new image starts as all ones, and entries are recorded by clearing bits.
 * buildDirectory writes a fresh image from a placed list, and findFreeSlot finds where a new
 * emulation can start. catalogueSlot maps a unit's n-th listed emulation to the n-th slot in use.
 * markSlotRemoved then clears the removal bit for that slot and the next in every table and
 * returns the byte offsets it touched.
 */
#include "maintenance/emulation_directory.h"

#include <algorithm>

#include "platform/byte_io.h"

namespace quadrel::maintenance {

std::uint32_t directoryWord(const DirectoryImage& dir, std::size_t table, std::size_t slot) {
    return platform::ByteReader(dir, directoryWordOffset(table, slot)).u32le();
}

void setDirectoryWord(DirectoryImage& dir, std::size_t table, std::size_t slot,
                      std::uint32_t value) {
    platform::ByteWriter w(std::span<std::uint8_t>(dir).subspan(directoryWordOffset(table, slot), 4));
    w.u32le(value);
}

bool slotInUse(const DirectoryImage& dir, std::size_t slot) {
    const std::uint32_t w = directoryWord(dir, 0, slot);
    // A slot is in use when table 0 records something there and its kDeletedBit is still set;
    // removal clears that bit.
    return w != kNothingRecorded && (w & kDeletedBit) != 0;
}

std::optional<std::size_t> lastSlotInUse(const DirectoryImage& dir) {
    // The loop counts down from the last slot; k-- > 0 ends after slot 0 without wrapping.
    for (std::size_t k = kEmulationSlots; k-- > 0;)
        if (slotInUse(dir, k)) return k;
    return std::nullopt;
}

namespace {
bool usedOrDeleted(std::uint32_t w) {
    // This is true once either bit has been cleared, so an all-ones word counts as unused.
    return (w & (kDeletedBit | kPlayedBit)) != (kDeletedBit | kPlayedBit);
}
bool anyTableRecords(const DirectoryImage& dir, std::size_t slot) {
    for (std::size_t r = 0; r < kRateTables; ++r)
        if (directoryWord(dir, r, slot) != kNothingRecorded) return true;
    return false;
}
}  // namespace

std::optional<std::size_t> findFreeSlot(const DirectoryImage& dir) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < kEmulationSlots; ++k) n += usedOrDeleted(directoryWord(dir, 0, k));
    // Fewer than 2, or more than kMaxUsedSlots, marked words in table 0 leave no place.
    if (n > kMaxUsedSlots || n < 2) return std::nullopt;
    std::size_t seen = 0;
    std::size_t slot = 0;
    while (seen < n) seen += usedOrDeleted(directoryWord(dir, 0, slot++));
    // A slot whose table-3 word has kPlayedBit cleared is already taken as a second slot, so it is
    // passed over.
    if (slot < kEmulationSlots && (directoryWord(dir, 3, slot) & kPlayedBit) == 0) ++slot;
    // The 96 kHz table alone does not show every emulation's second slot: one
    // with blocks at 44.1 and 176.4 or 192 kHz has it marked only in those
    // tables. A slot that any table records is taken, so the new emulation
    // goes behind the highest of them.
    for (std::size_t k = kDataSlots; k-- > slot;) {  // slot 191 is the directory
        if (anyTableRecords(dir, k)) {
            slot = k + 1;
            break;
        }
    }
    // Only data slots can be returned; reaching kDataSlots means the area is full.
    if (slot >= kDataSlots) return std::nullopt;
    return slot;
}

// In each rate table, entries sharing a name are grouped under the first one. Only the member
// whose sample rate is nearest the table's rate gets kPlayedBit cleared in its slot, and on a tie
// the earlier one wins. For example, "A" at 44100 in slot 0 and at 96000 in slot 1 marks slot 1 in
// a 96000 table. Empty names record nothing.
DirectoryImage buildDirectory(std::span<const DirectoryEntry> input) {
    std::vector<DirectoryEntry> list(input.begin(), input.end());
    DirectoryImage dir;
    dir.fill(0xFF);
    for (std::size_t r = 0; r < kRateTables; ++r) {
        const std::int64_t rate = kTableRates[r];
        // The duplicate flags are reset per table, because each table picks its own nearest entry.
        for (auto& e : list) e.duplicate = false;
        for (std::size_t j = 0; j < list.size(); ++j) {
            if (list[j].duplicate || list[j].name.empty()) continue;
            std::size_t pick = j;
            auto distance = [&](std::size_t i) {
                const std::int64_t d = static_cast<std::int64_t>(list[i].sampleRate) - rate;
                return d < 0 ? -d : d;
            };
            for (std::size_t i = j + 1; i < list.size(); ++i) {
                if (list[i].name != list[j].name) continue;
                list[i].duplicate = true;
                if (distance(i) < distance(pick)) pick = i;
            }
            // List positions are slot numbers, and positions at or past kEmulationSlots are
            // dropped.
            if (pick < kEmulationSlots)
                setDirectoryWord(dir, r, pick, directoryWord(dir, r, pick) & ~kPlayedBit);
        }
    }
    return dir;
}

std::vector<DirectoryEntry> placedList(std::span<const EmulationListEntry> blocks,
                                       std::size_t firstSlot) {
    // firstSlot default entries with empty names pad the list, so each block's list index equals
    // its slot. buildDirectory skips these padding entries.
    std::vector<DirectoryEntry> list(firstSlot);
    for (const auto& b : blocks) list.push_back(DirectoryEntry{b.sampleRate, b.name, false});
    return list;
}

std::vector<EmulationListEntry> unitList(std::span<const link::ModelEntry> catalogue) {
    std::vector<EmulationListEntry> out;
    for (const auto& m : catalogue) {
        if (out.size() == kEmulationSlots) break;
        // The rate is 96000 when the model is available at 5, otherwise 44100. The list is cut at
        // kEmulationSlots entries.
        out.push_back(EmulationListEntry{m.availableAt(5) ? 96000u : 44100u, m.name});
    }
    return out;
}

std::vector<std::size_t> slotsInUse(const DirectoryImage& dir) {
    std::vector<std::size_t> out;
    // The last slot is never reported.
    for (std::size_t k = 0; k + 1 < kEmulationSlots; ++k)
        if (slotInUse(dir, k)) out.push_back(k);
    return out;
}

std::optional<std::size_t> catalogueSlot(const DirectoryImage& dir,
                                         std::span<const EmulationListEntry> unit,
                                         const std::string& name) {
    const auto it = std::find_if(unit.begin(), unit.end(),
                                 [&](const EmulationListEntry& e) { return e.name == name; });
    if (it == unit.end()) return std::nullopt;
    // The n-th name in the unit's list maps to the n-th slot in use. For example, a name at index
    // 2 with slots 0, 2 and 5 in use gives slot 5. With duplicate names, only the first match
    // counts.
    const auto wanted = static_cast<std::size_t>(it - unit.begin());
    const auto used = slotsInUse(dir);
    // A name whose list position is past the number of slots in use has no slot.
    if (wanted >= used.size()) return std::nullopt;
    return used[wanted];
}

Removal markSlotRemoved(DirectoryImage& dir, std::size_t slot) {
    Removal removal{slot, {}};
    for (std::size_t r = 0; r < kRateTables; ++r) {
        // Each emulation spans its slot and the next one in every rate table. A slot past the end
        // is skipped, so the last slot gives offsets for itself only.
        for (std::size_t s : {slot, slot + 1}) {
            if (s >= kEmulationSlots) continue;
            setDirectoryWord(dir, r, s, directoryWord(dir, r, s) & ~kDeletedBit);
            // The offsets, in table order, cover every word written here, whether or not its bit
            // was already clear.
            removal.byteOffsets.push_back(directoryWordOffset(r, s));
        }
    }
    return removal;
}

std::optional<Removal> markRemoved(DirectoryImage& dir, std::span<const EmulationListEntry> unit,
                                   const std::string& name) {
    const auto slot = catalogueSlot(dir, unit, name);
    if (!slot) return std::nullopt;
    return markSlotRemoved(dir, *slot);
}

}  // namespace quadrel::maintenance
