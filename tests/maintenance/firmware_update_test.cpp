// The firmware update over simulated units on the scripted network: what is
// written, what the dialog shows, how failures, cancels and faults end, and
// that the units' connections come back on every way out.
#include <gtest/gtest.h>

#include <algorithm>

#include "maintenance/firmware_update.h"
#include "maintenance/job_thread.h"
#include "tests/maintenance/flash_world.h"
#include "tests/support/scripted_shell.h"

namespace quadrel::maintenance {
namespace {

using link::Opcode;
using test::FlashRequest;

// Length of every default test image, 155272 bytes. It takes three 64 KiB sectors, since 2 × 65536
// = 131072 < 155272 ≤ 196608, and it splits into 606 full 256-byte pieces plus one of 136 bytes.
constexpr std::size_t kImageSize = 155272;

// Fills the image from a linear congruential sequence with a fixed seed, keeping bits 16 to 23 of
// each state. Every call with the same size gives the same bytes, so a unit's flash can be
// compared against a fresh copy.
std::vector<std::uint8_t> testImage(std::size_t size = kImageSize) {
    std::vector<std::uint8_t> image(size);
    std::uint32_t x = 12345;
    for (auto& b : image) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return image;
}

// Rebuilds the 24-bit little-endian flash address of a request. ReadFlash carries it from byte 1,
// while WriteFlash and EraseSector carry it from byte 4. For example, bytes 00 10 00 give 0x1000.
std::uint32_t requestAddress(const FlashRequest& r) {  // ReadFlash / WriteFlash / EraseSector
    const std::size_t at = r.opcode() == link::byte(Opcode::ReadFlash) ? 1 : 4;
    return static_cast<std::uint32_t>(r.bytes[at]) | (static_cast<std::uint32_t>(r.bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(r.bytes[at + 2]) << 16);
}

// The members are built in declaration order, so world, shell and host exist before setup takes
// references to them.
struct FirmwareUpdateTest : ::testing::Test {
    test::FlashWorld world;
    test::ScriptedShell shell;
    test::RecordingHost host;
    FirmwareSetup setup{world.transport, world.clock, shell, host};
    std::vector<std::uint8_t> image = testImage();

    // Adds units 0 to n-1 to the simulated world and returns their addresses in that order, so
    // index i of the result is unit i.
    std::vector<link::Ipv4Address> addUnits(int n) {
        std::vector<link::Ipv4Address> out;
        for (int i = 0; i < n; ++i) {
            world.addUnit(i, static_cast<std::uint64_t>(i + 1));
            out.push_back(test::flashUnit(i));
        }
        return out;
    }
    // Reads only expected.size() bytes from flash address 0, so flash beyond the image is not
    // compared.
    bool holdsImage(int unit, const std::vector<std::uint8_t>& expected) {
        std::vector<std::uint8_t> got(expected.size());
        world.unit(unit).flash().read(0, got);
        return got == expected;
    }
    // Runs the update to its end with the dialog's waiting loop.
    std::unique_ptr<FirmwareUpdate> runUpdate(std::vector<link::Ipv4Address> units) {
        // autoStart is false here, so the job does nothing until start() is called. Both start()
        // and the wait run on the test thread.
        auto job = std::make_unique<FirmwareUpdate>(setup, std::move(units), image, false);
        EXPECT_TRUE(job->start());
        job->waitUntilEnded({});
        return job;
    }
};

TEST_F(FirmwareUpdateTest, AnImageThatDoesNotFitTheErasedSectorsIsNotWritten) {
    struct Case {
        std::size_t size;
        bool autoStart;
        bool written;
    };
    // An empty image and one of 3 × 65536 + 1 = 196609 bytes are refused whether or not the job
    // starts itself. An image of exactly 196608 bytes fills the three sectors and is written.
    for (const Case c : {Case{0, false, false}, Case{0, true, false}, Case{3 * 65536 + 1, false, false},
                         Case{3 * 65536 + 1, true, false}, Case{3 * 65536, false, true}}) {
        // Each case gets its own world, shell and host, so message boxes, request counts and host
        // calls do not carry over between cases.
        test::FlashWorld w;
        w.addUnit(0);
        test::ScriptedShell s;
        test::RecordingHost h;
        FirmwareSetup st{w.transport, w.clock, s, h};
        const auto img = testImage(c.size);
        auto job = std::make_unique<FirmwareUpdate>(st, std::vector{test::flashUnit(0)}, img,
                                                    c.autoStart);
        // With autoStart the test never calls start(), and waitUntilEnded alone must bring the job
        // to its end.
        if (!c.autoStart) {
            EXPECT_EQ(job->start(), c.written) << c.size;
        }
        job->waitUntilEnded({});
        // The host is checked only after the job is destroyed.
        job.reset();
        // Any Identify request is taken as proof that programming began.
        EXPECT_EQ(w.count(Opcode::Identify) > 0, c.written) << c.size;
        ASSERT_FALSE(s.shown.empty()) << c.size;
        if (!c.written) {
            EXPECT_EQ(s.shown[0].caption, "Firmware Update Failed") << c.size;
            EXPECT_NE(s.shown[0].text.find("No unit was updated"), std::string::npos) << c.size;
        }
        EXPECT_TRUE(h.paired()) << c.size;
    }
}

TEST_F(FirmwareUpdateTest, ThreeUnitsProgrammedWithTheOverallBaseStepping) {
    const auto units = addUnits(3);
    std::vector<int> baseAtUnitStart;
    FirmwareUpdate* running = nullptr;
    // Runs for every request the world receives. The first Identify to a unit records the overall
    // base at that unit's start. running stays null until the job exists.
    world.observe = [&](const FlashRequest& r) {
        if (r.opcode() == link::byte(Opcode::Identify) && running)
            baseAtUnitStart.push_back(running->counters().overallBase);
    };
    auto job = std::make_unique<FirmwareUpdate>(setup, units, image, false);
    running = job.get();
    // Constructing the job already suspends the host, before start() is called.
    EXPECT_EQ(host.calls, std::vector<std::string>{"suspend"});
    ASSERT_TRUE(job->start());
    job->waitUntilEnded({});

    // With three units the recorded bases are 0, 34 and 67, and the base ends at 100.
    EXPECT_EQ(baseAtUnitStart, (std::vector<int>{0, 34, 67}));
    EXPECT_EQ(job->counters().overallBase, 100);
    for (int u = 0; u < 3; ++u) EXPECT_TRUE(holdsImage(u, image)) << u;
    // 607 pieces per unit, the last one of 136 bytes.
    std::vector<std::size_t> lengths;
    // Byte 7 of a WriteFlash request holds the piece length, with 0 meaning 256.
    for (const auto& r : world.log)
        if (r.opcode() == link::byte(Opcode::WriteFlash) && r.unit == test::flashUnit(0))
            lengths.push_back(r.bytes[7] == 0 ? 256 : r.bytes[7]);
    // 155272 = 606 × 256 + 136, so there are 607 pieces and the last one is 136 bytes.
    ASSERT_EQ(lengths.size(), 607u);
    EXPECT_EQ(lengths.back(), 136u);
    EXPECT_EQ(world.count(Opcode::EraseSector, 0), 3);

    const ProgressView v = job->view();
    EXPECT_EQ(v.unitText, "Programmed 3 units OK");
    EXPECT_EQ(v.overallText, "Overall Progress, done 3 units of 3... (100% done)");
    EXPECT_EQ(v.closeLabel, "Close");
    EXPECT_FALSE(v.startEnabled);
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].caption, "Firmware Update OK");
    EXPECT_EQ(shell.shown[0].text,
              "Update Complete...\n\nPower Down the unit(s), close Orvalink,\n"
              "Power up the units and reconnect.");
    // Every unit was left free and out of programming mode.
    for (int u = 0; u < 3; ++u) EXPECT_FALSE(world.unit(u).reservedBy().has_value());
    // host.paired() is checked only after the job is destroyed.
    job.reset();
    EXPECT_TRUE(host.paired());
}

TEST_F(FirmwareUpdateTest, TwoUnitsTheFirstFailingAtVerify) {
    const auto units = addUnits(2);
    // Flips bit 0x40 in byte 5 of the reply to unit 0's read at 0x1000, so the read-back no longer
    // matches what was written.
    world.alter = [](const FlashRequest& r, std::vector<std::uint8_t>& reply) {
        if (r.unit == test::flashUnit(0) && r.opcode() == link::byte(Opcode::ReadFlash) &&
            requestAddress(r) == 0x1000)
            reply[5] ^= 0x40;
    };
    auto job = runUpdate(units);
    // A failure on unit 0 does not stop unit 1 from being programmed.
    EXPECT_EQ(job->results(), (std::vector<UnitResult>{UnitResult::Failed, UnitResult::Programmed}));
    const ProgressView v = job->view();
    EXPECT_EQ(v.unitText, "Failed 1 units, programmed 1 units");
    EXPECT_EQ(v.overallText, "Overall Progress, done 1 units of 2... (50% done)");
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].caption, "Firmware Update Failed");
    EXPECT_EQ(shell.shown[0].text,
              "There were some errors detected...\n\nPower Down the unit(s), close Orvalink,\n"
              "Power up the units and reconnect, and try again.");
    // The verify stopped at the difference.
    int reads = 0;
    for (const auto& r : world.log)
        reads += r.unit == test::flashUnit(0) && r.opcode() == link::byte(Opcode::ReadFlash);
    // Sixteen 256-byte reads cover 0x000 to 0xF00, and the seventeenth, at 0x1000, finds the
    // difference. Nothing is read after it.
    EXPECT_EQ(reads, 0x1000 / 256 + 1);
}

TEST_F(FirmwareUpdateTest, AUnitDenyingFlashIsGivenUpAtOnce) {
    const auto units = addUnits(2);
    // Answers kFlashDenied only to unit 0's ProgramMode request whose byte 1 is 1. Every other
    // request gets its normal reply.
    world.refuse = [](const FlashRequest& r) -> std::optional<std::uint8_t> {
        if (r.unit == test::flashUnit(0) && r.opcode() == link::byte(Opcode::ProgramMode) &&
            r.bytes[1] == 1)
            return link::reply_status::kFlashDenied;
        return std::nullopt;
    };
    auto job = runUpdate(units);
    EXPECT_EQ(job->results(), (std::vector<UnitResult>{UnitResult::Failed, UnitResult::Programmed}));
    int enters = 0;
    for (const auto& r : world.log)
        enters += r.unit == test::flashUnit(0) && r.opcode() == link::byte(Opcode::ProgramMode);
    // Only one ProgramMode request of any kind reaches unit 0, so the denial is not retried. No
    // erase follows it either.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(world.count(Opcode::EraseSector, 0), 0);
}

TEST_F(FirmwareUpdateTest, AutoStartWithNoUnit) {
    // Auto-start with an empty unit list. The Start button is already disabled before the job
    // ends.
    auto job = std::make_unique<FirmwareUpdate>(setup, std::vector<link::Ipv4Address>{}, image, true);
    EXPECT_FALSE(job->view().startEnabled);
    job->waitUntilEnded({});
    EXPECT_EQ(job->view().unitText, "No Units Connected!");
    EXPECT_EQ(job->counters().programmed, 0);
    ASSERT_EQ(shell.captions(), std::vector<std::string>{"Firmware Update OK"});
    // rfind with position 0 checks only that the text begins with this prefix.
    EXPECT_EQ(shell.shown[0].text.rfind("Update Complete...", 0), 0u);
    job.reset();
    EXPECT_TRUE(host.paired());
}

TEST_F(FirmwareUpdateTest, AUnitThatStopsAnsweringMidWriteFailsAndASecondAttemptSucceeds) {
    const auto units = addUnits(3);
    int writes = 0;
    bool mute = true;
    // Unit 1 stops answering once more than 100 WriteFlash requests have reached it, resent ones
    // included. Clearing mute restores it for the second run.
    world.silence = [&](const FlashRequest& r) {
        if (r.unit != test::flashUnit(1) || !mute) return false;
        if (r.opcode() == link::byte(Opcode::WriteFlash)) ++writes;
        return writes > 100;
    };
    auto first = runUpdate(units);
    EXPECT_EQ(first->results(), (std::vector<UnitResult>{UnitResult::Programmed, UnitResult::Failed,
                                                         UnitResult::Programmed}));
    EXPECT_EQ(first->view().unitText, "Failed 1 units, programmed 2 units");
    EXPECT_EQ(shell.captions(), std::vector<std::string>{"Firmware Update Failed"});
    EXPECT_FALSE(holdsImage(1, image));
    first.reset();

    mute = false;
    auto second = runUpdate(units);
    EXPECT_EQ(second->view().unitText, "Programmed 3 units OK");
    for (int u = 0; u < 3; ++u) EXPECT_TRUE(holdsImage(u, image)) << u;
    second.reset();
    EXPECT_TRUE(host.paired());
    // Two jobs ran, giving four host calls, two for each job.
    EXPECT_EQ(host.calls.size(), 4u);
}

TEST_F(FirmwareUpdateTest, EveryUnitProgrammedDespiteLostRequestsAndReplies) {
    const auto units = addUnits(3);
    for (int u = 0; u < 3; ++u) {
        // Each unit loses about a tenth of requests and a tenth of replies, so finishing depends
        // on sending again.
        world.unit(u).faults().settings().dropRequests = 0.1;
        world.unit(u).faults().settings().dropReplies = 0.1;
    }
    auto job = runUpdate(units);
    EXPECT_EQ(job->view().unitText, "Programmed 3 units OK");
    for (int u = 0; u < 3; ++u) EXPECT_TRUE(holdsImage(u, image)) << u;
    EXPECT_EQ(shell.captions(), std::vector<std::string>{"Firmware Update OK"});
    // Pieces were lost and sent again.
    EXPECT_GT(world.count(Opcode::WriteFlash), 3 * 607 + 50);
}

TEST_F(FirmwareUpdateTest, CancelAsksBeforeTheNextUnit) {
    struct Case {
        units::Answer answer;
        std::vector<UnitResult> results;
        std::size_t questions;
    };
    const Case cases[] = {
        {units::Answer::Yes, {UnitResult::Programmed, UnitResult::NotTried, UnitResult::NotTried}, 1},
        {units::Answer::No, {UnitResult::Programmed, UnitResult::Programmed, UnitResult::Programmed}, 2},
    };
    const auto units = addUnits(3);
    for (const Case& c : cases) {
        // Each case starts with a fresh shell, so questions are counted per case.
        shell = test::ScriptedShell{};
        shell.answers = {c.answer, c.answer, units::Answer::Ok};
        FirmwareUpdate* running = nullptr;
        std::string whileWaiting;  // the unit text once the unit goes on after Cancel
        bool cancelled = false;
        // Requests cancel on every WriteFlash. The first request seen after that records the unit
        // text shown while the current unit finishes.
        world.observe = [&](const FlashRequest& r) {
            if (!running) return;
            if (cancelled && whileWaiting.empty()) whileWaiting = running->view().unitText;
            if (r.opcode() == link::byte(Opcode::WriteFlash)) {
                running->requestCancel();
                cancelled = true;
            }
        };
        // A 1000-byte image keeps each unit short: three pieces of 256 bytes and one of 232.
        auto job = std::make_unique<FirmwareUpdate>(setup, units, testImage(1000), false);
        running = job.get();
        ASSERT_TRUE(job->start());
        job->waitUntilEnded({});
        // The hook captures running and cancelled, which are locals of this pass. It is cleared
        // before they go out of scope.
        world.observe = nullptr;
        EXPECT_EQ(job->results(), c.results);
        std::size_t questions = 0;
        for (const auto& b : shell.shown) {
            if (b.text != "Are you sure you want stop?") continue;
            ++questions;
            EXPECT_EQ(b.caption, "Update Firmware");
            EXPECT_EQ(b.buttons, units::Buttons::YesNo);
        }
        EXPECT_EQ(questions, c.questions);
        // The unit in hand is finished first, and the dialog says so.
        EXPECT_EQ(whileWaiting.rfind("Stopping after this unit... (", 0), 0u) << whileWaiting;
    }
}

TEST_F(FirmwareUpdateTest, DialogClosedWhileTheStopQuestionWaits) {
    const auto units = addUnits(2);
    auto job = std::make_unique<FirmwareUpdate>(setup, units, image, false);
    // Cancel is requested before start, so the stop question comes up before the first unit.
    job->requestCancel();
    ASSERT_TRUE(job->start());
    while (!job->questions().pending()) std::this_thread::yield();
    // Destroying the job while the question is pending must answer it and end the thread. No unit
    // is contacted and no message box is shown.
    job.reset();  // stop, the question answered for the user, thread joined
    EXPECT_EQ(world.count(Opcode::Identify), 0);
    EXPECT_TRUE(host.paired());
    EXPECT_TRUE(shell.shown.empty());
}

TEST_F(FirmwareUpdateTest, ThreadThatCannotStart) {
    const auto units = addUnits(1);
    auto job = std::make_unique<FirmwareUpdate>(setup, units, image, false);
    // Makes the next thread start fail, so start() returns false and the problem box is the only
    // message shown.
    JobThread::failNextStartForTest();
    EXPECT_FALSE(job->start());
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].text, "Problem running update thread, check for software updates");
    EXPECT_EQ(shell.shown[0].caption, "Remote Update Problem");
    job.reset();
    EXPECT_TRUE(host.paired());
}

TEST_F(FirmwareUpdateTest, ProgressIsReadableWhileTheThreadRuns) {
    const auto units = addUnits(2);
    auto job = std::make_unique<FirmwareUpdate>(setup, units, image, false);
    ASSERT_TRUE(job->start());
    int lastOverall = 0;
    bool monotonic = true;
    // Reads the view from the test thread while the job runs, calling poll on each pass. The
    // overall percent must never fall, and the unit percent never exceeds 100.
    while (job->running()) {
        const ProgressView v = job->view();
        monotonic = monotonic && v.overallPercent >= lastOverall;
        lastOverall = v.overallPercent;
        EXPECT_LE(v.unitPercent, 100);
        job->poll();
    }
    job->waitUntilEnded({});
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(job->view().overallPercent, 100);
}

}  // namespace
}  // namespace quadrel::maintenance
