// Applying the roster's active list to the application's active table.
#include <gtest/gtest.h>

#include <vector>

#include "tests/units/controller_fixture.h"
#include "units/active_units.h"
#include "units/edits.h"
#include "units/link_messages.h"
#include "units/linking.h"

namespace quadrel::test {
namespace {

using units::UnitStatus::Available;
using units::UnitStatus::Placeholder;

// Builds on ControllerTest's fake unit, network and clock, and adds a roster, manual timers and
// the active table under test. The tests drive apply and the resulting traffic by hand.
class ActiveUnitsTest : public ControllerTest {
protected:
    // Unit n lives at 10.77.0.(10+n) with identifier 0x51AD0000+n. It is stored as NotResponding
    // so a test can see applyActiveList mark it Available.
    units::UnitRecord stored(int n) {
        units::UnitRecord r;
        r.address = platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(10 + n));
        r.identifier = 0x51AD0000u + static_cast<std::uint32_t>(n);
        r.setName("QUADREL");
        r.status = units::UnitStatus::NotResponding;
        return r;
    }
    // Replaces the whole stored active list, then calls resetWorking. The hole test below repeats
    // resetWorking after editing the persistent block, so both blocks carry the change.
    void storeActive(std::initializer_list<int> units) {
        roster.persistent().active = units::UnitList{};
        for (int n : units) (void)roster.persistent().active.append(stored(n));
        roster.resetWorking();
    }
    // Counts every datagram sent so far whose first byte is the opcode, across the whole test.
    // Tests take a baseline first and compare against it.
    int count(std::uint8_t opcode) const {
        int n = 0;
        for (const auto& d : net.sent) n += d.bytes[0] == opcode;
        return n;
    }

    units::ManualTimers timers;
    int redraws = 0;
    units::Roster roster;
    // Declared after timers and roster because members are built in declaration order, and
    // ActiveUnits is handed the base context and these timers. The callback only counts redraws.
    units::ActiveUnits active{context, timers, [this] { ++redraws; }};
};

// An empty roster still yields three placeholder entries with the default image and no link. With
// nothing real to talk to, no poll timer starts and nothing is sent.
TEST_F(ActiveUnitsTest, EmptyListGivesThreeDemoUnitsAndNoPolling) {
    EXPECT_TRUE(active.applyActiveList(roster));
    ASSERT_EQ(active.count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(active.entry(i).record.nameText(), "DEMO UNIT");
        EXPECT_EQ(active.entry(i).record.status, Placeholder);
        EXPECT_EQ(active.controller(i)->current(), units::ParameterImage::defaultImage());
        EXPECT_FALSE(active.controller(i)->hasLink());
    }
    EXPECT_FALSE(timers.running(units::kPollTimerId));
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(ActiveUnitsTest, SameAddressesReconnectWithoutRebuilding) {
    storeActive({1, 2});
    EXPECT_TRUE(active.applyActiveList(roster));
    ASSERT_EQ(active.count(), 2u);
    EXPECT_EQ(active.entry(0).record.status, Available);
    EXPECT_TRUE(timers.running(units::kPollTimerId));
    units::UnitController* first = active.controller(0);
    const int reserves = count(2);

    // The second apply must visibly undo both of these: unit 1 becomes Available again and polling
    // restarts.
    active.entry(1).setStatus(units::UnitStatus::NotResponding);
    timers.stop(units::kPollTimerId);
    // Unchanged addresses make apply return false and keep the same controllers. The units are
    // only reserved again, so opcode 33 stays at the two sent when they were first built.
    EXPECT_FALSE(active.applyActiveList(roster));
    EXPECT_EQ(active.controller(0), first);
    EXPECT_EQ(count(33), 2);  // not rebuilt: no new version checks
    EXPECT_EQ(active.entry(1).record.status, Available);
    EXPECT_EQ(count(2), reserves + 2);  // each unit claimed again
    EXPECT_TRUE(timers.running(units::kPollTimerId));
}

TEST_F(ActiveUnitsTest, NewOrderRebuildsEveryController) {
    storeActive({1, 2});
    ASSERT_TRUE(active.applyActiveList(roster));
    // Baseline version checks after the first build. Reversing the order replaces both
    // controllers, so two more are expected.
    const int versionChecks = count(33);
    storeActive({2, 1});
    EXPECT_TRUE(active.applyActiveList(roster));
    EXPECT_EQ(count(33), versionChecks + 2);  // new controllers check the firmware again
    EXPECT_EQ(active.entry(0).record.identifier, stored(2).identifier);
    // The controller's unit index follows its new position in the table.
    EXPECT_EQ(active.controller(1)->unitIndex(), 1);
}

// An empty slot in the stored active list is no unit: the list is compacted
// (in the persistent block and the working copy) before the table is built,
// and nothing is ever sent to address 0.
TEST_F(ActiveUnitsTest, EmptySlotsInTheStoredListAreNoUnits) {
    // holes are slot indexes whose address is zeroed. left is the stored(n) numbers expected to
    // remain after compaction, in order.
    struct Case {
        const char* what;
        std::vector<std::size_t> holes;
        std::vector<int> left;
    };
    const std::vector<Case> cases = {
        {"hole in the middle", {1}, {1, 3}},
        {"hole first and last", {0, 2}, {2}},
        {"only holes", {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        storeActive({1, 2, 3});
        for (std::size_t h : c.holes) roster.persistent().active.records[h].address = {};
        roster.resetWorking();
        // Cleared so that the address check at the end sees only this round's datagrams.
        net.sent.clear();
        (void)active.applyActiveList(roster);
        for (const units::RosterBlock* block : {&roster.persistent(), &roster.working()}) {
            ASSERT_EQ(block->active.count, c.left.size()) << c.what;
            for (std::size_t i = 0; i < c.left.size(); ++i)
                EXPECT_EQ(block->active.records[i].identifier, stored(c.left[i]).identifier) << c.what;
            // The slot after the last kept record must be an empty record. Compaction clears the
            // tail rather than only lowering count.
            EXPECT_EQ(block->active.records[c.left.size()], units::UnitRecord{}) << c.what;
        }
        if (c.left.empty()) {
            // When every slot is a hole, the table falls back to the three demo units from the
            // empty-list case.
            EXPECT_EQ(active.count(), 3u) << c.what << ": the demo units";
        } else {
            ASSERT_EQ(active.count(), c.left.size()) << c.what;
            for (std::size_t i = 0; i < c.left.size(); ++i)
                EXPECT_EQ(active.entry(i).record.identifier, stored(c.left[i]).identifier) << c.what;
        }
        for (const auto& d : net.sent)
            EXPECT_NE(d.to.address, platform::Ipv4Address{}) << c.what;
    }
}

TEST_F(ActiveUnitsTest, UnitHeldLinksAreAdoptedWithoutCountingAsEdits) {
    // Both units answer with the same block: channel 0 on absolute bus 2,
    // channel 2 on relative bus 2. Unit 1's channel 0 joins unit 0's and
    // takes over its settings, which clears its per-channel word.
    unit.params[units::word::kUnitLink] = 0x00120002;
    // A non-zero per-channel word on the unit, so the test can see it cleared on the unit that
    // joins.
    unit.params[units::word::channelExtra(0)] = 9;
    storeActive({1, 2});
    ASSERT_TRUE(active.applyActiveList(roster));
    units::Linking linking(active, messages);
    // Global channels run four per unit, so 4 and 6 are unit 1's channels 0 and 2.
    EXPECT_EQ(linking.adoptUnitLinks(),
              (std::vector<units::LinkAssignment>{{0, 2}, {2, 10}, {4, 2}, {6, 10}}));
    units::UnitController& joined = *active.controller(1);
    EXPECT_EQ(joined.current()[units::word::channelExtra(0)], 0u);
    // Adoption leaves the joined controller dirty. The sync round then writes the take-over to the
    // unit and clears dirty, but the edited indicator stays off.
    ASSERT_TRUE(joined.dirty());
    unit.forget();
    joined.syncRound();
    EXPECT_FALSE(joined.dirty());
    EXPECT_FALSE(unit.writes.empty());  // the take-over is sent
    EXPECT_FALSE(joined.editedIndicator());
}

TEST_F(ActiveUnitsTest, LinkMessagesSpreadEditsAcrossUnits) {
    storeActive({1, 2});
    ASSERT_TRUE(active.applyActiveList(roster));
    (void)takeMessages();
    units::Linking linking(active, messages);
    linking.onLinkAssigned(0, 1);  // unit 0 channel 0 on absolute bus 1
    linking.onLinkAssigned(5, 1);  // unit 1 channel 1 joins it
    (void)active.controller(0)->edit([](units::ParameterImage& image) {
        return units::setGain(image, 0, 50, units::GainSource::Knob) &&
               units::toggleSwitch(image, 0, units::Switch::Phantom);
    });
    messages.post(units::msg::kAbsoluteLinkChange, 0, 1);
    while (auto m = messages.take()) (void)units::handleLinkMessage(*m, linking);
    const std::uint32_t follower = active.controller(1)->current().channelWord(1);
    EXPECT_EQ(units::channel_word::micCode(follower), 36u);     // 50 dB followed
    EXPECT_FALSE(units::channel_word::flag(follower, 31));      // +48 V did not
    EXPECT_TRUE(active.controller(1)->dirty());
}

}  // namespace
}  // namespace quadrel::test
