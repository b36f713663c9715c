// RosterHost: what the roster flows (start-up, Device Setup, the recovery of
// a disconnected or reserved unit) need of the application around them — its
// active table, re-application of the roster and the links, polling, the
// settings store and the window. The application implements it over its
// unit controllers; tests with a recording fake. UI thread only.
#pragma once

#include <cstddef>

#include "units/unit_record.h"

namespace quadrel::units {

class RosterHost {
public:
    virtual ~RosterHost() = default;

    // The application's active table (not the roster's active list).
    virtual std::size_t activeCount() const = 0;
    virtual UnitRecord& activeRecord(std::size_t index) = 0;

    // Makes the active table match the roster's active list; true when the
    // set of units changed (the controllers were rebuilt).
    virtual bool applyActiveList() = 0;
    // Assigns every active channel its bus from the current link table again.
    virtual void reapplyLinks() = 0;
    virtual void stopPolling() = 0;
    // Release and close the link of every connected unit / claim them again.
    virtual void disconnectAll() = 0;
    virtual void connectAll() = 0;
    // Writes the roster's persistent block to the settings store.
    virtual void storeRoster() = 0;
    // Fits the main window to the number of units.
    virtual void resizeWindow() = 0;
};

}  // namespace quadrel::units
