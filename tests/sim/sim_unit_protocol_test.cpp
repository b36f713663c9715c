// The unit's side of the protocol without sockets: strict refusals,
// reservation per address, identity, version, parameters and the poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/sim/unit_harness.h"

namespace quadrel::sim::test {
namespace {

using link::Opcode;

Bytes withBadChecksum(Bytes f) {
    // Flipping the lowest bit of the last byte spoils the checksum but keeps the frame's length.
    f.back() = static_cast<std::uint8_t>(f.back() ^ 0x01);
    return f;
}

// Takes a raw opcode byte, so values outside Opcode, such as 99 and 8, can be sent.
Bytes rawFrame(std::uint8_t opcode, const Bytes& payload) {
    Bytes out(payload.size() + 3);
    out.resize(link::buildRequest(opcode, payload, out));
    return out;
}

TEST(SimUnitProtocol, RefusesMalformedRequestsWithTheRightStatus) {
    struct Case {
        const char* what;
        Bytes request;
        std::uint8_t status;
    };
    // WriteFlash: guards, address, length 4, but 5 data bytes.
    Bytes flash = {link::kWriteGuard[0], link::kWriteGuard[1], link::kWriteGuard[2], 0, 0, 0x3F, 4,
                   1, 2, 3, 4, 5};
    // The WriteParameters payload starts with three bytes; the first and third give the word count
    // and the middle one the start word, as {2, 62, 2} writes words 62 and 63 below. Here two
    // words are announced but only one follows, which is a length error.
    Bytes oneWordForTwo = {2, 0, 2};
    appendLe32(oneWordForTwo, 7);
    // Header bytes 1 and 2 disagree while one word follows, so the length fits but the values
    // conflict.
    Bytes countMismatch = {1, 0, 2};
    appendLe32(countMismatch, 7);
    // Start 63 with two words would reach word 64, one past the last of the 64 words.
    Bytes pastTheEnd = {2, 63, 2};
    appendLe32(pastTheEnd, 1);
    appendLe32(pastTheEnd, 2);
    // Start 64 is outside the block even for a single word.
    Bytes startOutside = {1, 64, 1};
    appendLe32(startOutside, 1);
    // As the cases show, 5 goes with wrong lengths, 4 with a bad checksum, 1 with an unknown
    // opcode or an out-of-range value, and 8 with a missing reservation or programming mode.
    const Case cases[] = {
        {"empty datagram", {}, 5},
        {"two bytes", {32, 0xC3}, 5},
        {"checksum off by one", withBadChecksum(frame(Opcode::StatusPoll)), 4},
        {"checksum of another frame", withBadChecksum(frame(Opcode::Identify, {1, 2, 3})), 4},
        {"unknown opcode", rawFrame(99, {}), 1},
        {"opcode 8 is not served", rawFrame(8, {0, 0, 0}), 1},
        {"poll with a payload", frame(Opcode::StatusPoll, {0}), 5},
        {"identify with two challenge bytes", frame(Opcode::Identify, {1, 2}), 5},
        {"release without its byte", frame(Opcode::Release), 5},
        {"release with a non-zero byte", frame(Opcode::Release, {1}), 1},
        {"program mode with one byte", frame(Opcode::ProgramMode, {1}), 5},
        {"program mode flag 2", frame(Opcode::ProgramMode, {2, 0}), 1},
        {"read flash short", frame(Opcode::ReadFlash, {0, 0, 0}), 5},
        {"erase short", frame(Opcode::EraseSector, {1, 2, 3, 0, 0}), 5},
        {"write flash with a wrong length byte", frame(Opcode::WriteFlash, flash), 5},
        {"write flash without data", frame(Opcode::WriteFlash, {0, 0, 0, 0, 0}), 5},
        {"version with payload byte set", frame(Opcode::ReadVersion, {0, 1, 0}), 1},
        {"read parameters count 65", frame(Opcode::ReadParameters, {0, 0, 65}), 1},
        {"read parameters wrong padding", frame(Opcode::ReadParameters, {1, 0, 4}), 1},
        {"read parameters short", frame(Opcode::ReadParameters, {0, 4}), 5},
        {"write parameters missing a word", frame(Opcode::WriteParameters, oneWordForTwo), 5},
        {"write parameters count mismatch", frame(Opcode::WriteParameters, countMismatch), 1},
        {"write parameters past word 63", frame(Opcode::WriteParameters, pastTheEnd), 1},
        {"write parameters start 64", frame(Opcode::WriteParameters, startOutside), 1},
        {"read unit info count 65", frame(Opcode::ReadUnitInfo, {0, 0, 65}), 1},
        {"write unit info at word 6", frame(Opcode::WriteUnitInfo, {3, 6, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 1},
        {"write unit info short", frame(Opcode::WriteUnitInfo, {3, 5, 3, 0}), 5},
        {"indicators word count 3", frame(Opcode::SetIndicators, {3, 255, 0}), 1},
        {"indicators pattern announced, missing", frame(Opcode::SetIndicators, {4, 255, 0}), 5},
        {"indicators show without a pattern", frame(Opcode::SetIndicators, {0, 255, 0}), 1},
        {"indicators mode 7", frame(Opcode::SetIndicators, {0, 7, 0}), 1},
        {"model list with byte 3 set", frame(Opcode::ReadModelList, {0, 0, 1}), 1},
        {"model list short", frame(Opcode::ReadModelList, {0, 0}), 5},
        {"program mode without reservation", frame(Opcode::ProgramMode, {1, 0}), 8},
        {"read flash outside program mode", frame(Opcode::ReadFlash, {0, 0, 0, 16}), 8},
    };
    for (const Case& c : cases) {
        // A fresh harness per case keeps reservation and programming mode from one case out of the
        // next.
        UnitHarness h;
        const Bytes reply = h.send(c.request);
        // An empty request has no opcode byte, so 0 is the opcode the reply's acknowledge byte is
        // checked against.
        const std::uint8_t opcode = c.request.empty() ? 0 : c.request[0];
        EXPECT_EQ(UnitHarness::statusOf(reply, opcode), c.status) << c.what;
    }
}

TEST(SimUnitProtocol, ReservationBelongsToAnAddress) {
    UnitHarness h;
    // Releasing a unit nobody holds succeeds even from an address that never reserved it.
    EXPECT_EQ(h.status(Opcode::Release, {0}, kOther), 0) << "releasing a free unit is fine";
    const Bytes reserved = h.call(Opcode::Reserve);
    EXPECT_EQ(UnitHarness::statusOf(reserved, 2), 0);
    EXPECT_EQ(reserved.size(), 8u);
    // A second Reserve from the holder succeeds and leaves it the holder.
    EXPECT_EQ(h.status(Opcode::Reserve), 0) << "the holder may reserve again";
    EXPECT_EQ(h.unit.reservedBy(), kClient);

    // Everyone else is refused with 6, except that Identify is always answered.
    EXPECT_EQ(h.status(Opcode::StatusPoll, {}, kOther), 6);
    EXPECT_EQ(h.status(Opcode::Reserve, {}, kOther), 6);
    EXPECT_EQ(h.status(Opcode::Release, {0}, kOther), 6);
    EXPECT_EQ(h.status(Opcode::ReadParameters, {0, 0, 64}, kOther), 6);
    // Identify is answered in full, 28 bytes, even for a non-holder, and does not touch the
    // reservation.
    const Bytes id = h.call(Opcode::Identify, {1, 2, 3}, kOther);
    EXPECT_EQ(UnitHarness::statusOf(id, 1), 0);
    EXPECT_EQ(id.size(), 28u);
    EXPECT_EQ(h.unit.reservedBy(), kClient);

    EXPECT_EQ(h.status(Opcode::StatusPoll), 0);
    // The Release reply is 8 bytes long, like the Reserve reply.
    const Bytes released = h.call(Opcode::Release, {0});
    EXPECT_EQ(UnitHarness::statusOf(released, 3), 0);
    EXPECT_EQ(released.size(), 8u);
    EXPECT_FALSE(h.unit.reservedBy());
    // Once released, the unit can be taken by another address, after which the former holder is
    // the one refused.
    EXPECT_EQ(h.status(Opcode::Reserve, {}, kOther), 0);
    EXPECT_EQ(h.status(Opcode::StatusPoll), 6);
}

TEST(SimUnitProtocol, IdentifyAnswersTheChallengeItWasSent) {
    UnitHarness h;
    h.unit.renameFromPanel("VOX");
    // Two different challenges show that the answer byte follows the challenge rather than being
    // fixed.
    for (const Bytes& challenge : {Bytes{1, 2, 3}, Bytes{0x7F, 0x10, 0xFE}}) {
        const Bytes r = h.call(Opcode::Identify, challenge);
        std::uint8_t last = 0;
        ASSERT_EQ(link::checkReply(0, r, 1, last), link::Status::Ok);
        // The reader starts at byte 2: a 24-bit value, then the identifier in bytes 5 to 8, then
        // four skipped bytes.
        platform::ByteReader rd(r, 2);
        EXPECT_EQ(rd.u24le(), 0x000401u);
        EXPECT_EQ(rd.u32le(), 0x51AD000Bu);
        (void)rd.u32le();
        // The name fills bytes 13 to 24, padded with spaces to 12 characters.
        EXPECT_EQ(std::string(r.begin() + 13, r.begin() + 25), "VOX         ");
        EXPECT_EQ(r[25], link::identifyAnswer(challenge[0], challenge[1], challenge[2]));
    }
}

TEST(SimUnitProtocol, VersionReply) {
    UnitHarness h;
    Bytes r = h.call(Opcode::ReadVersion, {0, 0, 0});
    std::uint8_t last = 0;
    // The first byte of the payload at offset 2 is 6. Bytes 6 to 8 hold the firmware version.
    ASSERT_EQ(link::checkReply(0, r, 33, last), link::Status::Ok);
    EXPECT_EQ(r[2], 6);
    EXPECT_EQ((Bytes{r[6], r[7], r[8]}), (Bytes{0, 1, 1}));
    h.unit.installFirmware({2, 5, 9});
    r = h.call(Opcode::ReadVersion, {0, 0, 0});
    // The version comes back in reverse order: firmware {2, 5, 9} is reported as 9, 5, 2.
    EXPECT_EQ((Bytes{r[6], r[7], r[8]}), (Bytes{9, 5, 2}));
}

TEST(SimUnitProtocol, ParameterBlockReadsAndWrites) {
    UnitHarness h;
    Bytes r = h.call(Opcode::ReadParameters, {0, 0, 64});
    // 6 header bytes, 64 little-endian words of 4 bytes and a 2-byte checksum make 264 bytes. Byte
    // 2 echoes the word count and bytes 3 to 5 are zero.
    ASSERT_EQ(r.size(), 6u + 256u + 2u);
    EXPECT_EQ(r[2], 64);
    EXPECT_EQ((Bytes{r[3], r[4], r[5]}), (Bytes{0, 0, 0}));
    const ParameterWords fresh = defaultParameters();
    for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(platform::loadLe32(r, 6 + 4 * i), fresh[i]) << i;
    EXPECT_EQ(fresh[1], 1u);
    EXPECT_EQ(fresh[5], 0x80500u);
    EXPECT_EQ(fresh[6], 0x88500u);
    EXPECT_EQ(fresh[2], 0x616E6E75u);  // "unna"
    EXPECT_EQ(fresh[4], 0x20202020u);
    EXPECT_EQ(fresh[28], 0x20202020u);

    // Writes the last two words, 62 and 63, with the same three-byte header as the refusal cases.
    Bytes write = {2, 62, 2};
    appendLe32(write, 0xDEADBEEF);
    appendLe32(write, 0x01020304);
    r = h.call(Opcode::WriteParameters, write);
    ASSERT_EQ(UnitHarness::statusOf(r, 35), 0);
    EXPECT_EQ(r.size(), 8u);
    EXPECT_EQ(h.unit.parameters()[62], 0xDEADBEEFu);
    EXPECT_EQ(h.unit.parameters()[63], 0x01020304u);
    // Writes that arrive over the protocol leave changeMask at zero; only panel edits count as
    // changes.
    EXPECT_EQ(h.unit.changeMask(), 0u) << "a client's write is no change on the unit";

    r = h.call(Opcode::ReadParameters, {0, 0, 3});
    // A read of 3 words gives 12 data bytes and echoes count 3 in byte 2.
    ASSERT_EQ(r.size(), 6u + 12u + 2u);
    EXPECT_EQ(r[2], 3);
    // Count 0 at start 10 sends no words and still succeeds.
    EXPECT_EQ(h.status(Opcode::WriteParameters, {0, 10, 0}), 0) << "an empty write is harmless";
}

TEST(SimUnitProtocol, UnitInfoCarriesTheNameAndItsChangeFlag) {
    UnitHarness h;
    // A request for 64 words is cut to the 14 unit-info words, so 56 data bytes come back and byte
    // 2 reports 14.
    Bytes r = h.call(Opcode::ReadUnitInfo, {0, 0, 64});
    ASSERT_EQ(r.size(), 6u + 56u + 2u);
    EXPECT_EQ(r[2], 14);
    EXPECT_EQ(platform::loadLe32(r, 6), 0x51AD000Bu);
    // Word 0 is the identifier. The name starts at data byte 20, which is word 5, and ends with a
    // zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[6 + 20])), "QUADREL 1");

    h.unit.renameFromPanel("A FIFTEEN CHARS");
    // A panel rename sets bit 0x40 of poll byte 7.
    EXPECT_EQ(h.call(Opcode::StatusPoll)[7] & 0x40, 0x40);
    r = h.call(Opcode::ReadUnitInfo, {0, 0, 14});
    // Fifteen characters fill data bytes 20 to 34, and byte 35, the last of word 8, stays zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[6 + 20]), 15), "A FIFTEEN CHARS");
    EXPECT_EQ(r[6 + 35], 0) << "the name ends with a zero byte inside word 8";
    // Reading unit info is what clears the rename flag.
    EXPECT_EQ(h.call(Opcode::StatusPoll)[7] & 0x40, 0) << "cleared by the read";

    // Start word 5, three words: twelve characters, space-padded, exactly fill words 5 to 7, so
    // word 8 becomes zero.
    Bytes name = {3, 5, 3};
    for (char c : std::string("STAGE BOX   ")) name.push_back(static_cast<std::uint8_t>(c));
    ASSERT_EQ(h.status(Opcode::WriteUnitInfo, name), 0);
    EXPECT_EQ(h.unit.name(), "STAGE BOX   ");
    EXPECT_EQ(h.unit.unitInfo()[8], 0u);
    EXPECT_FALSE(h.unit.unitInfoChanged()) << "the client's own rename is not news to it";
}

TEST(SimUnitProtocol, PollReportsMetersClipsAndUnitFlags) {
    UnitHarness h;
    // Channels 0 to 2 are fixed at 10, 20 and 30; channel 3 sits at 127, the top of the range.
    for (int c = 0; c < 3; ++c) h.unit.signal().setFixed(c, 10 * (c + 1));
    h.unit.signal().setFixed(3, 127);
    Bytes r = h.call(Opcode::StatusPoll);
    ASSERT_EQ(r.size(), 12u);
    // Meters are bytes 3 to 6, one per channel. 127 comes back with 0x80 set, so the top level
    // counts as a clip.
    EXPECT_EQ((Bytes{r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]}),
              (Bytes{0, 10, 20, 30, 127 | 0x80, 0, 0, 0}));

    // A clip latches until the next poll reports it, then is gone.
    h.unit.signal().setFixed(3, 100);
    h.unit.clip(0);
    // The clip on channel 0 shows as 10 | 0x80. Channel 3 at 100 has no flag, because its earlier
    // clip was already reported.
    r = h.call(Opcode::StatusPoll);
    EXPECT_EQ(r[3], 10 | 0x80);
    EXPECT_EQ(r[6], 100);
    EXPECT_EQ(h.call(Opcode::StatusPoll)[3], 10);

    // Clock not locked: external clock selected and absent.
    h.unit.setExternalClockPresent(false);
    // With the internal clock selected, a missing external clock does not set the unlock bit 0x20.
    EXPECT_EQ(h.call(Opcode::StatusPoll)[7] & 0x20, 0) << "internal clock cannot unlock";
    h.unit.setWordFromPanel(word::kClockWord, 0x0Bu);  // external, ADAT
    r = h.call(Opcode::StatusPoll);
    // Byte 7 must be exactly 0x30, so no other unit flag, such as the rename bit 0x40, is set.
    EXPECT_EQ(r[7], 0x20 | 0x10);
    h.unit.setExternalClockPresent(true);
    EXPECT_EQ(h.call(Opcode::StatusPoll)[7] & 0x20, 0);
}

TEST(SimUnitProtocol, AutomaticSignalFollowsTheGain) {
    // A fixed seed makes the envelope repeat from run to run. Channel 2 is sampled in steps of
    // 7,919 up to 20,000,000.
    SignalModel s(1234);
    double low = 200, high = -200;
    for (std::uint64_t t = 0; t < 20'000'000; t += 7'919) {
        const double e = s.envelope(2, t);
        low = std::min(low, e);
        high = std::max(high, e);
        const int atFourty = s.level(2, t, 40);
        // At gain 40 the level is the envelope rounded, so it stays within half a step of it.
        EXPECT_NEAR(atFourty, e, 0.5 + 1e-9);
        // Every 26 steps of gain below 40 shift the level down by as much, clamped to 0..127. An
        // envelope of 70.3 at gain 14 gives 70 - 26 = 44.
        EXPECT_EQ(s.level(2, t, 14), std::clamp(static_cast<int>(std::lround(e)) - 26, 0, 127));
    }
    EXPECT_GE(low, 50.0);
    EXPECT_LE(high, 95.0);
    EXPECT_GT(high - low, 30.0) << "the programme moves";
    // A gain of 200 drives the level past the top, where it clamps to 127.
    EXPECT_EQ(s.level(0, 0, 200), 127);
}

}  // namespace
}  // namespace quadrel::sim::test
