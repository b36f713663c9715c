// Opening and closing a flash link, and the attempts of its commands, against
// a simulated unit on the scripted network.
#include <gtest/gtest.h>

#include <array>

#include "maintenance/flash_link.h"
#include "tests/maintenance/flash_world.h"

namespace quadrel::maintenance {
namespace {

using link::Opcode;
using test::FlashRequest;
using test::FlashWorld;

// Matches only a ProgramMode request whose second byte is 1, which these tests treat as entering
// programming mode. Other ProgramMode requests are not caught by the hooks below. The size check
// keeps a one-byte request from being read past its end.
bool isEnter(const FlashRequest& r) {
    return r.opcode() == link::byte(Opcode::ProgramMode) && r.bytes.size() > 1 && r.bytes[1] == 1;
}

// Each test gets a fresh world holding unit 0, and make builds a link over that world's transport
// and clock, with only the DeniedFlash policy chosen per test.
struct FlashLinkTest : ::testing::Test {
    FlashWorld world;
    FlashLinkTest() { world.addUnit(0); }
    FlashLink make(DeniedFlash denied) {
        return FlashLink(world.transport, world.clock, FlashLinkSettings{denied});
    }
};

TEST_F(FlashLinkTest, OpensIntoProgrammingModeAndClosesCleanly) {
    FlashLink link = make(DeniedFlash::WaitAndRetry);
    ASSERT_TRUE(link.open(test::flashUnit(0)));
    EXPECT_EQ(world.unit(0).programModeBy(), FlashWorld::kClient);
    // The first reply is awaited for the link's starting time-out of 1 s.
    ASSERT_GE(world.net.waits.size(), 2u);
    // The wait at index 1 is checked, and the assertion above keeps that index in range.
    EXPECT_EQ(world.net.waits[1], link::kInitialLinkTimeout);
    link.close();
    // No errors means close's leave and release both succeeded, so the unit is left neither
    // reserved nor in programming mode.
    EXPECT_EQ(link.errors(), 0);
    EXPECT_FALSE(world.unit(0).reservedBy().has_value());
    EXPECT_FALSE(world.unit(0).programModeBy().has_value());
}

TEST_F(FlashLinkTest, DeniedFlashWaitsForEmulationsButGivesUpForFirmware) {
    // The count falls with each enter attempt: it refuses while the value is 2 and then 1, and
    // serves once it reaches 0. So WaitAndRetry should make three attempts.
    int denials = 2;
    std::vector<std::uint64_t> enterTimes;
    world.refuse = [&](const FlashRequest& r) -> std::optional<std::uint8_t> {
        if (!isEnter(r)) return std::nullopt;
        // Each enter attempt's fake-clock time is recorded so the gap between attempts can be
        // measured without real waiting.
        enterTimes.push_back(world.clock.nowMicros());
        if (denials-- > 0) return link::reply_status::kFlashDenied;
        return std::nullopt;
    };
    FlashLink emulation = make(DeniedFlash::WaitAndRetry);
    EXPECT_TRUE(emulation.open(test::flashUnit(0)));
    ASSERT_EQ(enterTimes.size(), 3u);
    // The second attempt must come at least kFlashDeniedWait after the first.
    EXPECT_GE(enterTimes[1] - enterTimes[0], kFlashDeniedWait);
    EXPECT_EQ(emulation.errors(), 0);
    emulation.close();

    // The script is rearmed for a second link on the same world; the unit was released by the
    // close above.
    denials = 2;
    enterTimes.clear();
    FlashLink firmware = make(DeniedFlash::GiveUp);
    EXPECT_FALSE(firmware.open(test::flashUnit(0)));
    // GiveUp stops at the first denial: one attempt, an unusable link and one error.
    EXPECT_EQ(enterTimes.size(), 1u);
    EXPECT_FALSE(firmware.usable());
    EXPECT_EQ(firmware.errors(), 1);
}

TEST_F(FlashLinkTest, ProgramModeAttempts) {
    struct Case {
        std::vector<std::optional<std::uint8_t>> answers;  // per enter attempt; nullopt: serve
        bool silent;     // the first answers are lost instead of refused
        bool entered;
        std::size_t attempts;
        bool retryFlagAtLast;
    };
    const std::uint8_t dsp = link::reply_status::kDspTimeout;
    // Row 1: two DSP time-outs, then served, so entered on attempt 3 with the retry flag set. Row
    // 2: status 1 is given up at once. Row 3: ten DSP time-outs, so it gives up after 10. Row 4:
    // here only whether an answer has a value matters, not the value; two replies are lost and the
    // third is served.
    const Case cases[] = {
        {{dsp, dsp, std::nullopt}, false, true, 3, true},
        {{1, std::nullopt}, false, false, 1, false},  // any other refusal: given up
        {{dsp, dsp, dsp, dsp, dsp, dsp, dsp, dsp, dsp, dsp}, false, false, 10, true},
        {{0, 0, std::nullopt}, true, true, 3, false},  // lost: tried again
    };
    for (const Case& c : cases) {
        // Each case builds its own world, so attempt counts and unit state never carry over; the
        // fixture's world is unused here.
        FlashWorld w;
        w.addUnit(0);
        // n is shared by both hooks, but in any one case only one of them advances it, chosen by
        // c.silent.
        std::size_t n = 0;
        std::vector<std::uint8_t> retryFlags;
        w.silence = [&](const FlashRequest& r) {
            if (!isEnter(r) || !c.silent) return false;
            // An answer with a value drops the request. nullopt, or running past the table's end,
            // lets the unit serve it.
            const bool lost = n < c.answers.size() && c.answers[n].has_value();
            ++n;
            return lost;
        };
        w.refuse = [&](const FlashRequest& r) -> std::optional<std::uint8_t> {
            if (!isEnter(r) || c.silent) return std::nullopt;
            // Byte 2 of each enter request is its retry flag, logged per attempt.
            retryFlags.push_back(r.bytes[2]);
            const auto a = n < c.answers.size() ? c.answers[n] : std::nullopt;
            ++n;
            return a;
        };
        // Default settings; no case refuses with kFlashDenied, so the denied policy plays no part.
        FlashLink link(w.transport, w.clock, FlashLinkSettings{});
        EXPECT_EQ(link.open(test::flashUnit(0)), c.entered);
        EXPECT_EQ(n, c.attempts);
        if (!c.silent) {
            ASSERT_EQ(retryFlags.size(), c.attempts);
            EXPECT_EQ(retryFlags.front(), 0);
            // The first attempt always carries 0. After DSP time-outs the last one carries 1. Row
            // 2 made just one attempt, so its last flag is 0 as well.
            EXPECT_EQ(retryFlags.back(), c.retryFlagAtLast ? 1 : 0);
        }
        // A failed open here counts exactly one error, unlike the silent-identify test below.
        EXPECT_EQ(link.errors(), c.entered ? 0 : 1);
    }
}

TEST_F(FlashLinkTest, AFlashCommandIsTriedAHundredTimesThenTheLinkIsGivenUp) {
    FlashLink link = make(DeniedFlash::WaitAndRetry);
    ASSERT_TRUE(link.open(test::flashUnit(0)));
    // The refusal is installed after open, so only flash writes are refused, each with
    // kFlashDenied.
    world.refuse = [&](const FlashRequest& r) -> std::optional<std::uint8_t> {
        if (r.opcode() == link::byte(Opcode::WriteFlash)) return link::reply_status::kFlashDenied;
        return std::nullopt;
    };
    const std::array<std::uint8_t, 4> data = {1, 2, 3, 4};
    EXPECT_FALSE(link.write(data, 0x40000));
    // Even under WaitAndRetry, the write is sent exactly kFlashCommandAttempts times before the
    // link is given up.
    EXPECT_EQ(world.count(Opcode::WriteFlash), kFlashCommandAttempts);
    EXPECT_FALSE(link.usable());
    // Given up: nothing more is sent.
    const std::size_t sent = world.log.size();
    std::array<std::uint8_t, 4> back{};
    EXPECT_FALSE(link.read(back, 0x40000));
    EXPECT_FALSE(link.erase(0x40000));
    EXPECT_EQ(world.log.size(), sent);
    // Closing a closed link counts the leave and the release.
    link.close();
    EXPECT_EQ(link.errors(), 2);
}

TEST_F(FlashLinkTest, AnIdentifyThatFailsIsCountedAndTheRestFailsWithoutSending) {
    // Every request vanishes, so identify never gets a reply.
    world.silence = [](const FlashRequest&) { return true; };
    FlashLink link = make(DeniedFlash::WaitAndRetry);
    EXPECT_FALSE(link.open(test::flashUnit(0)));
    // Identify uses up kClaimAttempts, and reserve is never sent after it fails.
    EXPECT_EQ(world.count(Opcode::Identify), kClaimAttempts);
    EXPECT_EQ(world.count(Opcode::Reserve), 0);
    EXPECT_EQ(link.errors(), 3);  // identify, reserve, programming mode
}

// The first step that failed is kept with its status, so that a tool can
// tell a unit that does not answer from one another computer holds and from
// one stuck in programming mode (which needs a power cycle).
TEST_F(FlashLinkTest, TheStepThatFailedFirstIsKept) {
    // The refused opcode and its status drive the refuse hook. step and seen are the expected
    // first failure, and powerCycle is needsPowerCycle's expected verdict.
    struct Case {
        const char* what;
        Opcode refused;
        std::uint8_t status;
        FlashStep step;
        link::Status seen;
        bool powerCycle;
    };
    const Case cases[] = {
        {"claimed elsewhere", Opcode::Reserve, link::reply_status::kReserved, FlashStep::Reserve,
         link::Status::TargetReserved, false},
        {"DSP silent in programming mode", Opcode::ProgramMode, link::reply_status::kDspTimeout,
         FlashStep::ProgramMode, link::Status::TargetDspTimeout, true},
        {"flash denied", Opcode::ProgramMode, link::reply_status::kFlashDenied, FlashStep::ProgramMode,
         link::Status::TargetFlashDenied, true},
        {"reads time out in the DSP", Opcode::ReadFlash, link::reply_status::kDspTimeout, FlashStep::Flash,
         link::Status::TargetDspTimeout, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hook captures c by reference; it is replaced each iteration and cleared after the
        // checks.
        world.refuse = [&](const FlashRequest& r) -> std::optional<std::uint8_t> {
            if (r.opcode() == link::byte(c.refused)) return c.status;
            return std::nullopt;
        };
        FlashLink link = make(DeniedFlash::WaitAndRetry);
        std::array<std::uint8_t, 16> piece{};
        // The read runs only if open succeeded. In the ReadFlash case it is the read of
        // kDirectoryAddress that fails first.
        if (link.open(test::flashUnit(0))) {
            EXPECT_FALSE(link.read(piece, kDirectoryAddress));
        }
        EXPECT_EQ(link.failedStep(), c.step);
        EXPECT_EQ(link.stepFailure(), c.seen);
        EXPECT_EQ(needsPowerCycle(link.failedStep(), link.stepFailure()), c.powerCycle);
        world.refuse = nullptr;
        // The hook is cleared and the unit released, so the next case can claim it from a clean
        // state.
        world.unit(0).release();
    }
    world.silence = [](const FlashRequest&) { return true; };
    // With every request lost, Identify fails first, and an unanswering unit does not call for a
    // power cycle.
    FlashLink silent = make(DeniedFlash::WaitAndRetry);
    EXPECT_FALSE(silent.open(test::flashUnit(0)));
    EXPECT_EQ(silent.failedStep(), FlashStep::Identify);
    EXPECT_FALSE(needsPowerCycle(silent.failedStep(), silent.stepFailure()));
}

}  // namespace
}  // namespace quadrel::maintenance
