// How link buses are named on the surface: the link box labels ("--",
// "F1".."F8", "R1".."R8") and the Link Bus popup ("None", "Link Bus 1".."8",
// "R Link Bus 1".."8") with the command each item returns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "units/shell.h"

namespace quadrel::units {

inline constexpr int kNoBus = 0;
inline constexpr int kMaxBus = 16;
constexpr bool isAbsoluteBus(int bus) { return bus >= 1 && bus <= 8; }
constexpr bool isRelativeBus(int bus) { return bus >= 9 && bus <= 16; }

// "--" for 0 (and anything that is not a bus), "F1".."F8", "R1".."R8".
std::string linkLabel(int bus);

// The Link Bus popup's commands: kLinkMenuCommandBase + bus.
inline constexpr int kLinkMenuCommandBase = 34100;
// The popup's seventeen items, the current bus checked.
std::vector<MenuItem> linkMenuItems(int currentBus);
// The bus a popup command stands for; nullopt for anything else (0 = closed).
std::optional<int> busOfLinkCommand(int command);

}  // namespace quadrel::units
