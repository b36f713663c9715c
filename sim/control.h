// The control channel's command language: one command per line, one reply
// line per command, "ok ..." or "error: ...". It is what a user (or a test)
// uses to act on units the way the front panel, the studio around the unit
// or a faulty network would. The server calls it under its lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_unit.h"

namespace quadrel::sim {

// Runs one command line against the units (named by address or 1-based
// position) and returns the reply line, without a line end.
std::string executeControl(std::vector<std::unique_ptr<SimUnit>>& units, std::string_view line);

// The command summary, one command per line (shown by --help and `help`).
std::string_view controlCommandSummary();

}  // namespace quadrel::sim
