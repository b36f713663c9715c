// The remote control's address space, as names and as parsed targets:
//
//   /quadrel/U/C/SETTING   U the unit's position in the window (1-32), C its
//                          channel (1-4); SETTING one of gain, input,
//                          phantom, phase, highpass, hiz, saver, harmonics,
//                          model, name, link, reset, identify, and the
//                          read-only meter and clip
//   /quadrel/U/SETTING     clock, name, and the read-only status
//   /quadrel/units         the number of units (read-only)
//   /quadrel/subscribe     [port]
//   /quadrel/error         what the server answers a refused message with
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quadrel::osc {

inline constexpr int kMaxOscUnits = 32;
inline constexpr int kOscChannels = 4;

enum class Setting {
    // channel settings
    Gain, Input, Phantom, Phase, HighPass, HiZ, Saver, Harmonics, Model, ChannelName, Link,
    Reset, Identify, Meter, Clip,
    // unit settings
    Clock, UnitName, Status,
    // server
    Units, Subscribe,
};

// The channel settings that hold a value, in the order the state lists them.
inline constexpr Setting kChannelValues[] = {
    Setting::Input, Setting::Gain,  Setting::Phantom,   Setting::Phase,
    Setting::HighPass, Setting::HiZ, Setting::Saver,   Setting::Harmonics,
    Setting::Model, Setting::ChannelName, Setting::Link};

struct Target {
    Setting setting = Setting::Units;
    int unit = -1;     // 0-based; -1 for the server's own addresses
    int channel = -1;  // 0-3; -1 for unit and server addresses
};

struct ParsedAddress {
    std::optional<Target> target;
    std::string error;  // why there is none
};

ParsedAddress parseAddress(std::string_view path);

// The address of a target (unit and channel as they are set).
std::string addressOf(const Target& target);
// The last path component of a setting ("gain", "name", ...).
std::string_view settingName(Setting setting);

bool isChannelSetting(Setting s);
// Settings nobody may set (meter, clip, status, units).
bool isReadOnly(Setting s);
// Settings without a value: reset, identify.
bool isAction(Setting s);

}  // namespace quadrel::osc
