// A unit's emulation name list as the plug-in sees it: "FLAT" first, then
// each distinct model name of the unit's catalogue in catalogue order. The
// position of a name in the list the plug-in was given is the value of the
// emulation parameter, both ways.
//
// A plug-in holds at most 1280 bytes of a unit's names, and a position
// travels as one 7-bit value. A catalogue longer than that is given cut:
// its leading names, then the models the unit's channels have that the cut
// left out, so that every channel's emulation can be named and every
// position sent indexes the names the plug-in holds (a position beyond them
// showed another emulation, or none, and loaded the wrong one back).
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
// Positions a value message carries: 0-127.
inline constexpr std::size_t kClientListNames = 128;
// A cut list keeps room at its end for this many models in use: one per
// channel of the unit.
inline constexpr std::size_t kInUseRoom = 4;

// The whole list (1 to 192 names). Names are compared exactly.
std::vector<std::string> emulationNameList(std::span<const link::ModelEntry> catalogue);

// The list a plug-in is given, which every position sent or taken indexes.
// - `full` itself when a plug-in holds it whole (text and positions);
// - otherwise a head and a tail. The head is the leading names of `full`
//   that leave room for kInUseRoom more names as long as its longest; it
//   depends on `full` alone, so its positions never move. The tail holds
//   the names of `inUse` (the models the unit's channels have) that the
//   head does not, in the order given. Names of `previous` (the list given
//   before) beyond its head that are still in `full` keep their places in
//   front of them, so that an instance made with that list goes on naming
//   them right; one gives its place to a model in use only when the tail
//   has no room left.
// Names of `inUse` that `full` does not hold are not listed.
std::vector<std::string> clientNameList(std::span<const std::string> full,
                                        std::span<const std::string> inUse,
                                        std::span<const std::string> previous = {});

// Where `name` stands in `names`, or nothing.
std::optional<int> positionOf(std::span<const std::string> names, std::string_view name);

}  // namespace quadrel::bridge
