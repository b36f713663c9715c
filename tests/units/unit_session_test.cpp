// The unit session: what every front-end's units are built from. The
// controllers must get the front-end's hooks, its timers and the session's
// own linking, whichever way the session was made.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/units/controller_fixture.h"
#include "units/edits.h"
#include "units/unit_session.h"

namespace quadrel::test {
namespace {

using units::UnitStatus::Available;

class UnitSessionTest : public ControllerTest {
protected:
    units::Roster rosterOfOne() {
        units::Roster roster;
        (void)roster.persistent().active.append(record);
        roster.resetWorking();
        return roster;
    }
    std::vector<units::Message> linkChanges(units::MessageQueue& queue) {
        std::vector<units::Message> out;
        while (auto m = queue.take())
            if (m->id == units::msg::kAbsoluteLinkChange) out.push_back(*m);
        return out;
    }
};

TEST_F(UnitSessionTest, TheApplicationsHooksAndTimersReachTheControllers) {
    unit.version = link::FirmwareVersion{1, 0, 0};  // older: the update is offered
    shell.answers.push_back(units::Answer::Yes);
    units::ManualTimers timers;
    int ticks = 0;
    units::UnitSession session({.transport = transport,
                                .clock = clock,
                                .shell = shell,
                                .timers = &timers,
                                .afterPollTick = [&] { ++ticks; },
                                .renameInRoster =
                                    [this](std::uint32_t id, const std::string& name) {
                                        renames.emplace_back(id, name);
                                    },
                                .startFirmwareUpdate = [this] { ++firmwareUpdates; },
                                .renameWait = 1'000,
                                .runWorker = false});
    units::Roster roster = rosterOfOne();
    ASSERT_TRUE(session.active().applyActiveList(roster));
    EXPECT_EQ(firmwareUpdates, 1);
    EXPECT_TRUE(timers.running(units::kPollTimerId));
    session.active().pollTick();
    EXPECT_EQ(ticks, 1);
    ASSERT_EQ(session.controller().changeUnitName("NEW NAME"), link::Status::Ok);
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].second, "NEW NAME    ");
}

TEST_F(UnitSessionTest, AToolsSessionClaimsTheUnitFollowsItsLinksAndPushesOnlyWhenAsked) {
    unit.params[units::word::kUnitLink] = 0x03;  // channel 1 on absolute bus 3
    units::UnitSession session(transport, record.address, shell);
    units::UnitController& c = session.controller();
    EXPECT_EQ(c.status(), Available);
    EXPECT_EQ(c.current().words, unit.params);
    EXPECT_EQ(session.linking().busOf(0), 3);  // the unit's own links adopted

    // A change made on the unit, on a linked channel, goes to its bus.
    unit.setFromPanel(units::word::channel(0), unit.params[units::word::channel(0)] + 5);
    ASSERT_EQ(session.poll(), link::Status::Ok);
    EXPECT_EQ(linkChanges(session.messages()),
              (std::vector<units::Message>{{units::msg::kAbsoluteLinkChange, 0, 3}}));

    unit.forget();
    (void)c.edit([](units::ParameterImage& image) {
        return units::toggleSwitch(image, 2, units::Switch::Phantom);
    });
    EXPECT_TRUE(unit.writes.empty());  // no worker of its own
    EXPECT_TRUE(session.pushPending(1'000));
    EXPECT_EQ(unit.params, c.current().words);

    // A write whose request is lost is written again once a poll has read
    // the unit's change report; the tool polls for it.
    unit.loseRequests[link::byte(link::Opcode::WriteParameters)] = 1;
    (void)c.edit([](units::ParameterImage& image) {
        return units::toggleSwitch(image, 2, units::Switch::Phantom);
    });
    EXPECT_TRUE(session.pushPending(1'000));
    EXPECT_EQ(unit.params, c.current().words);
}

// An Identify lost at the start leaves the unit unclaimed (97). Its edits
// used to be dropped unsent by the push while pushPending reported them
// taken; now they wait, and the first good poll claims the unit as the poll
// timer does.
TEST_F(UnitSessionTest, AnEditToAnUnclaimedUnitIsNotReportedTakenAndGoesOutOnceClaimed) {
    unit.refuse[link::byte(link::Opcode::Identify)] = link::reply_status::kDspTimeout;
    units::UnitSession session(transport, record.address, shell);
    units::UnitController& c = session.controller();
    ASSERT_EQ(c.status(), units::UnitStatus::NoIdentify);
    (void)c.edit([](units::ParameterImage& image) {
        return units::toggleSwitch(image, 2, units::Switch::Phantom);
    });
    EXPECT_FALSE(session.pushPending(100));
    EXPECT_TRUE(c.dirty());

    unit.refuse.clear();
    ASSERT_EQ(session.poll(), link::Status::Ok);
    EXPECT_EQ(c.status(), Available);
    EXPECT_TRUE(session.pushPending(1'000));
    EXPECT_EQ(unit.params, c.current().words);
}

// A tool works on the unit's words: while they cannot be read, its poll
// fails (an edit checked against the default image reported done for
// nothing sent).
TEST_F(UnitSessionTest, AToolsPollFailsWhileTheUnitsWordsCannotBeRead) {
    unit.fullReadWords = 10;  // every 64-word read comes back short
    units::UnitSession session(transport, record.address, shell);
    EXPECT_EQ(session.poll(), units::kFullReadShort);
    unit.fullReadWords = 64;
    EXPECT_EQ(session.poll(), link::Status::Ok);
    EXPECT_TRUE(session.controller().wordsRead());
}

TEST_F(UnitSessionTest, AToolsSessionWithoutAnAddressShowsThePlaceholders) {
    units::UnitSession session(transport, std::nullopt, shell);
    ASSERT_EQ(session.active().count(), 3u);
    EXPECT_EQ(session.active().entry(0).record.nameText(), units::kPlaceholderName);
    EXPECT_FALSE(session.controller().hasLink());
    EXPECT_TRUE(net.sent.empty());
}

}  // namespace
}  // namespace quadrel::test
