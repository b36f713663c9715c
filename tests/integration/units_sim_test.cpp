// Unit controllers, their workers and the poll driver against simulated
// units on the test network: connection, polls, pushes, changes made on the
// unit, failures the simulator injects. The workers poll on their own (the
// poll timer runs); a tick shows what they reported.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/integration/sim_fixture.h"
#include "tests/support/scripted_shell.h"
#include "units/active_entry.h"
#include "units/edits.h"
#include "units/message_queue.h"
#include "units/poll_driver.h"
#include "units/unit_controller.h"

namespace quadrel::test {
namespace {

using namespace std::chrono_literals;
using units::ParameterImage;
using units::UnitStatus;

// Short link time-outs keep the failure paths quick.
constexpr std::uint32_t kTestLinkTimeout = 50'000;

// Gives each test its own simulator, an active table of unit controllers that share one context,
// and a poll driver with manual timers. Tests then tick the driver and read what the controllers
// and the simulated units report.
class UnitsSim : public SimFixture {
protected:
    // Runs before any member is destroyed, so the controllers go while the simulator, transport
    // and driver still exist.
    void TearDown() override { table.clear(); }

    void activate(int count) {
        startUnits(count);
        // An ASSERT inside startUnits only returns from startUnits, so the fatal failure has to be
        // checked here before the table is filled.
        if (HasFatalFailure()) return;
        for (int i = 0; i < count; ++i) {
            units::ActiveEntry& e = table[static_cast<std::size_t>(i)];
            e.record.address = testUnit(i);
            e.record.status = UnitStatus::Available;
            e.controller = units::UnitController::create(context, e.record, i);
        }
        // The count is set only after every entry holds a controller, so the driver never sees an
        // empty slot.
        table.count = static_cast<std::size_t>(count);
        // Starts the poll timer, so the workers poll on their own from here on.
        driver.startTimerIfNeeded(timers);
    }
    units::UnitController& controller(int i) { return *table[static_cast<std::size_t>(i)].controller; }
    units::ActiveEntry& entry(int i) { return table[static_cast<std::size_t>(i)]; }

    // Reads the simulated unit's own parameter words through withUnit, for comparison with the
    // controller's image.
    sim::ParameterWords unitWords(int i) {
        sim::ParameterWords words{};
        server->withUnit(testUnit(i), [&](sim::SimUnit& u) { words = u.parameters(); });
        return words;
    }
    // Ticks the poll driver every 20 ms until `done` or `limit` passes.
    bool tickUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            driver.tick();
            if (done()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return done();
    }
    // True only when no edit is waiting to be sent and the unit's words equal the controller's
    // current image word for word.
    bool unitHoldsCurrentImage(int i) {
        return !controller(i).dirty() && unitWords(i) == controller(i).current().words;
    }

    units::MessageQueue messages;
    ScriptedShell shell;
    units::VersionNotices notices;
    std::vector<std::string> renames;
    units::ControllerContext context{
        transport,
        platform::MicroClock::process(),
        messages,
        shell,
        notices,
        [this](std::uint32_t, const std::string& name) { renames.push_back(name); },
        nullptr,
        nullptr,
        // Connections use the normal time-out, so a busy machine cannot turn a
        // slow first answer into a failure; tests that want failures shorten
        // the link's time-out just before their ticks.
        units::kUnitLinkTimeout,
        50'000,  // the simulator needs no time after a rename
        true};
    units::ActiveTable table;
    units::PollDriver driver{table, nullptr};
    units::ManualTimers timers;
};

// The catalogue check compares name, id and availability entry by entry with the simulator's list,
// and the name must be "QUADREL n" padded to 12 characters.
TEST_F(UnitsSim, SeveralUnitsConnectReadTheirCatalogueAndTakeEdits) {
    ASSERT_NO_FATAL_FAILURE(activate(3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entry(i).record.status, UnitStatus::Available) << i;
        EXPECT_EQ(controller(i).current().words, unitWords(i)) << i;
        EXPECT_EQ(entry(i).record.nameText(), "QUADREL " + std::to_string(i + 1) + "   ");
        std::vector<sim::ModelEntry> models;
        server->withUnit(testUnit(i), [&](sim::SimUnit& u) { models = u.catalogue(); });
        ASSERT_FALSE(models.empty());
        ASSERT_EQ(controller(i).catalogue().size(), models.size());
        for (std::size_t m = 0; m < models.size(); ++m) {
            EXPECT_EQ(controller(i).catalogue()[m].name, models[m].name);
            EXPECT_EQ(controller(i).catalogue()[m].id, models[m].id);
            EXPECT_EQ(controller(i).catalogue()[m].availability, models[m].availability);
        }
    }
    for (int i = 0; i < 3; ++i) {
        (void)controller(i).edit([i](ParameterImage& image) {
            return units::setGain(image, i, 40 + i, units::GainSource::Knob) &&
                   units::toggleSwitch(image, 3, units::Switch::Phantom);
        });
    }
    EXPECT_TRUE(tickUntil([&] {
        return unitHoldsCurrentImage(0) && unitHoldsCurrentImage(1) && unitHoldsCurrentImage(2);
    }));
    EXPECT_EQ(unitWords(2)[7] & 0x7F, 28u);  // 42 dB on channel 2 of unit 3
    // No message reached the shell while the three units took their edits.
    EXPECT_TRUE(shell.shown.empty());
}

TEST_F(UnitsSim, ChangeMadeOnTheUnitWinsOverAnUnsentEdit) {
    ASSERT_NO_FATAL_FAILURE(activate(1));
    // The worker idle, the push held back as failing polls would hold it.
    driver.stopTimer(timers);
    (void)controller(0).fullRead();  // waits for the poll in hand
    // Set after the poll in hand, so the edit below stays unsent while the unit is changed.
    controller(0).setError(true);
    (void)controller(0).edit([](ParameterImage& image) {
        return units::setGain(image, 0, 70, units::GainSource::Knob);
    });
    // Unit numbers in control lines count from 1, so unit 1 is entry 0.
    control("set 1 5 0x80000010");
    control("set 1 30 0x12345678");
    driver.startTimerIfNeeded(timers);
    // Word 30 arriving shows that the controller has taken the unit's change; word 5 must then
    // hold the unit's value, not the unsent edit.
    EXPECT_TRUE(tickUntil([&] { return controller(0).current()[30] == 0x12345678u; }));
    EXPECT_EQ(controller(0).current()[5], 0x80000010u);
    EXPECT_EQ(controller(0).current()[30], 0x12345678u);
    EXPECT_FALSE(controller(0).error());
    // The edit is then dropped rather than pushed: once the controller is clean, the unit still
    // holds its own word 5.
    EXPECT_TRUE(tickUntil([&] { return !controller(0).dirty(); }));
    EXPECT_EQ(unitWords(0)[5], 0x80000010u);
}

TEST_F(UnitsSim, SilentUnitIsNotRespondingAtTheEleventhEqualFailure) {
    ASSERT_NO_FATAL_FAILURE(activate(1));
    EXPECT_TRUE(tickUntil([&] { return entry(0).polls > 0; }));
    EXPECT_EQ(entry(0).failedPolls, 0u);
    control("fault 1 mute on");
    // The link time-out is shortened inside the check, so each tick after it runs with the short
    // time-out and the failures come quickly.
    EXPECT_TRUE(tickUntil(
        [&] {
            controller(0).setLinkTimeout(kTestLinkTimeout);
            return entry(0).record.status != UnitStatus::Available;
        },
        30s));
    EXPECT_EQ(entry(0).record.status, UnitStatus::NotResponding);
    // At its 11th failed poll, and it is polled no more.
    driver.tick();
    // One more tick brings the count to 11; after 300 ms and another tick it must still be 11,
    // because a unit that is not responding is polled no more.
    EXPECT_EQ(entry(0).failedPolls, 11u);
    std::this_thread::sleep_for(300ms);
    driver.tick();
    EXPECT_EQ(entry(0).failedPolls, 11u);
}

TEST_F(UnitsSim, UnitReservedByAnotherComputerGets90) {
    ASSERT_NO_FATAL_FAILURE(activate(2));
    // "reserve 2" acts on the second unit, entry 1; entry 0 must stay Available.
    control("reserve 2");
    EXPECT_TRUE(tickUntil([&] { return entry(1).record.status != UnitStatus::Available; }));
    EXPECT_EQ(entry(0).record.status, UnitStatus::Available);
    EXPECT_EQ(entry(1).record.status, UnitStatus::Reserved);
}

TEST_F(UnitsSim, ClipLightsRedAndHoldsAmberAfterASecond) {
    ASSERT_NO_FATAL_FAILURE(activate(1));
    // "clip 1 2" lights channel 2 of unit 1, which is indicators(1).
    control("clip 1 2");
    const auto lit = std::chrono::steady_clock::now();  // before the poll that reports it
    ASSERT_TRUE(tickUntil([&] { return controller(0).indicators(1).clip == units::ClipState::Red; }));
    EXPECT_TRUE(tickUntil([&] { return controller(0).indicators(1).clip == units::ClipState::Held; },
                          5s));
    // The Held state must not come sooner than one second after the clip was lit.
    EXPECT_GE(std::chrono::steady_clock::now() - lit, 1s);
    EXPECT_EQ(controller(0).indicators(0).clip, units::ClipState::Off);
}

TEST_F(UnitsSim, RenameOnTheUnitReachesTheRecordAndTheRoster) {
    ASSERT_NO_FATAL_FAILURE(activate(1));
    control("name 1 STUDIO");
    // The rename shows one wait window and hides it, and the link must be back before the record
    // is checked.
    EXPECT_TRUE(tickUntil([&] { return shell.waitWindowsHidden == 1 && controller(0).hasLink(); }));
    EXPECT_EQ(renames, std::vector<std::string>{"STUDIO"});
    EXPECT_EQ(entry(0).record.nameText(), "STUDIO      ");
    EXPECT_EQ(shell.waitWindows.size(), 1u);
    // Later polls must leave the unit Available and must not report the rename again.
    EXPECT_TRUE(tickUntil([&] { return entry(0).polls > 3; }));
    EXPECT_EQ(entry(0).record.status, UnitStatus::Available);
    EXPECT_EQ(renames.size(), 1u);
}

TEST_F(UnitsSim, NoEditIsLostWhenRepliesGetLost) {
    ASSERT_NO_FATAL_FAILURE(activate(1));
    // With replies dropped, each of the eight edits is followed by a tick with the short time-out,
    // so lost replies hit while edits are still pending.
    control("fault 1 drop-replies 0.3");
    for (int i = 0; i < 8; ++i) {
        (void)controller(0).edit([i](ParameterImage& image) {
            // Edit i sets channel i % 4, so the last gains are 40, 45, 50 and 55 dB, from i = 4 to
            // 7.
            return units::setGain(image, i % 4, 20 + 5 * i, units::GainSource::Knob);
        });
        controller(0).setLinkTimeout(kTestLinkTimeout);
        driver.tick();
        std::this_thread::sleep_for(30ms);
    }
    // The short time-out is set again before every tick, because the controller's setting is what
    // each new attempt uses.
    EXPECT_TRUE(tickUntil(
        [&] {
            controller(0).setLinkTimeout(kTestLinkTimeout);
            return unitHoldsCurrentImage(0);
        },
        40s));
    const ParameterImage last = controller(0).current();
    // Each of the four channels must have a nonzero mic code in the final image.
    for (int c = 0; c < 4; ++c) EXPECT_NE(units::channel_word::micCode(last.channelWord(c)), 0u);
}

}  // namespace
}  // namespace quadrel::test
