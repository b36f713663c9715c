// Identify, Reserve and Release.
#include "link/commands.h"
#include "protocol/packed_text.h"
#include "platform/byte_io.h"

namespace quadrel::link {

using platform::ByteReader;
using platform::loadLe32;

// The three name words are unpacked into 12 characters.
std::string IdentityRecord::name() const { return unpackText(nameWords, 12); }

Status identify(UnitLink& link, std::span<IdentityRecord> records, std::size_t* count) {
    std::size_t wanted = count ? *count : 1;
    // A count larger than the span is silently limited to the span's size.
    if (wanted > records.size()) wanted = records.size();
    // The count is zeroed first so that a failed send reports no replies.
    if (count) *count = 0;
    if (Status s = link.sendRequest(byte(Opcode::Identify), kIdentifyChallenge,
                                    extraMicros(Opcode::Identify));
        s != Status::Ok)
        return s;
    // The expected answer is computed once from the fixed challenge, and every reply must carry
    // it.
    const std::uint8_t answer =
        identifyAnswer(kIdentifyChallenge[0], kIdentifyChallenge[1], kIdentifyChallenge[2]);
    // `good` advances only on an accepted reply. The loop therefore ends with `wanted` records or
    // returns the first failure, such as the receive time-out that discovery treats as the normal
    // end.
    for (std::size_t good = 0; good < wanted;) {
        Reply reply;
        platform::SocketAddress sender;
        if (Status s = link.receiveReply(byte(Opcode::Identify), 0, reply, &sender); s != Status::Ok)
            return s;
        // The fields start at reply offset 2 and take 3 + 4 + 4 + 12 = 23 bytes, so the answer
        // byte is read at offset 25.
        ByteReader r(reply.view(), 2);
        IdentityRecord record;
        record.value24 = r.u24le();
        record.identifier = r.u32le();
        record.value32 = r.u32le();
        for (auto& word : record.nameWords) word = r.u32le();
        if (r.u8() != answer) return Status::WrongAcknowledgeCode;
        // The address comes from the datagram's source, not from the reply payload.
        record.sender = sender.address;
        records[good++] = record;
        if (count) *count = good;
    }
    return Status::Ok;
}

namespace {
Status reserveOrRelease(UnitLink& link, Opcode op, std::span<const std::uint8_t> payload,
                        std::uint32_t* value) {
    Reply reply;
    Status s = link.transact(op, payload, 0, reply);
    // The 32-bit little-endian value at offset 2 is stored only on Ok and when the caller asked
    // for it.
    if (s == Status::Ok && value) *value = loadLe32(reply.view(), 2);
    return s;
}
}  // namespace

Status reserve(UnitLink& link, std::uint32_t* value) {
    return reserveOrRelease(link, Opcode::Reserve, {}, value);
}

Status release(UnitLink& link, std::uint32_t* value) {
    // Release sends one zero byte, while Reserve sends an empty payload.
    const std::array<std::uint8_t, 1> payload = {0};
    return reserveOrRelease(link, Opcode::Release, payload, value);
}

}  // namespace quadrel::link
