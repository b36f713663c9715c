/*
 * Builds and checks unit protocol frames. buildRequest and buildReply write the header bytes and
 * payload through a ByteWriter, and finish appends the checksum of what was written, giving 0
 * whenever the writer ran out of room. checkReply works the other way: it matches a received reply
 * against the acknowledge byte, the checksum, the unit status and the length the opcode table
 * expects.
 */
#include "protocol/frame.h"

#include "protocol/protocol.h"
#include "platform/byte_io.h"

namespace quadrel::link {

using platform::ByteReader;
using platform::ByteWriter;

std::uint16_t frameChecksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    // Each byte is XORed with 0xA3 before adding, and the sum wraps at 16 bits: bytes 0x01, 0x02
    // give 0xA2 + 0xA1 = 0x143.
    for (std::uint8_t b : bytes) sum = static_cast<std::uint16_t>(sum + (b ^ 0xA3u));
    return sum;
}

namespace {
std::size_t finish(ByteWriter& w) {
    // A writer that already overflowed gives 0 at once, so no checksum is taken over a partial
    // frame. A body that fits without room for the two checksum bytes is caught by the second
    // test.
    if (w.failed()) return 0;
    std::uint16_t sum = frameChecksum(w.written());
    w.u16le(sum);
    return w.failed() ? 0 : w.position();
}
}  // namespace

std::size_t buildRequest(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                         std::span<std::uint8_t> out) {
    ByteWriter w(out);
    w.u8(opcode);
    w.bytes(payload);
    return finish(w);
}

std::size_t buildReply(std::uint8_t opcode, std::uint8_t unitStatus,
                       std::span<const std::uint8_t> payload, std::span<std::uint8_t> out) {
    ByteWriter w(out);
    w.u8(acknowledge(opcode));
    w.u8(unitStatus);
    w.bytes(payload);
    return finish(w);
}

int expectedReplyLength(std::uint8_t opcode) {
    const OpcodeFacts* facts = opcodeFacts(opcode);
    return facts != nullptr ? facts->replyLength : -1;
}

Status checkReply(int expectedOverride, std::span<const std::uint8_t> reply, std::uint8_t opcode,
                  std::uint8_t& lastUnitStatus) {
    // An override of 0 falls back to the opcode table; an opcode with no row gives -1, and then
    // length is not checked.
    const int expected = expectedOverride != 0 ? expectedOverride : expectedReplyLength(opcode);
    // An empty reply skips this test and every later one except length, so it passes only when no
    // length is expected.
    if (!reply.empty() && reply[0] != acknowledge(opcode)) return Status::WrongResponse;
    // Only replies longer than two bytes have their last two bytes read as a checksum; a 1- or
    // 2-byte reply is never checksum-checked.
    if (reply.size() > 2) {
        const std::size_t body = reply.size() - 2;
        const std::uint16_t sum = frameChecksum(reply.first(body));
        const std::uint16_t got = ByteReader(reply, body).u16le();
        if (got != sum) {
            // A received sum equal to the bitwise complement of the computed one is read as the
            // unit's DSP time-out signal, not as damage.
            return got == static_cast<std::uint16_t>(~sum) ? Status::ChecksumSignalledDspTimeout
                                                           : Status::ResponseChecksum;
        }
    }
    // The status byte is tested after the checksum, so a refused reply with a bad checksum reports
    // the checksum. Status 1 and any other unlisted value map to TargetError.
    if (reply.size() > 1 && reply[1] != 0) {
        lastUnitStatus = reply[1];
        switch (reply[1]) {
        case reply_status::kCommandChecksum: return Status::TargetCommandChecksum;
        case reply_status::kCommandTooShort: return Status::TargetCommandTooShort;
        case reply_status::kReserved: return Status::TargetReserved;
        case reply_status::kDspTimeout: return Status::TargetDspTimeout;
        case reply_status::kFlashDenied: return Status::TargetFlashDenied;
        default: return Status::TargetError;
        }
    }
    if (expected != -1 && static_cast<std::size_t>(expected) != reply.size())
        return Status::WrongResponseLength;
    return Status::Ok;
}

}  // namespace quadrel::link
