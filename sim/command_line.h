// The quadrel-sim command line: units, seed, state folder, control socket,
// faults, or the client mode that sends one control command to a running
// simulator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipv4.h"
#include "sim/sim_server.h"

namespace quadrel::sim {

struct UnitOption {
    platform::Ipv4Address address;
    std::optional<std::string> name;
    std::optional<std::uint32_t> identifier;
};

struct CommandLine {
    SimOptions options;
    std::vector<UnitOption> units;
    std::vector<std::string> controlCommands;  // --fault and --firmware, as control lines
    std::optional<std::string> send;           // client mode
    bool help = false;
};

// Parses the arguments (without the program name); nullopt with `error` set
// when they are wrong.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

std::string helpText();

}  // namespace quadrel::sim
