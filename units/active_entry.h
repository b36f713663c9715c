// The application's active table: one entry per active unit, in roster
// order (the entry's position is the unit index), each with its record, its
// controller and the poll driver's failure count. Entries never move, so a
// controller may keep a reference to its entry's record.
//
// UI thread only. While an entry has a controller, change the record's
// status through setStatus so the controller's worker sees it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "units/unit_controller.h"
#include "units/unit_record.h"

namespace quadrel::units {

inline constexpr std::size_t kMaxActiveUnits = 128;

struct ActiveEntry {
    UnitRecord record;
    std::unique_ptr<UnitController> controller;  // destroyed before the record
    // The worker's poll failure count as of the last poll tick: consecutive
    // failures with lastFailure, the code of the last failed poll (0 none).
    int failures = 0;
    std::uint32_t lastFailure = 0;
    // Run totals, for tools that report how the polls went (scripts/checks/soak.sh).
    std::uint64_t polls = 0;
    std::uint64_t failedPolls = 0;

    ActiveEntry() = default;
    ActiveEntry(const ActiveEntry&) = delete;
    ActiveEntry& operator=(const ActiveEntry&) = delete;

    void setStatus(UnitStatus status) {
        if (controller)
            controller->setStatus(status);
        else
            record.status = status;
    }
    void clearFailures() {
        failures = 0;
        lastFailure = 0;
        if (controller) controller->clearFailures();
    }
    // Destroys the controller (stopping its worker) and empties the entry.
    void reset() {
        controller.reset();
        record = UnitRecord{};
        clearFailures();
        polls = failedPolls = 0;
    }
};

struct ActiveTable {
    std::array<ActiveEntry, kMaxActiveUnits> entries;
    std::size_t count = 0;

    std::span<ActiveEntry> active() { return std::span(entries).first(count); }
    ActiveEntry& operator[](std::size_t i) { return entries[i]; }
    // Destroys every controller, in order, and empties the table.
    void clear() {
        for (ActiveEntry& e : active()) e.reset();
        count = 0;
    }
};

}  // namespace quadrel::units
