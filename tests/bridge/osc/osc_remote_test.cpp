// Settings received by OSC: applied through the edit rules on the road a
// panel edit takes (the pipe hears them, linked channels follow), queries
// answered, and every refusal answered without a change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/bridge/osc/osc_remote_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using osc::OscArg;
using units::Input;
namespace cw = units::channel_word;
namespace param = bridge::param;

// The cases run in order against one pair of units, and the edits pile up. Channel 3 goes to digi
// with a source, then to mic, then back to "digi" with no source, which finds the old source still
// set. Reordering the cases breaks that check. The cases show clamping and rounding: 51.6 gives
// 52; on mic, 300 gives 80 and -5 gives 14; once channel 2 is line, -30 gives -10; harmonics 99
// gives 15. Model names match without regard to case, and "flat" means model 0.
TEST_F(OscRemoteTest, SettingsAreAppliedAsTheEditRulesHaveThem) {
    unit.models = {{0x11, 0x3F, "TUBE A", "warm"}};
    makeUnits(2);
    struct Case {
        const char* path;
        OscArg value;
        std::function<bool(const units::ParameterImage&)> holds;
    };
    const Case cases[] = {
        {"/quadrel/2/1/gain", OscArg::integer(40), [](auto& im) { return cw::gainDb(im.channelWord(0)) == 40; }},
        {"/quadrel/2/1/gain", OscArg::real(51.6f), [](auto& im) { return cw::gainDb(im.channelWord(0)) == 52; }},
        {"/quadrel/2/1/gain", OscArg::real(300.0f), [](auto& im) { return cw::gainDb(im.channelWord(0)) == 80; }},
        {"/quadrel/2/1/gain", OscArg::integer(-5), [](auto& im) { return cw::gainDb(im.channelWord(0)) == 14; }},
        {"/quadrel/2/2/input", OscArg::text("line"), [](auto& im) { return cw::input(im.channelWord(1)) == Input::Line; }},
        {"/quadrel/2/2/gain", OscArg::integer(-30), [](auto& im) { return cw::gainDb(im.channelWord(1)) == -10; }},
        {"/quadrel/2/3/input", OscArg::text("digi adat3"),
         [](auto& im) { return cw::input(im.channelWord(2)) == Input::Digi && cw::source(im.channelWord(2)) == 10; }},
        {"/quadrel/2/3/input", OscArg::text("mic"), [](auto& im) { return cw::input(im.channelWord(2)) == Input::Mic; }},
        {"/quadrel/2/3/input", OscArg::text("digi"),  // keeps the source it had
         [](auto& im) { return cw::input(im.channelWord(2)) == Input::Digi && cw::source(im.channelWord(2)) == 10; }},
        {"/quadrel/2/4/phantom", OscArg::integer(1), [](auto& im) { return cw::flag(im.channelWord(3), units::bit::kPhantom); }},
        {"/quadrel/2/4/phantom", OscArg::boolean(false), [](auto& im) { return !cw::flag(im.channelWord(3), units::bit::kPhantom); }},
        {"/quadrel/2/4/phase", OscArg::boolean(true), [](auto& im) { return cw::flag(im.channelWord(3), units::bit::kPhase); }},
        {"/quadrel/2/4/highpass", OscArg::real(1.0f), [](auto& im) { return cw::flag(im.channelWord(3), units::bit::kHighPass); }},
        {"/quadrel/2/4/hiz", OscArg::integer(1), [](auto& im) { return cw::flag(im.channelWord(3), units::bit::kHiZ); }},
        {"/quadrel/2/4/saver", OscArg::integer(1), [](auto& im) { return cw::flag(im.channelWord(3), units::bit::kSessionSaver); }},
        {"/quadrel/2/4/harmonics", OscArg::integer(7), [](auto& im) { return cw::harmonics(im.channelWord(3)) == 7; }},
        {"/quadrel/2/4/harmonics", OscArg::integer(99), [](auto& im) { return cw::harmonics(im.channelWord(3)) == 15; }},
        {"/quadrel/2/4/model", OscArg::text("tube a"), [](auto& im) { return im.modelId(3) == 0x11u; }},
        {"/quadrel/2/4/model", OscArg::text("flat"), [](auto& im) { return im.modelId(3) == 0u; }},
        {"/quadrel/2/4/name", OscArg::text("Kick  In"), [](auto& im) { return im.channelName(3) == "Kick  In"; }},
        {"/quadrel/2/clock", OscArg::text("word75"), [](auto& im) { return im.externalClock() && im.clockSource() == 4u; }},
        {"/quadrel/2/clock", OscArg::text("internal"), [](auto& im) { return !im.externalClock(); }},
    };
    for (const Case& c : cases) {
        // syncRound is the step that carries pending edits to the scripted unit (the pipe test
        // below reads the unit's words only after it), so each case starts from a delivered state.
        unitAt(1).syncRound();
        send(c.path, {c.value});
        EXPECT_TRUE(c.holds(unitAt(1).current())) << c.path << " " << osc::describe({c.path, {c.value}});
        // A set that succeeds sends nothing back to the sender; only queries and refusals answer.
        EXPECT_TRUE(received().empty()) << c.path;
    }
    // A value that gets clamped is still taken rather than refused, so none of the cases counts.
    EXPECT_EQ(remote.refusals(), 0u);
}

// hello and primeUnit prepare the pipe side, and clearing surface.calls leaves only the redraws
// caused by this one edit.
TEST_F(OscRemoteTest, AnEditGoesThePanelsRoadThePipeHearsItAndTheUnitGetsIt) {
    makeUnits(1);
    hello();
    primeUnit(0);
    surface.calls.clear();
    unitAt(0).syncRound();
    send("/quadrel/1/2/gain", {OscArg::integer(36)});
    // The unit is edited (its push sends it), the panel redrawn, the plug-in told.
    EXPECT_TRUE(unitAt(0).dirty());
    EXPECT_NE(std::find(surface.calls.begin(), surface.calls.end(), "gain 0.1"), surface.calls.end());
    EXPECT_NE(std::find(surface.calls.begin(), surface.calls.end(), "master 0"), surface.calls.end());
    // Exactly one gain parameter reaches the pipe, for channel index 1, which is path channel 2.
    const auto gains = withParameter(sent(), param::kGain);
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(gains[0].channel, 1);
    // The edit only marks the unit dirty; the value lands in the scripted unit's parameter word
    // once a sync round runs.
    unitAt(0).syncRound();
    EXPECT_EQ(cw::gainDb(unit.params[units::word::channel(1)]), 36);
}

// A channel's link index is unit × 4 + channel, both zero-based: unit 2, channel 3 gives 1 × 4 + 2
// = 6. Both channels join bus 2, so a gain or phase sent to unit 1, channel 1 also changes unit
// 2's third channel.
TEST_F(OscRemoteTest, LinkedChannelsFollowAcrossUnits) {
    makeUnits(2);
    send("/quadrel/1/1/link", {OscArg::text("2")});
    send("/quadrel/2/3/link", {OscArg::text("2")});
    EXPECT_EQ(linking.busOf(0), 2);
    EXPECT_EQ(linking.busOf(6), 2);
    send("/quadrel/1/1/gain", {OscArg::integer(50)});
    EXPECT_EQ(cw::gainDb(unitAt(1).current().channelWord(2)), 50);
    send("/quadrel/1/1/phase", {OscArg::integer(1)});
    EXPECT_TRUE(cw::flag(unitAt(1).current().channelWord(2), units::bit::kPhase));
    // "none" unlinks, which puts the channel back on bus 0.
    send("/quadrel/2/3/link", {OscArg::text("none")});
    EXPECT_EQ(linking.busOf(6), 0);
    // A link message with no argument is a query. Unit 1, channel 1 is still on bus 2, and that
    // answer is the only message the sender gets in this test.
    send("/quadrel/1/1/link");
    EXPECT_EQ(received(), (std::vector<osc::OscMessage>{{"/quadrel/1/1/link", {OscArg::text("2")}}}));
}

// A query is a message with no arguments. The answer repeats the path with the current value, and
// a gain is reported as a float even when it was set as an int. Channel 1's untouched gain reads
// 14, and meter and clip read zero when there is no reading. The edit below sets channel index 2's
// input and gain, index 1's model, index 0's name, and toggles phantom on index 3, which are the
// values the queries expect.
TEST_F(OscRemoteTest, AQueryAnswersTheCurrentValueAtItsAddress) {
    unit.models = {{0x11, 0x3F, "TUBE A", "warm"}};
    makeUnits(2);
    (void)unitAt(0).edit([](units::ParameterImage& im) {
        (void)units::setInput(im, 2, Input::Line);
        (void)units::setGain(im, 2, 12, units::GainSource::Typed);
        (void)units::setModel(im, 1, "TUBE A", 0x11);
        (void)units::setChannelName(im, 0, "Vox");
        return units::toggleSwitch(im, 3, units::Switch::Phantom);
    });
    const struct {
        const char* path;
        OscArg value;
    } cases[] = {
        {"/quadrel/1/3/gain", OscArg::real(12.0f)},   {"/quadrel/1/3/input", OscArg::text("line")},
        {"/quadrel/1/1/gain", OscArg::real(14.0f)},   {"/quadrel/1/4/phantom", OscArg::integer(1)},
        {"/quadrel/1/1/phantom", OscArg::integer(0)}, {"/quadrel/1/2/model", OscArg::text("TUBE A")},
        {"/quadrel/1/1/model", OscArg::text("flat")}, {"/quadrel/1/1/name", OscArg::text("Vox")},
        {"/quadrel/1/1/link", OscArg::text("none")},  {"/quadrel/1/clock", OscArg::text("internal")},
        {"/quadrel/2/name", OscArg::text("QUADREL 7")}, {"/quadrel/1/1/meter", OscArg::real(0.0f)},
        {"/quadrel/1/1/clip", OscArg::integer(0)},    {"/quadrel/units", OscArg::integer(2)},
    };
    for (const auto& c : cases) {
        send(c.path);
        // Each query must bring back exactly one message.
        EXPECT_EQ(received(), (std::vector<osc::OscMessage>{{c.path, {c.value}}})) << c.path;
    }
}

// The setup puts channel 2 on line and channel 3 on digi, so the harmonics and high-pass refusals
// have a reason. Unit 1 is marked Reserved, so renaming it is refused. The sync rounds clear the
// dirty flag, so the final checks can show that nothing was edited.
TEST_F(OscRemoteTest, RefusalsAnswerWhyAndChangeNothing) {
    makeUnits(2);
    (void)unitAt(0).edit([](units::ParameterImage& im) {
        (void)units::setInput(im, 1, Input::Line);
        return units::setInput(im, 2, Input::Digi, 3);
    });
    unitAt(0).syncRound();
    unitAt(1).syncRound();
    unitAt(0).setStatus(units::UnitStatus::Reserved);
    (void)takeMessages();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        osc::OscMessage message;
        const char* answer;
    } cases[] = {
        {{"/quadrel/1/1/volume", {OscArg::integer(1)}}, "/quadrel/1/1/volume: unknown channel setting"},
        {{"/mixer/1", {}}, "/mixer/1: unknown address"},
        {{"/quadrel/3/1/gain", {OscArg::integer(40)}}, "/quadrel/3/1/gain: no unit 3 (there are 2)"},
        {{"/quadrel/1/1/gain", {OscArg::text("40")}}, "/quadrel/1/1/gain: the gain is a float or an int (dB)"},
        {{"/quadrel/1/1/gain", {OscArg::real(nan)}}, "/quadrel/1/1/gain: the gain is not a number"},
        {{"/quadrel/1/1/gain", {OscArg::integer(40), OscArg::integer(41)}}, "/quadrel/1/1/gain: takes one value"},
        {{"/quadrel/1/1/input", {OscArg::text("xlr")}}, "/quadrel/1/1/input: input is mic, line or digi"},
        {{"/quadrel/1/1/input", {OscArg::integer(1)}}, "/quadrel/1/1/input: the input is a string: mic, line or digi"},
        {{"/quadrel/1/1/phantom", {OscArg::integer(2)}}, "/quadrel/1/1/phantom: a switch is 0 or 1 (int), or true or false"},
        {{"/quadrel/1/1/phase", {OscArg::text("on")}}, "/quadrel/1/1/phase: a switch is 0 or 1 (int), or true or false"},
        {{"/quadrel/1/2/harmonics", {OscArg::integer(3)}}, "/quadrel/1/2/harmonics: harmonics are not available with the Line input"},
        {{"/quadrel/1/3/highpass", {OscArg::integer(1)}}, "/quadrel/1/3/highpass: the high-pass filter cannot be switched on the Digi input"},
        {{"/quadrel/1/1/model", {OscArg::text("NOPE")}}, "/quadrel/1/1/model: the unit has no model named 'NOPE'"},
        {{"/quadrel/1/1/link", {OscArg::text("9")}}, "/quadrel/1/1/link: the link is none, 1-8 or R1-R8"},
        {{"/quadrel/1/clock", {OscArg::text("spdif")}}, "/quadrel/1/clock: clock is internal, word, adat, aes, ethernet or word75"},
        {{"/quadrel/1/1/meter", {OscArg::real(0.5f)}}, "/quadrel/1/1/meter: read-only"},
        {{"/quadrel/1/status", {OscArg::text("connected")}}, "/quadrel/1/status: read-only"},
        {{"/quadrel/units", {OscArg::integer(3)}}, "/quadrel/units: read-only"},
        {{"/quadrel/1/1/reset", {OscArg::text("now")}}, "/quadrel/1/1/reset: takes no arguments"},
        {{"/quadrel/1/name", {OscArg::text("NEW")}}, "/quadrel/1/name: unit 1 is not connected"},
        {{"/quadrel/subscribe", {OscArg::real(9000)}}, "/quadrel/subscribe: the port is an int"},
        {{"/quadrel/subscribe", {OscArg::integer(70000)}}, "/quadrel/subscribe: the port is 1 to 65535"},
    };
    // Snapshots taken after the setup; every refusal must leave the units equal to them.
    const units::ParameterImage before0 = unitAt(0).current();
    const units::ParameterImage before1 = unitAt(1).current();
    for (const auto& c : cases) {
        send(c.message);
        EXPECT_EQ(received(), (std::vector<osc::OscMessage>{{"/quadrel/error", {OscArg::text(c.answer)}}}))
            << c.message.path;
    }
    EXPECT_EQ(unitAt(0).current(), before0);
    EXPECT_EQ(unitAt(1).current(), before1);
    EXPECT_FALSE(unitAt(0).dirty());
    EXPECT_FALSE(unitAt(1).dirty());
    // The refused link "9" left channel 0 unlinked, and the refused subscribe ports added no
    // subscriber.
    EXPECT_EQ(linking.busOf(0), 0);
    EXPECT_TRUE(remote.subscribers().empty());
    // Every case counts once, including addresses that never parsed.
    EXPECT_EQ(remote.refusals(), std::size(cases));
}

// A reset or identify acts when its value is non-zero or when it has no argument, and a 0.0 (a
// button let go) does nothing. Reset brings the gain back to 14, and neither action answers the
// sender.
TEST_F(OscRemoteTest, ResetAndIdentifyActOnAPressNotOnARelease) {
    makeUnits(1);
    send("/quadrel/1/2/gain", {OscArg::integer(60)});
    send("/quadrel/1/2/reset", {OscArg::real(0.0f)});  // a button's release
    EXPECT_EQ(cw::gainDb(unitAt(0).current().channelWord(1)), 60);
    send("/quadrel/1/2/reset", {OscArg::real(1.0f)});
    EXPECT_EQ(cw::gainDb(unitAt(0).current().channelWord(1)), 14);
    send("/quadrel/1/2/gain", {OscArg::integer(60)});
    send("/quadrel/1/2/reset");
    EXPECT_EQ(cw::gainDb(unitAt(0).current().channelWord(1)), 14);
    const int before = unit.count(link::Opcode::SetIndicators);
    send("/quadrel/1/3/identify");
    EXPECT_GT(unit.count(link::Opcode::SetIndicators), before);  // without a worker the caller's thread makes it
    EXPECT_TRUE(received().empty());
}

// remote.received decodes a datagram and returns whether it was well formed. The messages are
// handled only when the queue is pumped. The second message has no argument, so it is a query, and
// its answer shows the first message's 33 already applied.
TEST_F(OscRemoteTest, ADatagramIsDecodedAndEachOfItsMessagesHandled) {
    makeUnits(1);
    std::vector<osc::OscMessage> two = {{"/quadrel/1/1/gain", {OscArg::integer(33)}}, {"/quadrel/1/1/gain", {}}};
    for (const auto& packet : osc::encodePackets(two)) EXPECT_TRUE(remote.received(client, packet));
    pump();
    EXPECT_EQ(received(), (std::vector<osc::OscMessage>{{"/quadrel/1/1/gain", {OscArg::real(33.0f)}}}));
    // Eight bytes with a type tag lacking its comma make a malformed datagram, so received returns
    // false.
    const std::uint8_t junk[] = {'/', 'x', 0, 0, 'i', 0, 0, 0};
    EXPECT_FALSE(remote.received(client, junk));
    EXPECT_TRUE(received().empty());  // malformed: dropped, not answered
}

}  // namespace
}  // namespace quadrel::test
