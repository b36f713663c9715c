// ProgramMode and the flash commands. Addresses are 24-bit, low byte first;
// a length byte of 0 stands for 256.
#include <algorithm>

#include "link/commands.h"
#include "platform/byte_io.h"

namespace quadrel::link {

using platform::ByteWriter;

Status programMode(UnitLink& link, bool enter, bool retry) {
    // Byte 0 is 1 to enter program mode or 0 to leave it, and byte 1 carries the retry flag.
    const std::array<std::uint8_t, 2> payload = {static_cast<std::uint8_t>(enter ? 1 : 0),
                                                 static_cast<std::uint8_t>(retry ? 1 : 0)};
    Reply reply;
    return link.transact(Opcode::ProgramMode, payload, 0, reply);
}

Status readFlash(UnitLink& link, std::span<std::uint8_t> buffer, std::uint32_t address,
                 std::size_t& length) {
    // An oversized length is reported as BufferTooLong before the zero-length and buffer-size
    // checks give ParameterError.
    if (length > kMaxFlashChunk) return Status::BufferTooLong;
    if (length == 0 || buffer.size() < length) return Status::ParameterError;
    std::array<std::uint8_t, 4> payload;
    ByteWriter w(payload);
    w.u24le(address);
    // A full 256-byte read is sent as length byte 0.
    w.u8(static_cast<std::uint8_t>(length & 0xFFu));
    Reply reply;
    const Status s = link.transact(Opcode::ReadFlash, payload, static_cast<int>(length + 4), reply);
    if (s != Status::Ok) return s;
    // The data are the reply without its first two and last two bytes, and `length` is updated to
    // what actually arrived.
    const auto data = reply.view().subspan(2, reply.length - 4);
    std::copy(data.begin(), data.end(), buffer.begin());
    length = data.size();
    return Status::Ok;
}

Status eraseSector(UnitLink& link, std::uint32_t address) {
    std::array<std::uint8_t, 6> payload;
    ByteWriter w(payload);
    // The erase guard bytes come before the address.
    w.bytes(kEraseGuard);
    w.u24le(address);
    Reply reply;
    return link.transact(Opcode::EraseSector, payload, 0, reply);
}

Status writeFlash(UnitLink& link, std::span<const std::uint8_t> data, std::uint32_t address) {
    // Empty data returns Ok without contacting the unit.
    if (data.empty()) return Status::Ok;
    if (data.size() > kMaxFlashChunk) return Status::BufferTooLong;
    // The buffer has room for the header and a full chunk, but only the w.written() bytes are
    // sent.
    std::array<std::uint8_t, 7 + kMaxFlashChunk> payload;
    ByteWriter w(payload);
    w.bytes(kWriteGuard);
    w.u24le(address);
    w.u8(static_cast<std::uint8_t>(data.size() & 0xFFu));
    w.bytes(data);
    Reply reply;
    return link.transact(Opcode::WriteFlash, w.written(), 0, reply);
}

}  // namespace quadrel::link
