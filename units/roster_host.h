// RosterHost: what the roster flows (start-up, Device Setup, the recovery of
// a disconnected or reserved unit) need of the application around them — its
// active table, re-application of the roster and the links, polling, the
// settings store and the window. The application implements it over its
// unit controllers; tests with a recording fake. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "units/unit_record.h"

namespace quadrel::units {

class RosterHost {
public:
    virtual ~RosterHost() = default;

    // The application's active table (not the roster's active list).
    virtual std::size_t activeCount() const = 0;
    virtual const UnitRecord& activeRecord(std::size_t index) const = 0;
    // Sets an active unit's status where its controller sees it too.
    virtual void setActiveStatus(std::size_t index, UnitStatus status) = 0;
    virtual void setActiveAddressUnknown(std::size_t index, bool unknown) = 0;

    // Makes the active table match the roster's active list; true when the
    // set of units changed (the controllers were rebuilt).
    virtual bool applyActiveList() = 0;
    // Assigns every active channel its bus from the current link table again.
    virtual void reapplyLinks() = 0;
    virtual void stopPolling() = 0;
    // Release and close the link of every connected unit / claim them again.
    virtual void disconnectAll() = 0;
    virtual void connectAll() = 0;
    // Writes the roster's persistent block to the settings store: in its long
    // form (the block followed by zeros) when Device Setup closes with OK, in
    // its own size after the first-run add.
    virtual void storeRosterAfterDeviceSetup() = 0;
    virtual void storeRosterAfterFirstRunAdd() = 0;
    // Fits the main window to the number of units.
    virtual void resizeWindow() = 0;
};

}  // namespace quadrel::units
