// What the remote control reads of a unit, as OSC values: a snapshot taken
// on the UI thread (the current image, the channels' link buses, the unit's
// name and status, the meters and clip LEDs), and each setting's value in
// the form its address takes:
//   gain float dB; input "mic" | "line" | "digi"; the switches int 0 | 1;
//   harmonics int; model the catalogue name or "flat"; names strings; link
//   "none", "1"-"8" or "R1"-"R8"; clock as the edit grammar names it; meter
//   float 0-1; clip int 0 off, 1 lit, 2 held; status "connected",
//   "not responding", "reserved" or "disconnected".
//
// Pure functions over the snapshot; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/osc/osc_address.h"
#include "bridge/osc/osc_message.h"
#include "units/parameter_image.h"
#include "units/unit_record.h"
#include "units/unit_views.h"

namespace quadrel::osc {

struct UnitSnapshot {
    units::ParameterImage image;
    std::array<int, kOscChannels> bus{};  // 0 none, 1-8 absolute, 9-16 relative
    std::string name;                     // blanks at the end cut off
    std::string status;
    std::array<float, kOscChannels> meter{};
    std::array<units::ClipState, kOscChannels> clip{};
    bool operator==(const UnitSnapshot&) const = default;
};

// The value of a setting of `channel` (0-3; ignored for unit settings).
OscArg valueOf(const UnitSnapshot& unit, Setting setting, int channel);

// Every setting of the unit (`unit` 0-based) with its value: the unit's
// name, clock and status, then each channel's settings.
std::vector<OscMessage> unitState(int unit, const UnitSnapshot& snapshot);
// The settings whose values differ between two snapshots of one unit, at
// their addresses with the new value. Meters and clips are not compared.
void appendChanges(int unit, const UnitSnapshot& before, const UnitSnapshot& now,
                   std::vector<OscMessage>& out);
// The unit's meters and clip states.
void appendMeters(int unit, const UnitSnapshot& snapshot, std::vector<OscMessage>& out);

// The link bus as the link address takes it, and back (nullopt: not a bus).
std::string linkText(int bus);
std::optional<int> busFromText(std::string_view text);
// The text of a unit status.
std::string statusText(units::UnitStatus unitStatus, bool hasLink);

}  // namespace quadrel::osc
