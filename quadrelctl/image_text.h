// A readable account of a unit's parameter block, for people at a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quadrel::ctl {

using ParameterBlock = std::array<std::uint32_t, 64>;

// Several lines: the unit's text, clock and sample rate, then one block per
// channel (name, input, gain, harmonics, switches, model, link).
std::string describeParameters(const ParameterBlock& words);

}  // namespace quadrel::ctl
