// The poll driver: which units it polls, how it counts failures, and the
// statuses it gives.
#include <gtest/gtest.h>

#include "tests/units/controller_fixture.h"
#include "units/edits.h"
#include "units/poll_driver.h"

namespace quadrel::test {
namespace {

using link::Opcode;
using units::UnitStatus;

class PollDriverTest : public ControllerTest {
protected:
    units::ActiveEntry& entry() { return table[0]; }
    units::UnitController& controller() { return *table[0].controller; }
    void addUnit() {
        table[0].record = record;
        table.count = 1;
        table[0].controller = units::UnitController::create(context, table[0].record, 0);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) driver.tick();
    }
    // Refuses the poll with a unit status byte (7: DSP time-out, 111).
    void refusePolls(std::uint8_t statusByte) {
        unit.refuse[link::byte(Opcode::StatusPoll)] = statusByte;
    }

    units::ActiveTable table;
    int redraws = 0;
    units::PollDriver driver{table, [this] { ++redraws; }};
};

TEST_F(PollDriverTest, UnitIsNotRespondingAtTheEleventhEqualFailure) {
    addUnit();
    unit.mute = true;
    ticks(10);
    EXPECT_EQ(entry().record.status, UnitStatus::Available);
    EXPECT_EQ(entry().failures, 10);
    EXPECT_EQ(entry().lastFailure, link::code(link::Status::UdpTimeout));
    EXPECT_TRUE(controller().error());
    ticks(1);
    EXPECT_EQ(entry().record.status, UnitStatus::NotResponding);
    EXPECT_EQ(controller().status(), UnitStatus::NotResponding);
    EXPECT_EQ(entry().failures, 0);
    // A unit marked not responding is no longer polled.
    unit.forget();
    ticks(3);
    EXPECT_TRUE(unit.opcodes.empty());
    EXPECT_EQ(redraws, 14);
    // The run totals count every poll made and every one that failed.
    EXPECT_EQ(entry().polls, 11u);
    EXPECT_EQ(entry().failedPolls, 11u);
}

TEST_F(PollDriverTest, At192KilohertzTheLimitIsFifteen) {
    unit.params[9] = 5u << 4;
    addUnit();
    refusePolls(link::reply_status::kDspTimeout);
    ticks(15);
    EXPECT_EQ(entry().record.status, UnitStatus::Available);
    ticks(1);
    EXPECT_EQ(entry().record.status, UnitStatus::NotResponding);
}

TEST_F(PollDriverTest, LimitFollowsTheSampleRate) {
    units::ParameterImage image;
    for (std::uint32_t rate = 0; rate < 8; ++rate) {
        image[9] = rate << 4 | 0x0B;
        EXPECT_EQ(units::pollFailureLimit(image), rate >= 5 ? 15 : 10) << rate;
    }
}

TEST_F(PollDriverTest, AlternatingFailureCodesNeverReachTheLimit) {
    addUnit();
    for (int i = 0; i < 30; ++i) {
        unit.mute = i % 2 == 0;
        refusePolls(link::reply_status::kDspTimeout);
        driver.tick();
        ASSERT_EQ(entry().failures, 1) << i;
    }
    EXPECT_EQ(entry().record.status, UnitStatus::Available);
    EXPECT_EQ(entry().lastFailure, link::code(link::Status::TargetDspTimeout));
}

TEST_F(PollDriverTest, AGoodPollClearsTheCount) {
    addUnit();
    refusePolls(link::reply_status::kDspTimeout);
    ticks(9);
    EXPECT_EQ(entry().failures, 9);
    EXPECT_EQ(entry().lastFailure, link::code(link::Status::TargetDspTimeout));
    EXPECT_TRUE(controller().error());
    ticks(1);
    EXPECT_EQ(entry().record.status, UnitStatus::Available);
    ticks(1);
    EXPECT_EQ(entry().record.status, UnitStatus::NotResponding);  // the 11th failure

    table.clear();
    addUnit();
    ticks(10);
    unit.refuse.clear();
    driver.tick();
    EXPECT_EQ(entry().failures, 0);
    EXPECT_EQ(entry().lastFailure, 0u);
    EXPECT_FALSE(controller().error());
    refusePolls(link::reply_status::kDspTimeout);
    ticks(10);
    EXPECT_EQ(entry().record.status, UnitStatus::Available);
    EXPECT_EQ(entry().polls, 21u);
    EXPECT_EQ(entry().failedPolls, 20u);
}

// A unit that stops answering while edits wait for it is marked at its 11th
// failure, and no push slips in between the failed polls: the worker counts
// each failure before it does anything else.
TEST_F(PollDriverTest, AMutedUnitIsMarkedAndNotPushedToWhileEditsWait) {
    addUnit();
    unit.forget();
    unit.mute = true;
    for (int i = 0; i < 10; ++i) {
        (void)controller().edit([i](units::ParameterImage& im) {
            im[9] = static_cast<std::uint32_t>(i) << 4;
            return true;
        });
        driver.tick();
        controller().syncRound();
    }
    EXPECT_EQ(entry().record.status, UnitStatus::Available);
    EXPECT_EQ(unit.count(Opcode::WriteParameters), 0);
    EXPECT_EQ(unit.count(Opcode::ReadParameters), 0);
    driver.tick();
    EXPECT_EQ(entry().record.status, UnitStatus::NotResponding);
}

TEST_F(PollDriverTest, RefusalByAReservedUnitGives90AtOnce) {
    addUnit();
    refusePolls(link::reply_status::kReserved);
    driver.tick();
    EXPECT_EQ(entry().record.status, UnitStatus::Reserved);
    EXPECT_TRUE(controller().error());
    unit.forget();
    driver.tick();
    EXPECT_TRUE(unit.opcodes.empty());
}

TEST_F(PollDriverTest, UnitWithoutALinkIsNotRespondingAndItsCountCleared) {
    addUnit();
    refusePolls(link::reply_status::kDspTimeout);
    ticks(3);
    controller().disconnect();
    driver.tick();
    EXPECT_EQ(entry().record.status, UnitStatus::NotResponding);
    EXPECT_EQ(entry().failures, 0);
    EXPECT_FALSE(controller().error());
}

TEST_F(PollDriverTest, UnitThatMissedIdentifyIsConnectedByItsFirstGoodPoll) {
    unit.refuse[link::byte(Opcode::Identify)] = link::reply_status::kDspTimeout;
    addUnit();
    EXPECT_EQ(entry().record.status, UnitStatus::NoIdentify);
    // An edit made meanwhile (a settings file loaded, say) waits for the
    // unit and is written once it answers; one made before the first poll
    // went out only with some later edit, if one came.
    (void)controller().edit(
        [](units::ParameterImage& im) { return units::setGain(im, 0, 40, units::GainSource::Knob); });
    controller().syncRound();
    EXPECT_EQ(unit.count(Opcode::WriteParameters), 0);
    EXPECT_TRUE(controller().dirty());
    refusePolls(link::reply_status::kDspTimeout);
    ticks(2);
    EXPECT_EQ(entry().record.status, UnitStatus::NoIdentify);
    unit.refuse.clear();
    driver.tick();
    EXPECT_EQ(entry().record.status, UnitStatus::Available);
    controller().syncRound();
    EXPECT_EQ(units::channel_word::micCode(unit.params[5]), 26u);
}

TEST_F(PollDriverTest, OnlyConnectedUnitsArePolledAndTheTimerStartsForThem) {
    units::ManualTimers timers;
    record.status = UnitStatus::Placeholder;
    addUnit();
    unit.forget();
    driver.tick();
    EXPECT_TRUE(unit.opcodes.empty());
    EXPECT_EQ(redraws, 1);
    driver.startTimerIfNeeded(timers);
    EXPECT_FALSE(timers.running(units::kPollTimerId));

    table.clear();
    record.status = UnitStatus::Available;
    addUnit();
    driver.startTimerIfNeeded(timers);
    EXPECT_TRUE(timers.running(units::kPollTimerId));
}

}  // namespace
}  // namespace quadrel::test
