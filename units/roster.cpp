/*
 * Keeps the roster's three blocks and edits them: load and markSaved set the saved snapshot, and
 * commit and resetWorking copy between the working and persistent blocks. Most free functions edit
 * only the working copy; removeActive also commits, and renameUnit writes both blocks.
 */
#include "units/roster.h"

#include <cstdio>

namespace quadrel::units {

bool Roster::load(std::span<const std::uint8_t> stored) {
    RosterBlock block;
    // A failed decode returns before any of the three blocks is touched.
    if (!RosterBlock::decode(stored, block)) return false;
    persistent_ = block;
    working_ = block;
    saved_ = block;
    return true;
}

// The saved snapshot is not compacted, so a compaction that moves records makes changed() report a
// difference.
void Roster::compactLists() {
    for (RosterBlock* block : {&persistent_, &working_}) {
        block->available.compact();
        block->active.compact();
    }
}

bool Roster::changed() const { return persistent_.encode() != saved_.encode(); }

bool mergeFound(std::span<const UnitRecord> found, Roster& roster) {
    UnitList& available = roster.working().available;
    bool allFitted = true;
    for (const UnitRecord& unit : found) {
        if (unit.empty()) continue;
        // An address listed twice in `found` ends with the later record; a full list stops only
        // the additions, while updates still happen.
        const int at = available.findByAddress(unit.address);
        if (at >= 0)
            available.records[static_cast<std::size_t>(at)] = unit;
        else if (!available.append(unit))
            allFitted = false;
    }
    return allFitted;
}

bool addToActive(std::size_t availableIndex, Roster& roster) {
    RosterBlock& block = roster.working();
    if (availableIndex >= block.available.count) return false;
    const UnitRecord record = block.available.records[availableIndex];
    const int at = block.active.findByAddress(record.address);
    if (at >= 0) {
        block.active.records[static_cast<std::size_t>(at)] = record;
        return true;
    }
    return block.active.append(record);
}

bool removeActive(std::size_t index, Roster& roster) {
    UnitList& active = roster.working().active;
    if (index >= active.count) return false;
    // Address 0 makes the slot empty so compact removes it, moving later entries up; the commit
    // also carries any other edit pending in the working copy.
    active.records[index].address = Ipv4Address{};
    active.compact();
    roster.commit();
    return true;
}

int findByIdentifier(std::span<const UnitRecord> list, std::uint32_t identifier) {
    // Walks backwards so the last match wins, e.g. matches at 1 and 4 give 4.
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i].identifier == identifier) return static_cast<int>(i);
    return -1;
}

void renameUnit(std::uint32_t identifier, std::string_view name, Roster& roster) {
    for (RosterBlock* block : {&roster.persistent(), &roster.working()})
        for (UnitList* list : {&block->available, &block->active})
            for (UnitRecord& r : list->entries())
                if (r.identifier == identifier) r.setName(name);
}

std::string entryText(const UnitRecord& record) {
    const std::string name = record.nameText();
    char text[64];
    if (record.addressUnknown != 0)
        std::snprintf(text, sizeof text, "Unknown IP \"%s\"",
                      name.empty() ? "name not known" : name.c_str());
    else
        std::snprintf(text, sizeof text, "%d.%d.%d.%d \"%s\"", record.address.octet(0),
                      record.address.octet(1), record.address.octet(2), record.address.octet(3),
                      name.c_str());
    return text;
}

}  // namespace quadrel::units
