// Fuzzes what a unit may send back: arbitrary datagrams arrive as the replies
// to one command of the client, through the whole transaction (the fake
// datagram world of the link tests, no socket), the reply check and the
// command's decoder. Nothing may crash, and every decoder keeps its promises:
// data come out only with Ok and only from bytes the reply holds, a refusal
// leaves the caller's outputs as they were, the link time-out stays in range.
//
// Input: command selector, argument, flags, then the datagrams, each a length
// byte and that many bytes (length 0: the rest of the input). Flag bit 0 puts
// the right checksum into every datagram so the decoders are reached; bits 1-7
// delay every reply by that many 40 ms steps (late replies time out).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <span>
#include <vector>

#include "link/commands.h"
#include "link/discovery.h"
#include "protocol/frame.h"
#include "protocol/packed_text.h"
#include "protocol/protocol.h"
#include "link/unit_link.h"
#include "platform/byte_io.h"
#include "tests/support/fake_network.h"

namespace {

using namespace quadrel;
using namespace quadrel::link;
using Bytes = std::vector<std::uint8_t>;

// A failed promise aborts the process, which the fuzzing engine reports as a crash along with the
// input that caused it.
void check(bool condition) {
    if (!condition) std::abort();
}

// The address that every single-link command opens; identifyOnce expects the decoded sender to
// equal it, because those replies are not given another source.
constexpr Ipv4Address kUnit = Ipv4Address::fromOctets(10, 77, 0, 11);
// Sentinels that are pre-filled into output buffers and words, so a check can tell exactly which
// parts a decoder wrote and which it left as they were.
constexpr std::uint8_t kFill = 0x5A;
constexpr std::uint32_t kFillWord = 0xA5A5A5A5;

// Maps a unit's nonzero status byte (reply[1]) to the Status the client must report: 4 to 8 each
// have their own value, and any other byte, e.g. 9 or 200, gives TargetError.
Status mappedUnitStatus(std::uint8_t b) {
    switch (b) {
    case 4: return Status::TargetCommandChecksum;
    case 5: return Status::TargetCommandTooShort;
    case 6: return Status::TargetReserved;
    case 7: return Status::TargetDspTimeout;
    case 8: return Status::TargetFlashDenied;
    default: return Status::TargetError;
    }
}

// The reply check on its own, against what it must decide for these bytes.
void checkReplyAgrees(std::span<const std::uint8_t> reply, std::uint8_t opcode, int overrideLength) {
    // Seeded with 0xEE so the checks can see whether checkReply wrote its unit-status output; the
    // expected decision order is acknowledge byte, then checksum, then status byte, then length.
    std::uint8_t last = 0xEE;
    const Status s = checkReply(overrideLength, reply, opcode, last);
    // A nonzero override replaces the opcode's usual length, and -1 from expectedReplyLength means
    // any length passes (see the length check below).
    const int expected = overrideLength != 0 ? overrideLength : expectedReplyLength(opcode);
    // An empty reply skips this check and the checksum and status checks, and falls through to the
    // length check; it passes only when the expected length is -1 or 0.
    if (!reply.empty() && reply[0] != acknowledge(opcode)) {
        check(s == Status::WrongResponse && last == 0xEE);
        return;
    }
    // The checksum is checked only when there is a body plus two trailing bytes; it is a
    // little-endian u16 over everything before it, e.g. bytes 2-3 of a 4-byte reply over bytes
    // 0-1.
    if (reply.size() > 2) {
        const std::size_t body = reply.size() - 2;
        const std::uint16_t sum = frameChecksum(reply.first(body));
        const std::uint16_t got = platform::ByteReader(reply, body).u16le();
        if (got != sum) {
            check(last == 0xEE);
            // The bitwise complement of the right checksum is its own signal,
            // ChecksumSignalledDspTimeout; any other mismatch is ResponseChecksum, and neither
            // writes the unit-status output.
            check(s == (got == static_cast<std::uint16_t>(~sum) ? Status::ChecksumSignalledDspTimeout
                                                                 : Status::ResponseChecksum));
            return;
        }
    }
    // A nonzero second byte is the unit's refusal and is checked only after the checksum; the raw
    // byte goes into last, e.g. 7 gives TargetDspTimeout with last == 7.
    if (reply.size() > 1 && reply[1] != 0) {
        check(s == mappedUnitStatus(reply[1]) && last == reply[1]);
        return;
    }
    check(last == 0xEE);
    // Length is decided last, so a frame of the wrong size with a good checksum and a zero status
    // is WrongResponseLength, not Ok.
    const bool lengthOk = expected == -1 || static_cast<std::size_t>(expected) == reply.size();
    check(s == (lengthOk ? Status::Ok : Status::WrongResponseLength));
}

// One fake clock and network under a real UDP transport: the responder pops queued datagrams as
// answers, so a request made after the queue runs dry goes unanswered and times out, unless cycle
// is set.
struct World {
    test::FakeClock clock;
    test::FakeNetwork net{clock};
    UdpTransport transport{net, clock};
    std::deque<Bytes> queue;
    // Added to every response on the fake clock, in steps of 40'000 taken from the input flags.
    std::uint64_t delay = 0;
    std::size_t firstBurst = 1;  // datagrams answering the first request
    bool fromUnits = false;      // the first burst comes from units 10.77.1.1 on
    bool cycle = false;          // answer every request, starting over when used up
    Bytes firstReply;            // what answers the first request, as the client reads it
    std::size_t sends = 0;

    explicit World(std::vector<Bytes> datagrams) {
        (void)transport.startNetwork();
        queue.assign(datagrams.begin(), datagrams.end());
        // firstReply is captured before the responder pops anything, and is cut to kMaxFrame bytes
        // so that it matches what the client receives for the first request.
        if (!queue.empty())
            firstReply.assign(queue.front().begin(),
                              queue.front().begin() +
                                  static_cast<long>(std::min(queue.front().size(), kMaxFrame)));
        // Runs once per datagram the client sends: the first request gets firstBurst responses,
        // and each later request gets at most one.
        net.responder = [this](const test::SentDatagram&) {
            std::vector<test::FakeNetwork::Response> out;
            // The post-increment makes first true only on the very first call.
            const bool first = sends++ == 0;
            const std::size_t n = first ? firstBurst : 1;
            for (std::size_t i = 0; i < n && !queue.empty(); ++i) {
                test::FakeNetwork::Response r;
                r.delay = delay;
                r.bytes = queue.front();
                if (first && fromUnits) r.from = {Ipv4Address::fromOctets(10, 77, 1, static_cast<std::uint8_t>(i + 1)), kUnitPort};
                queue.pop_front();
                // With cycle set, each datagram used goes back to the end of the queue, so the
                // many requests of a catalogue read keep getting answers in rotating order.
                if (cycle) queue.push_back(r.bytes);
                out.push_back(std::move(r));
            }
            return out;
        };
    }
};

// Whatever the replies and their delays were, the link's time-out must stay within its bounds.
void checkTimeout(const UnitLink& link) {
    check(link.linkTimeout() >= kMinLinkTimeout && link.linkTimeout() <= kMaxLinkTimeout);
}

// After any single-transaction command: Ok only for a reply the check passes,
// and a unit's refusal is remembered.
void checkTransaction(const UnitLink& link, const World& w, std::uint8_t opcode, int overrideLength,
                      Status s) {
    checkTimeout(link);
    // Ok is cross-checked by running checkReply again on firstReply, the answer to the first
    // request, with the same opcode and override.
    if (s == Status::Ok) {
        std::uint8_t last = 0;
        check(checkReply(overrideLength, w.firstReply, opcode, last) == Status::Ok);
    }
    // These six statuses are exactly the values mappedUnitStatus can return, so each counts as the
    // unit refusing.
    const bool unitSaidNo = s == Status::TargetError || s == Status::TargetReserved ||
                            s == Status::TargetCommandChecksum || s == Status::TargetCommandTooShort ||
                            s == Status::TargetDspTimeout || s == Status::TargetFlashDenied;
    if (unitSaidNo) {
        // A refusal must come from firstReply's own status byte, and lastUnitStatus must keep that
        // raw byte.
        check(w.firstReply.size() > 1 && w.firstReply[1] != 0);
        check(link.lastUnitStatus() == w.firstReply[1] && mappedUnitStatus(w.firstReply[1]) == s);
    }
}

void identifyOnce(World& w) {
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    // Both records are seeded: a single-link identify may fill only records[0], and records[1]
    // must stay untouched in every case.
    std::array<IdentityRecord, 2> records;
    for (auto& r : records) r.identifier = kFillWord;
    const Status s = identify(link, records);
    checkTransaction(link, w, byte(Opcode::Identify), 0, s);
    check(records[1].identifier == kFillWord);
    if (s != Status::Ok) {
        check(records[0].identifier == kFillWord);
        return;
    }
    const Bytes& r = w.firstReply;
    // An accepted Identify reply must be exactly 28 bytes with 0xCC at index 25; the identifier is
    // the little-endian word at offset 5, and nameWords[2] is the word at offset 21.
    check(r.size() == 28 && r[25] == 0xCC);
    check(records[0].identifier == platform::loadLe32(r, 5));
    check(records[0].nameWords[2] == platform::loadLe32(r, 21));
    check(records[0].sender == kUnit);
    check(records[0].name().size() <= 12);
}

void discover(World& w, std::uint8_t arg) {
    // The modulo keeps the burst between 0 and kMaxDiscoveryReplies replies to the broadcast;
    // offered then caps it by what the queue actually holds.
    w.firstBurst = arg % (kMaxDiscoveryReplies + 1);
    w.fromUnits = true;
    const std::size_t offered = std::min(w.firstBurst, w.queue.size());
    // Starts with one entry, so a failed discovery has to clear the vector, not just leave it.
    std::vector<FoundUnit> found(1);
    const Status s = discoverUnits(w.transport, found);
    if (s != Status::Ok) {
        check(found.empty());
        return;
    }
    check(found.size() <= offered);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const FoundUnit& u = found[i];
        // found[i] must come from reply i+1, so the units found are the leading replies in the
        // order they arrived.
        check(u.address == Ipv4Address::fromOctets(10, 77, 1, static_cast<std::uint8_t>(i + 1)));
        // The name holds at most 12 characters and must equal the 12-character unpacking of
        // nameWords.
        check(u.name.size() <= 12 && u.name == unpackText(u.nameWords, 12));
        check(u.status == UnitStatus::Available || u.status == UnitStatus::Reserved ||
              u.status == UnitStatus::NotResponding);
    }
}

void reserveOrRelease(World& w, std::uint8_t arg) {
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    std::uint32_t value = kFillWord;
    // Bit 0 of arg chooses the command: even reserves, odd releases; both must write the reply's
    // little-endian word at offset 2 only on Ok.
    const bool isReserve = (arg & 1) == 0;
    const Status s = isReserve ? reserve(link, &value) : release(link, &value);
    checkTransaction(link, w, isReserve ? byte(Opcode::Reserve) : byte(Opcode::Release), 0, s);
    if (s == Status::Ok)
        check(value == platform::loadLe32(w.firstReply, 2));
    else
        check(value == kFillWord);
}

// Commands whose reply carries nothing the client uses.
void plainCommand(World& w, std::uint8_t arg) {
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    // Fixed arguments, because only the status and the transaction checks are examined for these
    // commands.
    const std::array<std::uint32_t, 4> words = {1, 2, 3, 4};
    const std::array<std::uint8_t, 16> data{};
    Status s = Status::Ok;
    Opcode op = Opcode::ProgramMode;
    // arg % 6 picks the command; case 0 also uses bits 3 and 4 as its two flags, and case 5 uses
    // bits 0-1 to choose the indicator pattern.
    switch (arg % 6) {
    case 0: s = programMode(link, (arg & 8) != 0, (arg & 16) != 0); break;
    case 1: op = Opcode::EraseSector; s = eraseSector(link, 0x40000); break;
    case 2: op = Opcode::WriteFlash; s = writeFlash(link, data, 0x40000); break;
    case 3: op = Opcode::WriteParameters; s = writeParameters(link, 4, words, 10); break;
    case 4: op = Opcode::WriteUnitInfo; s = writeUnitInfo(link, {words[0], words[1], words[2]}); break;
    default: {
        op = Opcode::SetIndicators;
        const IndicatorPattern pattern = identifyPattern(arg & 3);
        s = setIndicators(link, kIndicatorsShowPattern, &pattern);
        break;
    }
    }
    checkTransaction(link, w, byte(op), 0, s);
}

void flashRead(World& w, std::uint8_t arg) {
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    // wanted runs from 1 to 256; the 300-byte buffer always leaves a tail past it to check for
    // writes.
    const std::size_t wanted = std::size_t{arg} + 1;
    std::array<std::uint8_t, 300> buffer;
    buffer.fill(kFill);
    std::size_t length = wanted;
    const Status s = readFlash(link, buffer, 0x40000, length);
    // The reply must hold wanted data bytes plus 4 more: acknowledge, status and two checksum
    // bytes. E.g. arg 9 gives wanted 10 and a 14-byte reply, with the data starting at offset 2.
    checkTransaction(link, w, byte(Opcode::ReadFlash), static_cast<int>(wanted + 4), s);
    // kept is how many leading buffer bytes may differ from kFill; on failure none may.
    const std::size_t kept = s == Status::Ok ? wanted : 0;
    if (s == Status::Ok) {
        check(length == wanted && w.firstReply.size() == wanted + 4);
        check(std::equal(buffer.begin(), buffer.begin() + static_cast<long>(wanted),
                         w.firstReply.begin() + 2));
    } else {
        // length is both input and output, and must come back unchanged on Ok and on failure.
        check(length == wanted);
    }
    check(std::all_of(buffer.begin() + static_cast<long>(kept), buffer.end(),
                      [](std::uint8_t b) { return b == kFill; }));
}

void poll(World& w) {
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    PollResult result;
    // Sentinels on level and unitInfoChanged show whether a failed poll wrote anything.
    result.level.fill(0xEE);
    result.unitInfoChanged = 0xEE;
    const Status s = statusPoll(link, result);
    checkTransaction(link, w, byte(Opcode::StatusPoll), 0, s);
    if (s != Status::Ok) {
        check(result.level[0] == 0xEE && result.unitInfoChanged == 0xEE);
        return;
    }
    const Bytes& r = w.firstReply;
    // Byte 3+c carries channel c: the low 7 bits are the level and the top bit is clip, so 0x85
    // gives level 5 with clip set. Byte 7 bits 0-3 carry each channel's session-saver flag.
    for (std::size_t c = 0; c < 4; ++c) {
        check(result.level[c] <= 127 && result.level[c] == (r[3 + c] & 0x7F));
        check(result.clip[c] == (r[3 + c] >> 7));
        check(result.sessionSaver[c] == ((r[7] >> c) & 1));
    }
    check(result.parametersChanged == ((r[7] >> 4) & 1));
    check(result.clockNotLocked == ((r[7] >> 5) & 1));
    check(result.unitInfoChanged == ((r[7] >> 6) & 1));
}

void version(World& w, std::uint8_t arg) {
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    // Bit 7 of arg takes the firmware-version path, which gets only the time-out check; its
    // accepted reply is 28 bytes, with build, minor and major at bytes 6, 7 and 8.
    if (arg & 0x80) {
        FirmwareVersion v{0xEE, 0xEE, 0xEE};
        const Status s = readFirmwareVersion(link, v);
        checkTimeout(link);
        if (s == Status::Ok) {
            const Bytes& r = w.firstReply;
            check(r.size() == 28 && 4u * r[2] >= 24);
            check(v.build == r[6] && v.minor == r[7] && v.major == r[8]);
        } else {
            check(v.major == 0xEE && v.minor == 0xEE && v.build == 0xEE);
        }
        return;
    }
    // wanted runs from 0 to 39, so it can exceed both the 24-byte cap and the 32-byte buffer.
    const std::size_t wanted = arg % 40;
    std::array<std::uint8_t, 32> buffer;
    buffer.fill(kFill);
    std::size_t count = wanted;
    const Status s = readVersion(link, count, buffer);
    checkTransaction(link, w, byte(Opcode::ReadVersion), 0, s);
    std::size_t kept = 0;
    if (s == Status::Ok) {
        const Bytes& r = w.firstReply;
        // The bytes kept are the fewest of wanted, 4 per word counted in r[2], and 24, copied from
        // offset 2 of the reply on. E.g. wanted 30 with r[2] = 5 keeps 20.
        kept = std::min({wanted, std::size_t{4} * r[2], std::size_t{24}});
        check(count == kept);
        check(std::equal(buffer.begin(), buffer.begin() + static_cast<long>(kept), r.begin() + 2));
    } else {
        check(count == wanted);
    }
    check(std::all_of(buffer.begin() + static_cast<long>(kept), buffer.end(),
                      [](std::uint8_t b) { return b == kFill; }));
}

// Where each changed-words bit puts its words: inside words 0-44, no overlap.
void checkChangeMaskTable() {
    // used marks each parameter word a bit claims, so two bits claiming the same word abort.
    std::array<bool, kParameterWords> used{};
    for (std::size_t bit = 0; bit < kChangeMaskBits; ++bit) {
        const ChangeMaskBit b = changeMaskBit(bit);
        check(b.wordCount >= 1 && b.firstWord + b.wordCount <= 45);
        for (std::size_t i = 0; i < b.wordCount; ++i) {
            check(!used[b.firstWord + i]);
            used[b.firstWord + i] = true;
        }
    }
    // One past the last bit, the table must answer with zero words.
    check(changeMaskBit(kChangeMaskBits).wordCount == 0);
}

void changedWords(World& w) {
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    std::array<std::uint32_t, 64> image;
    image.fill(kFillWord);
    std::uint32_t mask = kFillWord;
    std::size_t count = 0;
    // Count 0 together with a mask output is the changed-words form of the read; readWordsCommand
    // routes wanted == 0 here.
    const Status s = readParameters(link, count, image, &mask);
    checkTransaction(link, w, byte(Opcode::ReadParameters), 0, s);
    const Bytes& r = w.firstReply;
    // DeltaDataError means the reply check passed but the words did not fit the mask; any other
    // failure must leave mask, count and image as they were seeded.
    if (s != Status::Ok && s != Status::DeltaDataError) {
        check(mask == kFillWord && count == 0);
        check(std::all_of(image.begin(), image.end(), [](std::uint32_t v) { return v == kFillWord; }));
        return;
    }
    // The check passed: the words may only land at the places of the mask's bits.
    const std::uint32_t sent = r.size() >= 6 ? platform::ByteReader(r, 3).u24le() : 0;
    std::array<bool, kParameterWords> placed{};
    std::size_t words = 0;
    // Collects the places and the word total the mask claims. E.g. bits covering 5 words in all
    // call for a reply of 8 + 4·5 = 28 bytes.
    for (std::size_t bit = 0; bit < kChangeMaskBits; ++bit) {
        if (((sent >> bit) & 1u) == 0) continue;
        const ChangeMaskBit b = changeMaskBit(bit);
        for (std::size_t i = 0; i < b.wordCount; ++i) placed[b.firstWord + i] = true;
        words += b.wordCount;
    }
    // Even under DeltaDataError, words may only land at places the mask names.
    for (std::size_t i = 0; i < kParameterWords; ++i)
        if (!placed[i]) check(image[i] == kFillWord);
    if (s == Status::DeltaDataError) {
        check(count == 0);
        // DeltaDataError is allowed only when the size truly disagrees with the mask, and the
        // count it reports stays 0.
        check(r.size() != 8 + 4 * words);
        return;
    }
    // On Ok, the words are read in bit order, and each bit's run of words goes from its firstWord
    // on.
    check(mask == sent && count == words && r.size() == 8 + 4 * words);
    platform::ByteReader in(r, 6);
    for (std::size_t bit = 0; bit < kChangeMaskBits; ++bit) {
        if (((sent >> bit) & 1u) == 0) continue;
        const ChangeMaskBit b = changeMaskBit(bit);
        for (std::size_t i = 0; i < b.wordCount; ++i) check(image[b.firstWord + i] == in.u32le());
    }
}

void readWordsCommand(World& w, std::uint8_t arg) {
    // Bit 7 of arg picks unit info over parameters; wanted runs from 0 to kParameterWords.
    const bool unitInfo = (arg & 0x80) != 0;
    const std::size_t wanted = arg % (kParameterWords + 1);
    // A parameter read asking for 0 words is the changed-words form, which has its own checks.
    if (!unitInfo && wanted == 0) return changedWords(w);
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    std::array<std::uint32_t, 64> image;
    image.fill(kFillWord);
    std::size_t count = wanted;
    const Status s = unitInfo ? readUnitInfo(link, count, image) : readParameters(link, count, image);
    checkTransaction(link, w,
                     unitInfo ? byte(Opcode::ReadUnitInfo) : byte(Opcode::ReadParameters), 0, s);
    std::size_t kept = 0;
    if (s == Status::Ok) {
        const Bytes& r = w.firstReply;
        // At most r[2] words are taken, from offsets 6, 10, 14, …; e.g. wanted 10 with r[2] = 3
        // gives count 3 and needs a reply of at least 20 bytes.
        kept = std::min<std::size_t>(wanted, r[2]);
        check(count == kept && r.size() >= 8 + 4 * kept);
        for (std::size_t i = 0; i < kept; ++i) check(image[i] == platform::loadLe32(r, 6 + 4 * i));
    } else {
        check(count == wanted);
    }
    // Every word after kept must still hold kFillWord, whether the read succeeded or failed.
    for (std::size_t i = kept; i < image.size(); ++i) check(image[i] == kFillWord);
}

// from lets the caller skip entries it seeded itself. Each decoded name holds at most 12
// characters and each description at most 32, neither with an embedded NUL.
void checkEntries(const std::vector<ModelEntry>& entries, std::size_t from) {
    for (std::size_t i = from; i < entries.size(); ++i) {
        const ModelEntry& e = entries[i];
        check(e.name.size() <= 12 && e.description.size() <= 32);
        check(e.name.find('\0') == std::string::npos);
        check(e.description.find('\0') == std::string::npos);
    }
}

void modelPage(World& w, std::uint8_t arg) {
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    ModelListPage page;
    // Values no real page can hold, so a failed read that writes anything is caught.
    page.entryCount = 0xEE;
    page.byteCount = 9999;
    page.data.fill(kFill);
    const Status s = readModelList(link, arg, page);
    checkTransaction(link, w, byte(Opcode::ReadModelList), 0, s);
    if (s != Status::Ok) {
        check(page.entryCount == 0xEE && page.byteCount == 9999);
        check(std::all_of(page.data.begin(), page.data.end(), [](std::uint8_t b) { return b == kFill; }));
        return;
    }
    const Bytes& r = w.firstReply;
    // The page holds 4·r[2] − 4 bytes copied from offset 6, with the entry count in r[4]; e.g.
    // r[2] = 5 gives 16 page bytes and a reply of at least 24 bytes.
    check(r[2] >= 1 && page.byteCount == 4u * r[2] - 4 && page.byteCount <= kModelPageMax);
    check(r.size() >= 8 + page.byteCount && page.entryCount == r[4]);
    check(std::equal(page.data.begin(), page.data.begin() + static_cast<long>(page.byteCount),
                     r.begin() + 6));
    // The seeded entry shows that decodeModelPage appends: on failure out is unchanged, and on
    // success exactly entryCount entries follow the seed.
    std::vector<ModelEntry> out(1);
    out[0].id = kFillWord;
    if (!decodeModelPage(page, out)) {
        check(out.size() == 1 && out[0].id == kFillWord);
        return;
    }
    check(out.size() == 1u + page.entryCount && out[0].id == kFillWord);
    checkEntries(out, 1);
}

void catalogue(World& w) {
    // The catalogue takes many requests, so the queue is cycled to keep answering them.
    w.cycle = true;
    UnitLink link;
    (void)link.open(w.transport, kUnit);
    // Starts with 3 entries: a failure must leave the vector empty, and success replaces them with
    // at most 191 entries.
    std::vector<ModelEntry> models(3);
    const Status s = readCatalogue(link, models);
    checkTimeout(link);
    if (s != Status::Ok) {
        check(models.empty());
        return;
    }
    check(models.size() <= 191);
    checkEntries(models, 0);
}

std::vector<Bytes> datagrams(std::span<const std::uint8_t> in, bool repair) {
    std::vector<Bytes> out;
    std::size_t at = 0;
    // At most 64 datagrams are taken from the input.
    while (at < in.size() && out.size() < 64) {
        std::size_t n = in[at++];
        // A length byte of 0, or one longer than what remains, takes the rest. E.g. 03 a b c 00 d
        // e gives [a b c] and [d e].
        if (n == 0 || n > in.size() - at) n = in.size() - at;
        Bytes d(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
        at += n;
        // Repair writes the little-endian checksum of everything before the last two bytes into
        // those bytes, only for datagrams longer than 2 bytes, the same size at which the reply
        // check reads a checksum.
        if (repair && d.size() > 2) {
            const std::uint16_t sum = frameChecksum(std::span(d).first(d.size() - 2));
            d[d.size() - 2] = static_cast<std::uint8_t>(sum);
            d[d.size() - 1] = static_cast<std::uint8_t>(sum >> 8);
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Three header bytes are needed: selector, arg and flags.
    if (size < 3) return 0;
    // The function-local static runs the table check once per process, not once per input.
    static const bool tableChecked = (checkChangeMaskTable(), true);
    (void)tableChecked;
    const std::uint8_t selector = data[0];
    const std::uint8_t arg = data[1];
    const std::uint8_t flags = data[2];
    World w(datagrams(std::span(data + 3, size - 3), (flags & 1) != 0));
    // flags >> 1 gives 0 to 127 delay steps.
    w.delay = static_cast<std::uint64_t>(flags >> 1) * 40'000;

    // The reply check alone, for every opcode the client sends.
    for (const OpcodeFacts& facts : link::kOpcodes) {
        if (facts.name.empty()) continue;  // never sent by the client
        const std::uint8_t op = facts.code;
        // ReadFlash is checked a second time with arg + 5, the override flashRead passes (wanted +
        // 4, with wanted = arg + 1).
        checkReplyAgrees(w.firstReply, op, 0);
        if (op == byte(Opcode::ReadFlash)) checkReplyAgrees(w.firstReply, op, int{arg} + 5);
    }

    // Eleven cases; changedWords is reached both directly and through readWordsCommand.
    switch (selector % 11) {
    case 0: identifyOnce(w); break;
    case 1: discover(w, arg); break;
    case 2: reserveOrRelease(w, arg); break;
    case 3: plainCommand(w, arg); break;
    case 4: flashRead(w, arg); break;
    case 5: poll(w); break;
    case 6: version(w, arg); break;
    case 7: readWordsCommand(w, arg); break;
    case 8: changedWords(w); break;
    case 9: modelPage(w, arg); break;
    default: catalogue(w); break;
    }
    return 0;
}
