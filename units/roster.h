// The roster: which units the program knows (available list) and which it
// works with, in order (active list). It keeps three blocks of the stored
// layout: the persistent block (what is stored), a working copy that the
// recovery flows edit and then commit over the persistent block, and the
// saved snapshot (the block as last read from or written to the settings
// store), against which `changed()` compares. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "units/roster_block.h"

namespace quadrel::units {

class Roster {
public:
    const RosterBlock& persistent() const { return persistent_; }
    RosterBlock& persistent() { return persistent_; }
    const RosterBlock& working() const { return working_; }
    RosterBlock& working() { return working_; }
    const RosterBlock& saved() const { return saved_; }

    // Takes a block read from the settings store: when it decodes it becomes
    // the persistent block, the working copy and the saved snapshot. A block
    // that does not decode changes nothing (false).
    [[nodiscard]] bool load(std::span<const std::uint8_t> stored);
    // The persistent block in its stored form.
    std::vector<std::uint8_t> storedForm() const { return persistent_.encode(); }
    // After the persistent block was written to the store.
    void markSaved() { saved_ = persistent_; }
    // The persistent block differs from the saved snapshot in some byte.
    bool changed() const;

    // Working copy over the persistent block.
    void commit() { persistent_ = working_; }
    // Persistent block over the working copy.
    void resetWorking() { working_ = persistent_; }
    // Removes the empty slots from both lists of the persistent block and of
    // the working copy. Done whenever the lists are shown again, so that an
    // empty slot read from the store never reaches a list or a unit table.
    void compactLists();

private:
    RosterBlock persistent_;
    RosterBlock working_;
    RosterBlock saved_;
};

// Merges found units into the working copy's available list, matching by
// address: a listed address gets the found record, others are appended.
// False when the list filled up and some were left out.
[[nodiscard]] bool mergeFound(std::span<const UnitRecord> found, Roster& roster);

// Copies available record `availableIndex` of the working copy into its
// active list: an entry with the same address is updated, otherwise the
// record is appended. False when the index is not an entry or the active
// list is full.
bool addToActive(std::size_t availableIndex, Roster& roster);

// Empties active entry `index` of the working copy, compacts the list and
// commits the working copy. False (nothing done) for an index past the list.
bool removeActive(std::size_t index, Roster& roster);

// Index of the last entry with this identifier, or -1.
int findByIdentifier(std::span<const UnitRecord> list, std::uint32_t identifier);

// Gives every entry with this identifier, in both lists of the persistent
// block and of the working copy, the new name (at most 12 characters).
void renameUnit(std::uint32_t identifier, std::string_view name, Roster& roster);

// An entry as printed in lists: "a.b.c.d \"name\"", or for a unit not found
// at its stored address "Unknown IP \"name\"" ("name not known" for an
// empty name).
std::string entryText(const UnitRecord& record);

}  // namespace quadrel::units
