// Subscribers: the whole state first, then every change from any road once,
// meters and clips at each poll, status changes; renewal, lapse and the
// limit of eight.
#include <gtest/gtest.h>

#include "tests/bridge/osc/osc_remote_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using osc::OscArg;
using osc::OscMessage;
namespace cw = units::channel_word;

// Fixture for the subscription tests, adding a poll tick on top of the OSC remote fixture so that
// changes, meters and clips go out as they would at each poll.
class OscSubscribeTest : public OscRemoteTest {
protected:
    // A poll tick as the window has it: the units polled, reports shown.
    void tick() {
        // Every active unit is polled before the remote's tick, so a change that only the poll
        // finds (such as the unit's front-panel edit in the change test) goes out at this same
        // tick.
        for (int u = 0; u < static_cast<int>(active.count()); ++u) (void)unitAt(u).pollUnit();
        pump();
        remote.pollTicked();
    }
    // What a subscriber heard at a tick, meters and clips left out.
    std::vector<OscMessage> changesAtTick(platform::SocketAddress to) {
        tick();
        // Meters and clips go out at every poll whether or not anything changed, so they are
        // dropped here to leave only the changes.
        return without(receivedBy(to), {"/meter", "/clip"});
    }
};

TEST_F(OscSubscribeTest, ANewSubscriberGetsTheWholeStateFirst) {
    makeUnits(2);
    (void)unitAt(1).edit([](units::ParameterImage& im) { return units::setChannelName(im, 2, "Snare"); });
    send("/quadrel/subscribe");
    const std::vector<OscMessage> state = received();
    // One /quadrel/units message, then for each of the two units three messages of its own (its
    // name and its status among them) and eleven for each of its four channels: 1 + 2 × (3 + 44) =
    // 95.
    ASSERT_EQ(state.size(), 1u + 2u * (3u + 4u * 11u));
    // The unit count comes first, before any unit's own messages.
    EXPECT_EQ(state[0], (OscMessage{"/quadrel/units", {OscArg::integer(2)}}));
    EXPECT_EQ(at(state, "/quadrel/2/name"), (std::vector<OscMessage>{{"/quadrel/2/name", {OscArg::text("QUADREL 7")}}}));
    // Paths count from one while the code counts from zero: unit 1, channel 2 here is
    // /quadrel/2/3.
    EXPECT_EQ(at(state, "/quadrel/2/3/name")[0].args[0], OscArg::text("Snare"));
    EXPECT_EQ(at(state, "/quadrel/1/4/gain")[0].args[0], OscArg::real(14.0f));
    EXPECT_EQ(at(state, "/quadrel/1/4/link")[0].args[0], OscArg::text("none"));
    EXPECT_EQ(at(state, "/quadrel/1/status").size(), 1u);
    EXPECT_EQ(remote.subscribers().list().size(), 1u);
    // Sent to the given port, at the sender's address.
    send({"/quadrel/subscribe", {OscArg::integer(9100)}});
    // The second subscribe from the same address gets the full state again, with the same 95
    // messages.
    EXPECT_EQ(receivedBy(endpointAt(1, 9100)).size(), state.size());
}

TEST_F(OscSubscribeTest, EveryChangeFromAnyRoadReachesEachSubscriberOnce) {
    makeUnits(2);
    // A second subscriber at another address, so that each change can be checked once per
    // subscriber.
    const platform::SocketAddress other = endpointAt(2, 7000);
    send("/quadrel/subscribe");
    // Without a port argument the state goes back to the sender's own address and port.
    send({"/quadrel/subscribe", {}}, other);
    (void)received();
    (void)receivedBy(other);
    // Just after subscribing, a tick brings no changes, only meters and clips.
    EXPECT_TRUE(changesAtTick(client).empty());

    // The panel: an edit on the current image and its event.
    surfaceEdit(0, 1, units::event::kGain,
                [](units::ParameterImage& im, int c) { (void)units::setGain(im, c, 44, units::GainSource::Knob); });
    // OSC itself.
    send({"/quadrel/2/3/phantom", {OscArg::integer(1)}}, other);
    // The plug-in.
    hello();
    fromPlugin(1, 0, bridge::param::kHarmonics, 5);
    // The unit's front panel: the unit's own word, found by the poll.
    const std::size_t word = units::word::channel(3);
    // The fixture's own unit is unit 1, and word channel(3) is its fourth channel; the field
    // written here comes out as /quadrel/1/4/harmonics with the value 9.
    unit.setFromPanel(word, cw::withField(unit.params[word], 20, 4, 9));
    // There is one message for each road, with paths counted from one, and the list is sorted by
    // path to match the sort below.
    const std::vector<OscMessage> expected = {{"/quadrel/1/2/gain", {OscArg::real(44.0f)}},
                                              {"/quadrel/1/4/harmonics", {OscArg::integer(9)}},
                                              {"/quadrel/2/1/harmonics", {OscArg::integer(5)}},
                                              {"/quadrel/2/3/phantom", {OscArg::integer(1)}}};
    // A single tick carries all four changes, whichever road each one came from.
    tick();
    for (const auto& to : {client, other}) {
        std::vector<OscMessage> got = without(receivedBy(to), {"/meter", "/clip"});
        // Changes from different roads may arrive in any order, so they are sorted by path before
        // the comparison.
        std::sort(got.begin(), got.end(), [](auto& a, auto& b) { return a.path < b.path; });
        // The subscriber that sent the OSC change gets it back like everyone else; the port in the
        // failure message tells the two subscribers apart.
        EXPECT_EQ(got, expected) << to.port;
    }
    // Each change is sent only once, so nothing is repeated at the next tick.
    EXPECT_TRUE(changesAtTick(client).empty());
}

TEST_F(OscSubscribeTest, MetersAndClipsGoOutAtEveryPoll) {
    makeUnits(2);
    send("/quadrel/subscribe");
    (void)received();
    unit.level = {127, 0, 64, 0};
    unit.clip = {0, 1, 0, 0};
    tick();
    const std::vector<OscMessage> got = received();
    // Two units times four channels, each with one meter and one clip message, gives 16 per tick.
    ASSERT_EQ(got.size(), 2u * 4u * 2u);
    const auto meter = at(got, "/quadrel/1/1/meter");
    ASSERT_EQ(meter.size(), 1u);
    // A level of 127 gives a meter above zero and at most one.
    EXPECT_GT(meter[0].args[0].f, 0.0f);
    EXPECT_LE(meter[0].args[0].f, 1.0f);
    EXPECT_EQ(at(got, "/quadrel/1/2/clip")[0].args[0], OscArg::integer(1));
    // A level of 0 gives a meter of exactly 0.0.
    EXPECT_EQ(at(got, "/quadrel/1/4/meter")[0].args[0], OscArg::real(0.0f));
    tick();
    // The same 16 messages go out again even though no level changed.
    EXPECT_EQ(received().size(), 2u * 4u * 2u);
}

TEST_F(OscSubscribeTest, AStatusChangeIsAnnounced) {
    makeUnits(1);
    send("/quadrel/subscribe");
    // The state sent on subscribing already carries a status, recorded here to show that the later
    // one is new.
    const std::string before = at(received(), "/quadrel/1/status")[0].args[0].s;
    unitAt(0).setStatus(units::UnitStatus::Reserved);
    // After the tick, the status change is the only change heard.
    EXPECT_EQ(changesAtTick(client), (std::vector<OscMessage>{{"/quadrel/1/status", {OscArg::text("reserved")}}}));
    EXPECT_NE(before, "reserved");
}

TEST_F(OscSubscribeTest, SubscriptionsLapseAfterThirtySecondsUnlessRenewed) {
    makeUnits(1);
    send("/quadrel/subscribe");
    (void)received();
    // Time advances in microseconds here: 20'000'000 is twenty seconds, against the thirty in the
    // test's name.
    clock.advance(20'000'000);
    send("/quadrel/subscribe");  // renewed: no second state
    EXPECT_TRUE(received().empty());
    clock.advance(20'000'000);
    tick();
    // At forty seconds, twenty after the renewal, the subscription still gets the tick's meters.
    EXPECT_FALSE(received().empty());
    // At fifty seconds and one microsecond, thirty seconds after the renewal, the subscription has
    // lapsed.
    clock.advance(10'000'001);
    tick();
    EXPECT_TRUE(received().empty());
    EXPECT_TRUE(remote.subscribers().empty());
}

TEST_F(OscSubscribeTest, AtMostEightSubscribers) {
    makeUnits(1);
    // Eight subscribers share one address on ports 8000 to 8007, which fills the table.
    for (int k = 0; k < 8; ++k) send({"/quadrel/subscribe", {}}, endpointAt(1, static_cast<std::uint16_t>(8000 + k)));
    // The eight state replies are cleared so that received() holds only the answer to the ninth
    // subscribe.
    outbox.packets.clear();
    send("/quadrel/subscribe");
    EXPECT_EQ(received(), (std::vector<OscMessage>{
                              {"/quadrel/error", {OscArg::text("/quadrel/subscribe: too many subscribers (at most 8)")}}}));
    // A refused subscribe leaves the eight in place.
    EXPECT_EQ(remote.subscribers().list().size(), 8u);
    // Thirty seconds without renewal is enough for all eight to lapse, so the ninth is accepted
    // and becomes the only subscriber.
    clock.advance(30'000'000);
    send("/quadrel/subscribe");
    EXPECT_FALSE(received().empty());
    EXPECT_EQ(remote.subscribers().list().size(), 1u);
}

}  // namespace
}  // namespace quadrel::test
