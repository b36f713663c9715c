// The logic of the Device Setup dialog, without its window: the list of
// units with a check box each (the stored active list, then whatever a search
// finds), reordering, and what OK and Cancel do. UI thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "units/find_all_units.h"
#include "units/roster.h"
#include "units/roster_host.h"
#include "units/shell.h"

namespace quadrel::units {

struct SetupEntry {
    UnitRecord record;
    bool checked = false;
};

// How an entry's text is drawn.
enum class EntryColour { Normal, Grey, DarkRed };

class DeviceSetup {
public:
    // Opening: polling stops, the roster's lists are compacted and the list
    // holds the stored active list, every entry checked.
    DeviceSetup(Roster& roster, RosterHost& host);

    // On opening and on "Rescan": searches (wait cursor shown); a found unit
    // with the identifier of a listed entry replaces that entry's record (new
    // address, name and status; the check stays); any other is appended
    // unchecked. A failed search changes nothing.
    void rescan(const UnitFinder& find, Shell& shell);
    // Drag and drop: the entry at `from` moves to `to`, its check with it.
    void move(std::size_t from, std::size_t to);
    void setChecked(std::size_t index, bool checked);

    const std::vector<SetupEntry>& entries() const { return entries_; }

    // OK: the checked entries, in list order, become the active list; the
    // roster is stored; the active list is applied (the window is resized
    // when the set changed) and the links re-applied.
    void accept(Roster& roster);
    // Cancel: nothing changes, but the active list and the links are applied
    // again, which restarts polling.
    void cancel();

    // "name (suffix)" with trailing blanks dropped, the address, the colour.
    static std::string nameColumn(const UnitRecord& record);
    static std::string addressColumn(const UnitRecord& record);
    static EntryColour colour(const UnitRecord& record);

private:
    RosterHost& host_;
    std::vector<SetupEntry> entries_;
};

}  // namespace quadrel::units
