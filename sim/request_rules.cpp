/*
 * Checks a request frame's length against its opcode before the request is handled. It tells a
 * wrong length apart from a bad argument and from an opcode it does not know. Fixed-size requests
 * must match exactly, while variable ones take their size from a count byte in the frame.
 */
#include "sim/request_rules.h"

#include <cstddef>

#include "protocol/protocol.h"

namespace quadrel::sim {

using link::Opcode;

// The frame must hold at least the opcode byte, which is read unconditionally.
LengthVerdict checkRequestLength(std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    auto exactly = [n](std::size_t want) {
        return n == want ? LengthVerdict::Ok : LengthVerdict::WrongLength;
    };
    switch (static_cast<Opcode>(frame[0])) {
    case Opcode::Identify: return exactly(6);
    case Opcode::Reserve: return exactly(3);
    case Opcode::Release: return exactly(4);
    case Opcode::ProgramMode: return exactly(5);
    case Opcode::ReadFlash: return exactly(7);
    case Opcode::EraseSector: return exactly(9);
    case Opcode::WriteFlash: {
        // guards, address and length byte come before the data
        if (n < 10) return LengthVerdict::WrongLength;
        // A length byte of 0 stands for 256 data bytes. For example, a length byte of 16 requires
        // a 26-byte frame.
        const std::size_t data = frame[7] == 0 ? 256 : frame[7];
        return exactly(data + 10);
    }
    case Opcode::StatusPoll: return exactly(3);
    case Opcode::ReadVersion: return exactly(6);
    case Opcode::ReadParameters: return exactly(6);
    case Opcode::WriteParameters:
        if (n < 6) return LengthVerdict::WrongLength;
        // frame[1] counts the words, so 3 words need 4*3+6 = 18 bytes.
        return exactly(4 * std::size_t{frame[1]} + 6);
    case Opcode::ReadUnitInfo: return exactly(6);
    case Opcode::WriteUnitInfo: return exactly(18);
    case Opcode::SetIndicators:
        if (n < 6) return LengthVerdict::WrongLength;
        if (frame[1] == 0) return exactly(6);
        if (frame[1] == 4) return exactly(22);
        // Only indicator counts of 0 and 4 are accepted. Any other count is a bad argument rather
        // than a wrong length.
        return LengthVerdict::BadArgument;
    case Opcode::ReadModelList: return exactly(6);
    }
    // Opcode bytes that match no case fall out of the switch to here.
    return LengthVerdict::UnknownOpcode;
}

}  // namespace quadrel::sim
