/*
 * Keeps the Device Setup list as SetupEntry values. The constructor fills it from the stored
 * active list after stopping polling. rescan merges search results into it by identifier, move and
 * setChecked edit it, and accept writes the checked records back as the active list before the
 * host applies it. cancel only re-applies the active list and the links, which restarts the
 * polling the constructor stopped. The static helpers format one record for display.
 */
#include "units/device_setup.h"

#include <algorithm>
#include <cstdio>

namespace quadrel::units {

DeviceSetup::DeviceSetup(Roster& roster, RosterHost& host) : host_(host) {
    host_.stopPolling();
    roster.compactLists();
    for (const UnitRecord& r : roster.persistent().active.entries())
        entries_.push_back(SetupEntry{r, true});
}

void DeviceSetup::rescan(const UnitFinder& find, Shell& shell) {
    std::vector<UnitRecord> found;
    shell.setWaitCursor(true);
    const link::Status s = find(found);
    shell.setWaitCursor(false);
    if (s != link::Status::Ok) return;
    for (const UnitRecord& unit : found) {
        // Rows match by identifier, not address, so a unit whose address changed updates its row
        // in place and keeps its position and check. The search also covers rows appended earlier
        // in this loop.
        auto same = std::find_if(entries_.begin(), entries_.end(), [&](const SetupEntry& e) {
            return e.record.identifier == unit.identifier;
        });
        if (same != entries_.end())
            same->record = unit;
        else
            entries_.push_back(SetupEntry{unit, false});
    }
}

void DeviceSetup::move(std::size_t from, std::size_t to) {
    if (from >= entries_.size() || to >= entries_.size() || from == to) return;
    // The entry is copied before erase because erase shifts the elements. `to` is the final index,
    // so for A B C, move(0, 2) gives B C A.
    const SetupEntry moving = entries_[from];
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(from));
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(to), moving);
}

void DeviceSetup::setChecked(std::size_t index, bool checked) {
    if (index < entries_.size()) entries_[index].checked = checked;
}

void DeviceSetup::accept(Roster& roster) {
    UnitList active;
    for (const SetupEntry& e : entries_)
        if (e.checked) (void)active.append(e.record);
    roster.persistent().active = active;
    roster.resetWorking();
    host_.storeRosterAfterDeviceSetup();
    // The window is resized only when applyActiveList reports true, and the links are re-applied
    // either way.
    if (host_.applyActiveList()) host_.resizeWindow();
    host_.reapplyLinks();
}

void DeviceSetup::cancel() {
    (void)host_.applyActiveList();
    host_.reapplyLinks();
}

std::string DeviceSetup::nameColumn(const UnitRecord& record) {
    std::string name = record.nameText();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    switch (record.status) {
    case UnitStatus::Available: return name;
    case UnitStatus::Reserved: return name + " (reserved)";
    case UnitStatus::NotSet: return name + " (not found)";
    default: return name + " (not responding)";
    }
}

std::string DeviceSetup::addressColumn(const UnitRecord& record) {
    char text[24];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", record.address.octet(0),
                  record.address.octet(1), record.address.octet(2), record.address.octet(3));
    return text;
}

EntryColour DeviceSetup::colour(const UnitRecord& record) {
    if (record.status == UnitStatus::Reserved) return EntryColour::Grey;
    if (record.status == UnitStatus::Available) return EntryColour::Normal;
    return EntryColour::DarkRed;
}

}  // namespace quadrel::units
