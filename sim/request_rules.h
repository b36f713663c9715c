// The exact length the unit demands of each request, by opcode. A request
// whose length differs is refused as truncated; an opcode the unit does not
// know is refused as an error.
#pragma once

#include <cstdint>
#include <span>

namespace quadrel::sim {

enum class LengthVerdict { Ok, WrongLength, UnknownOpcode, BadArgument };

// `frame` is the whole request (opcode, payload, checksum), at least 3 bytes.
LengthVerdict checkRequestLength(std::span<const std::uint8_t> frame);

}  // namespace quadrel::sim
