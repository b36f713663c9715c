// Frames of the unit protocol. A request is the opcode, its payload and a
// 16-bit checksum; a reply is the acknowledge byte (opcode | 0x80), the unit
// status byte, its payload and the checksum. The checksum is the sum of
// (byte XOR 0xA3) over every byte before it, carries beyond 16 bits dropped,
// sent low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/status.h"

namespace quadrel::link {

std::uint16_t frameChecksum(std::span<const std::uint8_t> bytes);

// Writes opcode, payload and checksum into `out`; returns the frame length, or
// 0 when it does not fit.
std::size_t buildRequest(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                         std::span<std::uint8_t> out);
// Writes acknowledge, status, payload and checksum; returns the length or 0.
std::size_t buildReply(std::uint8_t opcode, std::uint8_t unitStatus,
                       std::span<const std::uint8_t> payload, std::span<std::uint8_t> out);

// Normal whole-frame reply length of an opcode; -1 means any length.
int expectedReplyLength(std::uint8_t opcode);

// The reply check, in its fixed order: acknowledge byte, checksum (the exact
// complement means the unit signalled a DSP time-out), unit status byte,
// length. `expectedOverride` replaces the table length when not 0. A non-zero
// unit status byte is stored in `lastUnitStatus`.
Status checkReply(int expectedOverride, std::span<const std::uint8_t> reply, std::uint8_t opcode,
                  std::uint8_t& lastUnitStatus);

}  // namespace quadrel::link
