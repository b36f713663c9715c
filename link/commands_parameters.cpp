// StatusPoll, ReadVersion, the parameter block and unit information, and the
// front-panel indicators.
#include <algorithm>

#include "link/commands.h"
#include "platform/byte_io.h"

namespace quadrel::link {

using platform::ByteReader;
using platform::ByteWriter;
namespace {

constexpr std::size_t kWordsOffset = 6;  // first word of a read reply
constexpr std::size_t kChecksumBytes = 2;

// The bytes of a reply between its header and its checksum.
std::span<const std::uint8_t> wordArea(const Reply& reply) {
    // A reply too short to have a word area gives an empty span.
    if (reply.length < kWordsOffset + kChecksumBytes) return {};
    return reply.view().subspan(kWordsOffset, reply.length - kWordsOffset - kChecksumBytes);
}

// ReadParameters and ReadUnitInfo with a count of 1 to 64: min(count, n) words.
Status readWords(UnitLink& link, Opcode op, std::size_t& count, std::span<std::uint32_t> buffer) {
    // Rejects counts above kParameterWords and buffers too small for the requested count.
    if (count > kParameterWords || buffer.size() < count) return Status::ParameterError;
    // Byte 2 of the request is the word count.
    const std::array<std::uint8_t, 3> payload = {0, 0, static_cast<std::uint8_t>(count)};
    Reply reply;
    if (Status s = link.transact(op, payload, 0, reply); s != Status::Ok)
        return s;
    if (reply.length < kWordsOffset + kChecksumBytes) return Status::WrongResponseLength;
    // The unit may return fewer words than asked for, given in reply byte 2. For a request of 64
    // and a reply byte of 45, 45 words are stored and `count` becomes 45.
    const std::size_t words = std::min<std::size_t>(count, reply.bytes[2]);
    const auto area = wordArea(reply);
    // Four bytes are needed per word.
    if (area.size() < 4 * words) return Status::WrongResponseLength;
    ByteReader r(area);
    for (std::size_t i = 0; i < words; ++i) buffer[i] = r.u32le();
    count = words;
    return Status::Ok;
}

// Bit i places wordCount words from firstWord on. The bits cover words 0 to 44 contiguously in bit
// order, so a mask with all 19 bits set places 45 words.
constexpr std::array<ChangeMaskBit, kChangeMaskBits> kChangeMask = {{
    {0, 1}, {1, 1}, {2, 3},                           // scope word, unit word, unit text
    {5, 1}, {6, 1}, {7, 1}, {8, 1},                   // channel words
    {9, 1},                                           // unit word
    {10, 4}, {14, 4}, {18, 4}, {22, 4},               // model slots
    {26, 4}, {30, 4}, {34, 4}, {38, 4},               // channel names and their words
    {42, 1}, {43, 1}, {44, 1},                        // indicator, unit and link words
}};

}  // namespace

ChangeMaskBit changeMaskBit(std::size_t bit) {
    // A bit beyond the table maps to a placement of no words.
    return bit < kChangeMask.size() ? kChangeMask[bit] : ChangeMaskBit{0, 0};
}

Status statusPoll(UnitLink& link, PollResult& result) {
    Reply reply;
    if (Status s = link.transact(Opcode::StatusPoll, {}, 0, reply); s != Status::Ok)
        return s;
    PollResult r;
    // Reply bytes 3 to 6 are the four channel meters and byte 7 is the flag byte. Flag bits 0 to 3
    // are the per-channel session-saver events, and bits 4, 5 and 6 are the three change and lock
    // flags.
    const unsigned flags = reply.bytes[7];
    auto bit = [](unsigned value, std::size_t n) {
        return static_cast<std::uint8_t>((value >> n) & 1u);
    };
    for (std::size_t c = 0; c < 4; ++c) {
        const unsigned meter = reply.bytes[3 + c];
        // The low 7 bits are the level and bit 7 is the clip: 0x85 gives level 5, clipped.
        r.level[c] = static_cast<std::uint8_t>(meter & 0x7Fu);
        r.clip[c] = bit(meter, 7);
        r.sessionSaver[c] = bit(flags, c);
    }
    r.parametersChanged = bit(flags, 4);
    r.clockNotLocked = bit(flags, 5);
    r.unitInfoChanged = bit(flags, 6);
    // `result` is written only once the whole poll has decoded.
    result = r;
    return Status::Ok;
}

Status readVersion(UnitLink& link, std::size_t& count, std::span<std::uint8_t> buffer) {
    const std::array<std::uint8_t, 3> payload = {0, 0, 0};
    Reply reply;
    if (Status s = link.transact(Opcode::ReadVersion, payload, 0, reply); s != Status::Ok)
        return s;
    // The check fixed the length at 28: bytes 2 to 25 are available.
    const std::size_t available = reply.length - 2 - kChecksumBytes;
    // Reply byte 2 counts 4-byte words, so a value of 6 allows at most 24 bytes. The result is
    // then capped by what the reply holds and by the buffer.
    std::size_t n = std::min<std::size_t>(count, 4u * reply.bytes[2]);
    n = std::min({n, available, buffer.size()});
    std::copy_n(reply.bytes.begin() + 2, n, buffer.begin());
    count = n;
    return Status::Ok;
}

Status readFirmwareVersion(UnitLink& link, FirmwareVersion& version) {
    std::array<std::uint8_t, 24> buffer{};
    std::size_t count = buffer.size();
    if (Status s = readVersion(link, count, buffer); s != Status::Ok) return s;
    // A short reply is an error here because the decoding below reads fixed offsets within the 24
    // bytes.
    if (count < buffer.size()) return Status::WrongResponseLength;
    // Reply bytes 6, 7 and 8: build, minor, major.
    version = FirmwareVersion{buffer[6], buffer[5], buffer[4]};
    return Status::Ok;
}

Status readParameters(UnitLink& link, std::size_t& count, std::span<std::uint32_t, 64> image,
                      std::uint32_t* mask) {
    // A count of 0 selects the changed-words form, and a count of 1 to 64 reads words from 0.
    if (count > kParameterWords) return Status::ParameterError;
    if (count > 0) {
        return readWords(link, Opcode::ReadParameters, count, image);
    }
    const std::array<std::uint8_t, 3> payload = {0, 0, 0};
    Reply reply;
    if (Status s = link.transact(Opcode::ReadParameters, payload, 0, reply); s != Status::Ok)
        return s;
    if (reply.length < kWordsOffset + kChecksumBytes) return Status::DeltaDataError;
    // The 24-bit change mask starts at reply byte 3, and only its low 19 bits place words.
    const std::uint32_t changed = ByteReader(reply.view(), 3).u24le();
    if (mask) *mask = changed;
    ByteReader words(wordArea(reply));
    std::size_t consumed = 0;
    // Words are consumed in bit order. Mask 0b101 stores one word at image[0] and three at
    // image[2..4], which is 4 words, so the reply must be 6 + 16 + 2 = 24 bytes.
    for (std::size_t bit = 0; bit < kChangeMaskBits; ++bit) {
        if (((changed >> bit) & 1u) == 0) continue;
        const ChangeMaskBit place = kChangeMask[bit];
        for (std::size_t i = 0; i < place.wordCount; ++i) {
            // When the data run out partway through, the words already stored stay in `image`.
            if (!words.has(4)) return Status::DeltaDataError;
            image[place.firstWord + i] = words.u32le();
            ++consumed;
        }
    }
    // The exact length check also rejects surplus words beyond what the mask places.
    if (reply.length != kWordsOffset + 4 * consumed + kChecksumBytes) return Status::DeltaDataError;
    count = consumed;
    return Status::Ok;
}

Status writeParameters(UnitLink& link, std::size_t count, std::span<const std::uint32_t> words,
                       std::size_t start) {
    // Requires count >= 1 and start + count <= 64: start 60 with count 5 is rejected.
    if (start >= kParameterWords || start + count > kParameterWords || count == 0 ||
        words.size() < count)
        return Status::ParameterError;
    std::array<std::uint8_t, 3 + 4 * kParameterWords> payload;
    ByteWriter w(payload);
    // The header is count, start and count again, followed by the words little-endian. Only the
    // written part of the full-size buffer is sent.
    w.u8(static_cast<std::uint8_t>(count));
    w.u8(static_cast<std::uint8_t>(start));
    w.u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) w.u32le(words[i]);
    Reply reply;
    return link.transact(Opcode::WriteParameters, w.written(), 0, reply);
}

Status readUnitInfo(UnitLink& link, std::size_t& count, std::span<std::uint32_t> buffer) {
    return readWords(link, Opcode::ReadUnitInfo, count, buffer);
}

Status writeUnitInfo(UnitLink& link, const std::array<std::uint32_t, 3>& nameWords) {
    std::array<std::uint8_t, 15> payload;
    // Three header bytes in the same count/start/count shape as writeParameters, then the three
    // name words: 3 + 12 = 15 bytes.
    ByteWriter w(payload);
    w.u8(3);
    w.u8(5);
    w.u8(3);
    for (std::uint32_t word : nameWords) w.u32le(word);
    Reply reply;
    return link.transact(Opcode::WriteUnitInfo, payload, 0, reply);
}

Status setIndicators(UnitLink& link, std::uint8_t mode, const IndicatorPattern* pattern) {
    // The pattern is sent only for mode 255 with a non-null pattern. Byte 0 is then its word count
    // of 4, giving 3 + 16 = 19 bytes; otherwise byte 0 is 0 and only the header goes.
    const bool withPattern = mode == kIndicatorsShowPattern && pattern != nullptr;
    std::array<std::uint8_t, 19> payload;
    ByteWriter w(payload);
    w.u8(withPattern ? 4 : 0);
    w.u8(mode);
    w.u8(0);
    if (withPattern)
        for (std::uint32_t word : *pattern) w.u32le(word);
    Reply reply;
    return link.transact(Opcode::SetIndicators, w.written(), 0, reply);
}

}  // namespace quadrel::link
