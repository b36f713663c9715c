// The roster's flows with the user: what start-up does with the stored
// roster, and the recovery of an active unit that is disconnected or reserved
// by another computer (its panel offers Remove and Reconnect). UI thread.
#pragma once

#include <cstddef>

#include "units/find_all_units.h"
#include "units/roster.h"
#include "units/roster_host.h"
#include "units/shell.h"

namespace quadrel::units {

namespace roster_text {
inline constexpr const char* kAddAllQuestion =
    "No units are connected.\nDo you want to add all available units automatically?\n\nYou can "
    "manually add or remove units later in the 'Device Setup' window from the 'Quadrel' menu.";
inline constexpr const char* kAddAllCaption = "Startup";
inline constexpr const char* kReservedNotAdded =
    "One or more units were not added to your Active Units list because they are reserved by "
    "someone else.\n\nUse menu item \"Quadrel\" -> \"Select Quadrel Units\" to add them manually "
    "later.";
inline constexpr const char* kReservedNotAddedCaption = "Reserved Units";
inline constexpr const char* kDisconnectedQuestion =
    "The Unit corresponding to this IP seems to be disconnected,\nTo Retry Click 'Try Again', To "
    "Search for this unit on the network Click 'Continue',\nClick Cancel to do nothing.";
inline constexpr const char* kDisconnectedCaption = "Unit Disconnected";
inline constexpr const char* kFoundSameAddress =
    "Found the Unit on the network on its previous IP address\nPress Ok to reconnect";
inline constexpr const char* kFoundSameAddressCaption = "Unit Found at same address";
inline constexpr const char* kFoundNewAddress =
    "Found the Unit on the network on a new IP address\nPress Ok to reconnect";
inline constexpr const char* kFoundNewAddressCaption = "Unit Found at new address";
inline constexpr const char* kNotFound =
    "Could not find this Unit on the network.\nYou can remove the unit by clicking the Remove "
    "button\nYou can Add/Remove units by using the 'Select Quadrel Units' Menu";
inline constexpr const char* kNotFoundCaption = "Unit Not Found";
inline constexpr const char* kSearchingText = "Searching for units...";
}  // namespace roster_text

// Start-up, after the roster was read from the store. With stored active
// units: search, mark every stored unit not found at its address (same
// address and identifier) as address-unknown, in both lists. With none: offer
// to add every unit found; on Yes add all but the reserved ones, apply and
// store, and say so when reserved units were left out.
void startUpRoster(Roster& roster, RosterHost& host, const UnitFinder& find, Shell& shell);

// Remove (panel of a disconnected or reserved active unit `index`).
void removeDisconnectedUnit(std::size_t index, Roster& roster, RosterHost& host);
// Reconnect: a reserved unit is simply tried again; a disconnected one asks
// whether to try again, search the network for it, or do nothing.
void reconnectUnit(std::size_t index, Roster& roster, RosterHost& host, const UnitFinder& find,
                   Shell& shell);

// While the panel of an active unit that is neither connected nor reserved is
// drawn: its address is in doubt, in both roster lists and the active table.
void markAddressUnknown(std::size_t index, Roster& roster, RosterHost& host);

}  // namespace quadrel::units
