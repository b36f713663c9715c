// A unit's emulation name list as the plug-in sees it: "FLAT" first, then
// each distinct model name of the unit's catalogue in catalogue order. The
// position of a name in it is the value of the emulation parameter.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/commands.h"

namespace quadrel::bridge {

inline constexpr std::string_view kFlatName = "FLAT";
// The catalogue entries the list is built from: up to 191, ending at the
// first model id 0.
inline constexpr std::size_t kMaxNamedEntries = 191;
// The client keeps a unit's list as one text of at most 1280 bytes: every
// name followed by one separator byte (a line feed, the last one a 0x00).
inline constexpr std::size_t kClientListText = 1280;

// The whole list (1 to 192 names). Names are compared exactly.
std::vector<std::string> emulationNameList(std::span<const link::ModelEntry> catalogue);

// The leading names of `names` that fit the client's list text; a name is
// never cut, so a longer list loses its last names whole.
std::span<const std::string> namesForClient(std::span<const std::string> names);

// Where `name` stands in `names`, or nothing.
std::optional<int> positionOf(std::span<const std::string> names, std::string_view name);

}  // namespace quadrel::bridge
