// A unit's status as the roster, the worker and every view know it. The
// values are stored in the roster block and reported by the automation
// `status` request, so they never change.
#pragma once

#include <cstdint>

namespace quadrel::link {

enum class UnitStatus : std::uint32_t {
    NotSet = 0,
    Reserved = 90,       // reserved by another computer
    NoIdentify = 97,     // did not answer Identify when connecting
    NotResponding = 99,  // probe failed or too many failed polls
    Available = 100,     // available; for an active unit: connected
    Placeholder = 101,   // "DEMO UNIT", no hardware
};

constexpr std::uint32_t code(UnitStatus s) { return static_cast<std::uint32_t>(s); }

// A unit whose status is above NotResponding shows its live panel; a stored
// roster may hold any value, and every value above counts.
constexpr bool showsPanel(UnitStatus s) { return code(s) > code(UnitStatus::NotResponding); }

// Whether a unit that is not live offers its Reconnect and Remove buttons
// (Reserved up to NotResponding).
constexpr bool offersRecovery(UnitStatus s) {
    return code(s) >= code(UnitStatus::Reserved) && code(s) <= code(UnitStatus::NotResponding);
}

}  // namespace quadrel::link
