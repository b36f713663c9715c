// Programming mode, flash commands and the model list of a simulated unit.
#include <algorithm>
#include <array>

#include "protocol/protocol.h"
#include "platform/byte_io.h"
#include "sim/model_list.h"
#include "sim/sim_unit.h"

namespace quadrel::sim {

using link::Opcode;
namespace us = link::reply_status;

namespace {
// The three guard bytes come first in the payload; a payload too short for them, or any differing
// byte, gives false, and the caller still reads the address after them so that every bad case ends
// in one refusal.
bool guardMatches(platform::ByteReader& r, const std::array<std::uint8_t, 3>& guard) {
    std::array<std::uint8_t, 3> got{};
    return r.bytes(got) && got == guard;
}
// One length byte covers 1 to 256 bytes, 0 standing for 256: 0x80 gives 128 and 0x00 gives 256.
std::size_t lengthOf(std::uint8_t lengthByte) { return lengthByte == 0 ? 256 : lengthByte; }
}  // namespace

Frame SimUnit::programMode(std::span<const std::uint8_t> payload, Ipv4Address sender) {
    const std::uint8_t opcode = link::byte(Opcode::ProgramMode);
    const std::uint8_t enter = payload[0];
    const std::uint8_t retry = payload[1];
    // Both bytes are flags; any value above 1 is refused before any state changes, and the retry
    // byte is only checked, never otherwise used.
    if (enter > 1 || retry > 1) return refuse(opcode, us::kRefused);
    if (enter == 1) {
        // Flash belongs to whoever holds the reservation, and only to them.
        if (reservedBy_ != sender) return refuse(opcode, us::kFlashDenied);
        // Entering does not re-derive the catalogue, so flash written while in programming mode
        // reaches the catalogue only when this sender leaves or the unit is power-cycled.
        programModeBy_ = sender;
    } else if (programModeBy_ == sender) {
        // Leaving programming mode restarts the DSP, which reads its emulation
        // directory afresh: a client that reconnects sees what it loaded.
        programModeBy_.reset();
        catalogue_ = deriveCatalogue(flash_);
    }
    return reply(opcode, {});
}

Frame SimUnit::readFlash(std::span<const std::uint8_t> payload, Ipv4Address sender) const {
    const std::uint8_t opcode = link::byte(Opcode::ReadFlash);
    platform::ByteReader r(payload);
    const std::uint32_t address = r.u24le();
    const std::size_t length = lengthOf(r.u8());
    // The range check covers the whole span from address to address plus length, so a read running
    // past the end of flash is refused whole, not cut short; a wrong sender and a bad range both
    // give kFlashDenied.
    if (!inProgramMode(sender) || !FlashMemory::inRange(address, length))
        return refuse(opcode, us::kFlashDenied);
    std::array<std::uint8_t, link::kMaxFlashChunk> data{};
    flash_.read(address, std::span(data).first(length));
    return reply(opcode, std::span(data).first(length));
}

Frame SimUnit::eraseSector(std::span<const std::uint8_t> payload, Ipv4Address sender) {
    const std::uint8_t opcode = link::byte(Opcode::EraseSector);
    platform::ByteReader r(payload);
    const bool guarded = guardMatches(r, link::kEraseGuard);
    const std::uint32_t address = r.u24le();
    // Only the address must lie inside flash; no sector alignment is required here.
    if (!inProgramMode(sender) || !guarded || address >= FlashMemory::kSize)
        return refuse(opcode, us::kFlashDenied);
    flash_.eraseSectorAt(address);
    return reply(opcode, {});
}

Frame SimUnit::writeFlash(std::span<const std::uint8_t> payload, Ipv4Address sender) {
    const std::uint8_t opcode = link::byte(Opcode::WriteFlash);
    platform::ByteReader r(payload);
    const bool guarded = guardMatches(r, link::kWriteGuard);
    const std::uint32_t address = r.u24le();
    const std::size_t length = lengthOf(r.u8());
    if (!inProgramMode(sender) || !guarded || !FlashMemory::inRange(address, length))
        return refuse(opcode, us::kFlashDenied);
    // The data to program starts right after the guard, the 24-bit address and the length byte, at
    // the reader's position.
    flash_.program(address, payload.subspan(r.position(), length));
    return reply(opcode, {});
}

Frame SimUnit::readModelList(std::span<const std::uint8_t> payload) const {
    const std::uint8_t opcode = link::byte(Opcode::ReadModelList);
    // Bytes 0 and 2 must be zero; byte 1 picks which page of the catalogue encodeModelPage builds.
    if (payload[0] != 0 || payload[2] != 0) return refuse(opcode, us::kRefused);
    const ModelPage page = encodeModelPage(catalogue_, payload[1]);
    std::array<std::uint8_t, 4 + link::kModelPageMax> out{};
    platform::ByteWriter w(out);
    // The first header byte is the page's data size in 4-byte words plus one, so 40 data bytes
    // give 11; the third is page.entries, and the other two stay zero.
    w.u8(static_cast<std::uint32_t>(page.data.size() / 4 + 1));
    w.u8(0);
    w.u8(static_cast<std::uint32_t>(page.entries));
    w.u8(0);
    w.bytes(page.data);
    return reply(opcode, w.written());
}

}  // namespace quadrel::sim
