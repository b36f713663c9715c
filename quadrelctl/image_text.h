// A readable account of a unit's parameter block, for people at a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quadrel::ctl {

using ParameterBlock = std::array<std::uint32_t, 64>;

// Text packed four characters to a word, first in the low byte, cut at the
// first zero byte.
std::string unpackText(const std::uint32_t* words, std::size_t wordCount);

// Several lines: the unit's clock, sample rate and text, then one block per
// channel (input, gain, harmonics, switches, model, name, link).
std::string describeParameters(const ParameterBlock& image);

}  // namespace quadrel::ctl
