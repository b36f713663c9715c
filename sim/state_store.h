// Keeps units' state across restarts in a folder: per unit a sub-folder
// named after its address with parameters.bin (64 little-endian words),
// unitinfo.bin (14 words) and flash.bin (the whole 4 MB image). The small
// files are replaced atomically; the flash image is updated sector by
// sector. A missing or malformed file leaves that piece as a fresh unit has
// it and yields a warning.
#pragma once

#include <string>
#include <vector>

#include "sim/sim_unit.h"

namespace quadrel::sim {

class StateStore {
public:
    explicit StateStore(std::string folder) : folder_(std::move(folder)) {}

    // Loads what is stored for the unit and powers it up (the catalogue comes
    // from the loaded flash). Returns the warnings to show.
    std::vector<std::string> load(SimUnit& unit) const;

    // Writes changed pieces; returns the warnings for pieces that failed.
    std::vector<std::string> save(Ipv4Address address, const DirtyState& state) const;

    std::string unitFolder(Ipv4Address address) const;

private:
    std::string folder_;
};

}  // namespace quadrel::sim
