// Status poll, parameter block, unit information and indicators of a
// simulated unit.
#include <array>

#include "protocol/protocol.h"
#include "platform/byte_io.h"
#include "sim/sim_unit.h"

namespace quadrel::sim {

using link::Opcode;
namespace us = link::reply_status;

namespace {
// Bits of the status poll's flags byte; its low four bits carry the session-saver events, one per
// channel.
constexpr std::uint8_t kParametersChangedFlag = 1u << 4;
constexpr std::uint8_t kClockUnlockedFlag = 1u << 5;
constexpr std::uint8_t kUnitInfoChangedFlag = 1u << 6;
// Set on a channel's level byte when that channel clipped since the last poll.
constexpr std::uint8_t kClipFlag = 0x80;
}  // namespace

// Reply layout: byte 0 zero, bytes 1-4 the four channel levels, byte 5 the flags, bytes 6-7 zero.
Frame SimUnit::statusPoll(std::uint64_t nowMicros) {
    std::array<std::uint8_t, 8> out{};
    std::array<int, 4> levels{};
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t cw = parameters_[word::channel(static_cast<std::size_t>(c))];
        // The level comes from the signal model at the gain the channel's word sets; a level at
        // kMaxLevel calls clip(), which latches it before the bytes are built, so a clip found now
        // is reported in this same reply.
        levels[static_cast<std::size_t>(c)] = signal_.level(c, nowMicros, activeGainDb(cw));
        if (levels[static_cast<std::size_t>(c)] >= SignalModel::kMaxLevel) clip(c);
    }
    for (std::size_t c = 0; c < 4; ++c) {
        const bool clipped = (clipLatched_ & (1u << c)) != 0;
        out[1 + c] = static_cast<std::uint8_t>(levels[c] | (clipped ? kClipFlag : 0));
    }
    // Only the low four saver bits are kept, leaving bits 4-7 for the flags below.
    std::uint8_t flags = static_cast<std::uint8_t>(saverEvents_ & 0x0F);
    // The change mask and the unit-information flag are reported but not cleared here; they stay
    // set until the changed words or the unit information are read.
    if (changeMask_ != 0) flags |= kParametersChangedFlag;
    // Clock unlocked is raised only when the clock word selects the external clock and none is
    // present.
    if ((parameters_[word::kClockWord] & kExternalClockBit) != 0 && !externalClockPresent_)
        flags |= kClockUnlockedFlag;
    if (unitInfoChanged_) flags |= kUnitInfoChangedFlag;
    out[5] = flags;
    // Latched events are reported once.
    clipLatched_ = 0;
    saverEvents_ = 0;
    return reply(link::byte(Opcode::StatusPoll), out);
}

Frame SimUnit::readParameters(std::span<const std::uint8_t> payload) {
    const std::uint8_t opcode = link::byte(Opcode::ReadParameters);
    // Count 1 or more reads that many words starting at word 0; count 0 asks for the changed words
    // instead.
    const std::uint8_t count = payload[2];
    if (payload[0] != 0 || payload[1] != 0 || count > kParameterWordCount)
        return refuse(opcode, us::kRefused);
    std::array<std::uint8_t, 4 + 4 * kParameterWordCount> out{};
    platform::ByteWriter w(out);
    if (count > 0) {
        // Header: the count byte, then 24 zero bits where the changed-words form puts its mask.
        w.u8(count);
        w.u24le(0);
        for (std::size_t i = 0; i < count; ++i) w.u32le(parameters_[i]);
        return reply(opcode, w.written());
    }
    // Count 0: the words changed on the unit since the last such read, in
    // mask-bit order; reading them clears the mask.
    std::size_t words = 0;
    // A first pass only sizes the reply, because the count byte goes before the words: if two set
    // bits cover 4 and 2 words, the count byte is 6.
    for (int bit = 0; bit < kChangeMaskBits; ++bit)
        if ((changeMask_ >> bit) & 1u) words += wordsOfChangeBit(bit).count;
    w.u8(static_cast<std::uint32_t>(words));
    w.u24le(changeMask_);
    for (int bit = 0; bit < kChangeMaskBits; ++bit) {
        if (((changeMask_ >> bit) & 1u) == 0) continue;
        const WordRange r = wordsOfChangeBit(bit);
        for (std::size_t i = 0; i < r.count; ++i) w.u32le(parameters_[r.first + i]);
    }
    // Clearing the mask here is what makes each front-panel change reported once.
    changeMask_ = 0;
    return reply(opcode, w.written());
}

Frame SimUnit::writeParameters(std::span<const std::uint8_t> payload) {
    const std::uint8_t opcode = link::byte(Opcode::WriteParameters);
    platform::ByteReader r(payload);
    const std::size_t count = r.u8();
    const std::size_t start = r.u8();
    const std::size_t again = r.u8();
    // The header is count, start and count again; the repeated count must match, start must lie
    // inside the block even when count is 0, and start plus count may equal kParameterWordCount
    // but not exceed it.
    if (again != count || start >= kParameterWordCount || start + count > kParameterWordCount)
        return refuse(opcode, us::kRefused);
    for (std::size_t i = 0; i < count; ++i) parameters_[start + i] = r.u32le();
    // Client writes leave changeMask_ alone, so they are not reported back as changes; they only
    // mark the block for the next write-back.
    if (count > 0) parametersDirty_ = true;
    std::array<std::uint8_t, 4> out{};
    // The reply echoes the number of words written as a 32-bit little-endian value.
    platform::storeLe32(out, 0, static_cast<std::uint32_t>(count));
    return reply(opcode, out);
}

Frame SimUnit::readUnitInfo(std::span<const std::uint8_t> payload) {
    const std::uint8_t opcode = link::byte(Opcode::ReadUnitInfo);
    const std::uint8_t count = payload[2];
    // The count is checked against the parameter block's size; a count above kUnitInfoWordCount
    // but within that size is cut down to kUnitInfoWordCount words.
    if (payload[0] != 0 || payload[1] != 0 || count > kParameterWordCount)
        return refuse(opcode, us::kRefused);
    const std::size_t n = std::min<std::size_t>(count, kUnitInfoWordCount);
    std::array<std::uint8_t, 4 + 4 * kUnitInfoWordCount> out{};
    platform::ByteWriter w(out);
    w.u8(static_cast<std::uint32_t>(n));
    w.u24le(0);
    for (std::size_t i = 0; i < n; ++i) w.u32le(unitInfo_[i]);
    // Any such read, even of zero words, clears the flag that the status poll reports.
    unitInfoChanged_ = false;
    return reply(opcode, w.written());
}

Frame SimUnit::writeUnitInfo(std::span<const std::uint8_t> payload) {
    const std::uint8_t opcode = link::byte(Opcode::WriteUnitInfo);
    platform::ByteReader r(payload);
    // The header must be exactly count 3, start 5, count 3, so only words 5-7 can be written.
    if (r.u8() != 3 || r.u8() != 5 || r.u8() != 3) return refuse(opcode, us::kRefused);
    for (std::size_t i = 0; i < 3; ++i) unitInfo_[5 + i] = r.u32le();
    // Word 8 is zeroed on every such write; unitInfoChanged_ is left as it was, so the poll does
    // not report the client's own write.
    unitInfo_[8] = 0;
    unitInfoDirty_ = true;
    std::array<std::uint8_t, 4> out{};
    platform::storeLe32(out, 0, 3);
    return reply(opcode, out);
}

Frame SimUnit::setIndicators(std::span<const std::uint8_t> payload) {
    const std::uint8_t opcode = link::byte(Opcode::SetIndicators);
    platform::ByteReader r(payload);
    const std::uint8_t words = r.u8();
    const std::uint8_t mode = r.u8();
    const std::uint8_t zero = r.u8();
    // The third header byte must be zero, the mode 0 or 255, and mode 255 must carry exactly four
    // pattern words.
    if (zero != 0 || (mode != 0 && mode != 255) || (mode == 255 && words != 4))
        return refuse(opcode, us::kRefused);
    indicators_.mode = mode;
    // The pattern is cleared first, so a mode 0 request with no words leaves it all zero.
    indicators_.pattern = {};
    for (std::size_t i = 0; i < words; ++i) indicators_.pattern[i] = r.u32le();
    ++indicators_.count;
    std::array<std::uint8_t, 4> out{};
    return reply(opcode, out);
}

}  // namespace quadrel::sim
