// The sync thread running for real against the scripted unit while the test
// thread edits and polls, as the UI thread would. What is checked is the end
// state (the unit holds the last image) and, under ThreadSanitizer, that the
// threads share nothing unguarded.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/units/controller_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using namespace std::chrono_literals;

bool waitUntilClean(units::UnitController& c) {
    for (int i = 0; i < 2500 && c.dirty(); ++i) std::this_thread::sleep_for(2ms);
    return !c.dirty();
}

TEST_F(ControllerTest, SyncThreadSendsEveryEditWhileTheUiThreadEditsAndPolls) {
    context.runSyncThread = true;
    auto c = create();
    for (int i = 0; i < 200; ++i) {
        const int channel = i % 4;
        (void)c->edit([&](units::ParameterImage& image) {
            return units::setGain(image, channel, 14 + i % 60, units::GainSource::Knob);
        });
        if (i % 10 == 0) (void)c->pollUnit();
        if (i % 7 == 0) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(waitUntilClean(*c));
    const units::ParameterImage last = c->current();
    c.reset();  // joins the sync thread: the unit's block is ours to read
    EXPECT_EQ(unit.params, last.words);
    EXPECT_EQ(unit.opcodes.back(), link::byte(link::Opcode::Release));
}

// With nothing to send the thread makes no rounds at all (it used to wake
// every 10 ms), yet every edit still wakes it and is sent.
TEST_F(ControllerTest, AnIdleSyncThreadSleepsUntilAnEditWakesIt) {
    context.runSyncThread = true;
    auto c = create();
    // The thread's first round, made as it starts.
    for (int i = 0; i < 2500 && c->syncRounds() == 0; ++i) std::this_thread::sleep_for(2ms);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitUntilClean(*c));
        const std::uint64_t rounds = c->syncRounds();
        std::this_thread::sleep_for(40ms);
        EXPECT_EQ(c->syncRounds(), rounds) << "no rounds while clean";
        (void)c->edit([&](units::ParameterImage& image) {
            return units::setGain(image, i, 30 + i, units::GainSource::Knob);
        });
    }
    ASSERT_TRUE(waitUntilClean(*c));
    const units::ParameterImage last = c->current();
    c.reset();
    EXPECT_EQ(unit.params, last.words);
}

TEST_F(ControllerTest, DestructionStopsAnIdleSyncThreadAndReleasesTheUnit) {
    context.runSyncThread = true;
    auto c = create();
    c.reset();  // a sync thread that did not stop would hang here (the test's time-out)
    EXPECT_EQ(unit.opcodes.back(), link::byte(link::Opcode::Release));
}

}  // namespace
}  // namespace quadrel::test
