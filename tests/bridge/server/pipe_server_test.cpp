// The pipe server: presence, the plug-in's values applied to the units, and
// what goes back through the change suppression.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/server/emulation_names.h"
#include "tests/bridge/server/pipe_server_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

namespace param = bridge::param;
using bridge::ValueMessage;
using units::Input;
namespace cw = units::channel_word;

TEST_F(PipeServerTest, HelloIsAnsweredWithTheEchoAndTheUnitCount) {
    struct Case {
        int units;  // 0: the three placeholders
        std::vector<std::uint8_t> countReply;
    };
    for (const Case& c : {Case{0, {0xB0, 0x09, 0x43}}, Case{2, {0xB0, 0x09, 0x42}},
                          Case{3, {0xB0, 0x09, 0x43}}}) {
        makeUnits(c.units);
        endpoint.writes.clear();
        hello();
        ASSERT_EQ(endpoint.writes.size(), 2u) << c.units;
        EXPECT_EQ(endpoint.writes[0], (std::vector<std::uint8_t>{0xB0, 0x09, 0x02})) << c.units;
        EXPECT_EQ(endpoint.writes[1], c.countReply) << c.units;
    }
}

// The client keeps 128 channels: a longer roster is announced as 32 units,
// and its units beyond 31 are never addressed.
TEST_F(PipeServerTest, RostersBeyondThirtyTwoUnitsAreCutToWhatThePipeAddresses) {
    makeUnits(33);
    ASSERT_EQ(active.count(), 33u);
    hello();
    EXPECT_EQ(sent().back(), (ValueMessage{0, 0, param::kPresence, 64 + 32}));
    messages.post(units::msg::kChannelChanged, param::kGain, 32 * 4);
    messages.post(units::msg::kChannelChanged, param::kMeter, 32 * 4 + 1);
    pump();
    EXPECT_TRUE(sent().empty());
}

TEST_F(PipeServerTest, NothingIsHandledBeforeTheServerStarts) {
    (void)active.applyActiveList(roster);
    bridge::PipeServer idle{{active, linking, messages, endpoint, surface}};
    idle.pipeInput(bridge::packValueBytes(bridge::encodeValueMessage(0, 0, param::kPresence, 2)));
    EXPECT_FALSE(idle.presence());
    idle.markStarted();
    idle.pipeInput(bridge::packValueBytes(bridge::encodeValueMessage(0, 0, param::kPresence, 2)));
    EXPECT_TRUE(idle.presence());
}

TEST_F(PipeServerTest, MessagesForAMissingUnitOrMalformedAreDropped) {
    makeUnits(0);  // three placeholders
    fromPlugin(3, 0, param::kPresence, 2);  // no unit 3
    EXPECT_FALSE(server.presence());
    hello();
    (void)sent();
    const units::ParameterImage before = unitAt(2).current();
    fromPlugin(3, 0, param::kGain, 60);
    fromPlugin(5, 1, param::kInput, 1);
    messages.post(units::msg::kPipeInput, 0x3C'02'A0, 0);  // high nibble 0xA
    pump();
    for (int u = 0; u < 3; ++u) EXPECT_FALSE(unitAt(u).dirty()) << u;
    EXPECT_EQ(unitAt(2).current(), before);
    EXPECT_TRUE(sent().empty());
}

TEST_F(PipeServerTest, GainIsTakenOnlyInTheRangeOfTheChannelsInput) {
    struct Case {
        Input input;
        int wire;
        int code;  // -1: ignored
    };
    const Case cases[] = {
        {Input::Mic, 37, -1}, {Input::Mic, 38, 0},   {Input::Mic, 60, 22},
        {Input::Mic, 104, 66}, {Input::Mic, 105, -1}, {Input::Line, 38, -1},
        {Input::Line, 53, -1}, {Input::Line, 54, 0},  {Input::Line, 96, 42},
        {Input::Line, 97, -1}, {Input::Digi, 104, -1}, {Input::Digi, 70, 16},
    };
    makeUnits(0);
    hello();
    for (const Case& c : cases) {
        (void)unitAt(1).edit([&](units::ParameterImage& im) {
            (void)units::setInput(im, 2, c.input);
            im.channelWord(2) = cw::withField(cw::withField(im.channelWord(2), 0, 7, 5), 7, 6, 5);
            return true;
        });
        fromPlugin(1, 2, param::kGain, c.wire);
        const std::uint32_t w = unitAt(1).current().channelWord(2);
        const int expected = c.code < 0 ? 5 : c.code;
        EXPECT_EQ(static_cast<int>(cw::activeCode(w)), expected) << c.wire;
        EXPECT_EQ(cw::input(w) == Input::Mic ? cw::lineCode(w) : cw::micCode(w), 5u) << c.wire;
    }
}

TEST_F(PipeServerTest, PluginGainIsAppliedAndNotEchoedButLinkedChannelsAre) {
    makeUnits(2);
    hello();
    linking.onLinkAssigned(1, 3);  // unit 0 channel 1 and unit 1 channel 0 on bus 3
    linking.onLinkAssigned(4, 3);
    pump();
    primeUnit(0);
    primeUnit(1);
    fromPlugin(0, 1, param::kGain, 60);
    EXPECT_EQ(cw::micCode(unitAt(0).current().channelWord(1)), 22u);
    EXPECT_EQ(cw::micCode(unitAt(1).current().channelWord(0)), 22u) << "the bus follows";
    EXPECT_TRUE(unitAt(0).dirty());
    const auto out = sent();
    EXPECT_TRUE(withParameter(out, param::kGain) ==
                (std::vector<ValueMessage>{{1, 0, param::kGain, 60}}))
        << "the linked channel is told, the sender is not";
    EXPECT_NE(std::find(surface.calls.begin(), surface.calls.end(), "gain 0.1"), surface.calls.end());
}

// An input change on a relatively linked channel forms the group again (its
// bases and bounds), as the strip's input menu does. Without it the next
// gain move was measured from the channel's gain on its old input: here the
// partner fell from +10 dB to -10 dB when the plug-in moved the gain by 2 dB.
TEST_F(PipeServerTest, AnInputChangeOnARelativeBusFormsTheGroupAgain) {
    makeUnits(2);
    hello();
    (void)unitAt(0).edit([](units::ParameterImage& im) { return units::setGain(im, 1, 40, units::GainSource::Typed); });
    (void)unitAt(1).edit([](units::ParameterImage& im) {
        return units::setInput(im, 0, units::Input::Line) && units::setGain(im, 0, 10, units::GainSource::Typed);
    });
    linking.onLinkAssigned(1, 9);  // unit 0 channel 1 and unit 1 channel 0 on R1
    linking.onLinkAssigned(4, 9);
    pump();
    primeUnit(0);
    primeUnit(1);
    fromPlugin(0, 1, param::kInput, 1);  // Line, where its gain reads 0 dB
    const int line = cw::gainDb(unitAt(0).current().channelWord(1));
    fromPlugin(0, 1, param::kGain, 54 + 10 + line + 2);  // 2 dB up
    EXPECT_EQ(cw::gainDb(unitAt(0).current().channelWord(1)), line + 2);
    EXPECT_EQ(cw::gainDb(unitAt(1).current().channelWord(0)), 12) << "the partner moves 2 dB too";
}

// A relative bus clamps the plug-in's own channel into the group's range:
// the plug-in is told what its channel now holds, as it is told of every
// change of a channel setting.
TEST_F(PipeServerTest, AGainTheRelativeBusClampsIsSentBackToThePlugin) {
    makeUnits(2);
    hello();
    (void)unitAt(0).edit([](units::ParameterImage& im) { return units::setGain(im, 1, 20, units::GainSource::Typed); });
    (void)unitAt(1).edit([](units::ParameterImage& im) {
        return units::setInput(im, 0, units::Input::Line) && units::setGain(im, 0, 30, units::GainSource::Typed);
    });
    linking.onLinkAssigned(1, 9);  // bounds: 14-22 dB for unit 0 channel 1
    linking.onLinkAssigned(4, 9);
    pump();
    primeUnit(0);
    primeUnit(1);
    fromPlugin(0, 1, param::kGain, 38 + 16);  // asks 30 dB
    EXPECT_EQ(cw::gainDb(unitAt(0).current().channelWord(1)), 22);
    EXPECT_EQ(withParameter(sent(), param::kGain),
              (std::vector<ValueMessage>{{0, 1, param::kGain, 38 + 8}, {1, 0, param::kGain, 54 + 32 + 10}}))
        << "the plug-in's own channel at the bound, the partner at its top";
}

TEST_F(PipeServerTest, ChangeSuppression) {
    makeUnits(0);
    hello();
    (void)sent();
    auto setHarmonics = [&](int value) {
        surfaceEdit(0, 1, param::kHarmonics,
                    [&](units::ParameterImage& im, int c) { (void)units::setHarmonics(im, c, value); });
    };
    // Two identical surface changes: one message.
    setHarmonics(7);
    setHarmonics(7);
    EXPECT_EQ(sent(), (std::vector<ValueMessage>{{0, 1, param::kHarmonics, 7}}));

    // Back to the value the plug-in sent last: nothing.
    fromPlugin(0, 1, param::kHarmonics, 9);
    (void)sent();
    setHarmonics(3);
    setHarmonics(9);
    EXPECT_EQ(sent(), (std::vector<ValueMessage>{{0, 1, param::kHarmonics, 3}, {0, 1, param::kHarmonics, 9}}));
    fromPlugin(0, 1, param::kHarmonics, 11);
    EXPECT_EQ(unitAt(0).current().channelWord(1) >> 20 & 15u, 11u);
    setHarmonics(11);
    EXPECT_TRUE(sent().empty());

    // No client: the value is recorded, and not sent once one connects.
    endpoint.isConnected = false;
    setHarmonics(4);
    endpoint.isConnected = true;
    setHarmonics(4);
    EXPECT_TRUE(sent().empty());
    setHarmonics(5);
    EXPECT_EQ(sent(), (std::vector<ValueMessage>{{0, 1, param::kHarmonics, 5}}));
}

TEST_F(PipeServerTest, AfterGoodbyeNothingIsSentOrTakenUntilTheNextHello) {
    makeUnits(0);
    hello();
    fromPlugin(0, 0, param::kPresence, bridge::presence::kGoodbye);
    EXPECT_FALSE(server.presence());
    (void)sent();
    surfaceEdit(0, 0, param::kHarmonics, [](units::ParameterImage& im, int c) { (void)units::setHarmonics(im, c, 6); });
    messages.post(units::msg::kChannelChanged, param::kMeter, 0);
    pump();
    fromPlugin(0, 0, param::kHarmonics, 2);
    fromPlugin(0, 0, param::kRequest, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(cw::harmonics(unitAt(0).current().channelWord(0)), 6u);
    hello();
    surfaceEdit(0, 0, param::kHarmonics, [](units::ParameterImage& im, int c) { (void)units::setHarmonics(im, c, 6); });
    EXPECT_EQ(withParameter(sent(), param::kHarmonics), (std::vector<ValueMessage>{{0, 0, param::kHarmonics, 6}}));
}

TEST_F(PipeServerTest, StateRequestSendsAllElevenEvenWhenSentBefore) {
    makeUnits(0);
    hello();
    for (int round = 0; round < 2; ++round) {
        (void)sent();
        fromPlugin(2, 3, param::kRequest, bridge::request::kState);
        const auto out = sent();
        std::vector<int> params;
        for (const auto& m : out) {
            EXPECT_EQ(m.unit, 2);
            EXPECT_EQ(m.channel, 3);
            params.push_back(m.parameter);
        }
        // The input is followed by the switches.
        EXPECT_EQ(params, (std::vector<int>{0, 1, 2, 3, 5, 4, 5, 6, 10, 11, 14, 15})) << round;
    }
}

TEST_F(PipeServerTest, InputToDigitalSendsOneSwitchesMessageWithoutTheHighPassFilter) {
    makeUnits(0);
    hello();
    (void)unitAt(0).edit([](units::ParameterImage& im) {
        (void)units::toggleSwitch(im, 2, units::Switch::HighPass);
        (void)units::toggleSwitch(im, 2, units::Switch::Phase);
        return true;
    });
    primeUnit(0);
    fromPlugin(0, 2, param::kInput, 2);
    EXPECT_EQ(cw::input(unitAt(0).current().channelWord(2)), Input::Digi);
    const auto out = sent();
    EXPECT_EQ(withParameter(out, param::kSwitches),
              (std::vector<ValueMessage>{{0, 2, param::kSwitches, bridge::switches::kPhaseInvert}}));
    EXPECT_TRUE(withParameter(out, param::kInput).empty()) << "not echoed";
    // The gain range followed the input: the gain goes out again, on the line scale.
    EXPECT_EQ(withParameter(out, param::kGain).size(), 1u);
}

TEST_F(PipeServerTest, DigitalInputKeepsItsSource) {
    makeUnits(0);
    hello();
    (void)unitAt(0).edit([](units::ParameterImage& im) { return units::setInput(im, 1, Input::Digi, 9); });
    fromPlugin(0, 1, param::kInput, 0);
    fromPlugin(0, 1, param::kInput, 2);
    EXPECT_EQ(cw::source(unitAt(0).current().channelWord(1)), 9u);
}

TEST_F(PipeServerTest, EmulationValues) {
    unit.models = {{0x11, 0x3F, "TUBE A", "warm"},
                   {0x12, 0x3F, "TUBE B", "bright"},
                   {0x13, 0x01, "RARE", "44.1 only"}};
    makeUnits(2);
    hello();
    (void)unitAt(1).edit([](units::ParameterImage& im) { return units::setSampleRate(im, 1); });

    fromPlugin(1, 0, param::kEmulation, 2);  // FLAT, TUBE A, TUBE B
    EXPECT_EQ(unitAt(1).current().modelId(0), 0x12u);
    EXPECT_EQ(unitAt(1).current().modelName(0), "TUBE B      ");

    // The model already loaded changes nothing and posts nothing.
    unitAt(1).syncRound();
    (void)unitAt(1).edit([](units::ParameterImage&) { return false; });
    const bool dirtyBefore = unitAt(1).dirty();
    server.pipeInput(bridge::packValueBytes(bridge::encodeValueMessage(1, 0, param::kEmulation, 2)));
    EXPECT_EQ(messages.size(), 0u);
    EXPECT_EQ(unitAt(1).dirty(), dirtyBefore);

    // Not offered at the unit's sample rate: FLAT.
    fromPlugin(1, 0, param::kEmulation, 3);
    EXPECT_EQ(unitAt(1).current().modelId(0), 0u);
    fromPlugin(1, 0, param::kEmulation, 1);
    EXPECT_EQ(unitAt(1).current().modelId(0), 0x11u);
    // Value 0 is FLAT.
    fromPlugin(1, 0, param::kEmulation, 0);
    EXPECT_EQ(unitAt(1).current().modelId(0), 0u);
    EXPECT_EQ(unitAt(1).current()[units::word::modelName(0)], 0u);

    // The page moves the value on by 127 entries; past the list is FLAT.
    fromPlugin(1, 0, param::kEmulation, 1);
    fromPlugin(1, 0, param::kEmulationPage, 1);
    EXPECT_EQ(server.emulationPage(1), 1);
    fromPlugin(1, 0, param::kEmulation, 1);
    EXPECT_EQ(unitAt(1).current().modelId(0), 0u);
}

TEST_F(PipeServerTest, ChannelsEmulationIsAnnouncedByItsPositionFlatFirst) {
    unit.models = {{0x11, 0x3F, "TUBE A", "warm"}, {0x12, 0x3F, "TUBE B", "bright"}};
    makeUnits(2);
    hello();
    (void)sent();
    surfaceEdit(0, 3, param::kEmulation,
                [](units::ParameterImage& im, int c) { (void)units::setModel(im, c, "TUBE B", 0x12); });
    EXPECT_EQ(sent(), (std::vector<ValueMessage>{{0, 3, param::kEmulation, 2}}));
    surfaceEdit(0, 3, param::kEmulation,
                [](units::ParameterImage& im, int c) { (void)units::setModel(im, c, {}, 0); });
    EXPECT_EQ(sent(), (std::vector<ValueMessage>{{0, 3, param::kEmulation, 0}}));
}

// A plug-in's binding of a channel: the unit's list, then the channel's
// state. What it got: the names and the emulation's position, if sent.
struct Bound {
    std::vector<std::string> names;
    std::optional<int> emulation;
};

class PipeServerLongCatalogue : public PipeServerTest {
protected:
    // `count` models named as `nameOf` says, ids 0x100 and up.
    void catalogue(int count, const std::function<std::string(int)>& nameOf) {
        unit.models.clear();
        for (int i = 1; i <= count; ++i)
            unit.models.push_back({static_cast<std::uint32_t>(0x100 + i), 0x3F, nameOf(i), ""});
    }
    void setModel(int channel, int model) {
        const std::string name = unit.models[static_cast<std::size_t>(model - 1)].name;
        (void)unitAt(0).edit([&](units::ParameterImage& im) {
            return units::setModel(im, channel, name, static_cast<std::uint32_t>(0x100 + model));
        });
    }
    Bound bind(int channel) {
        (void)sent();
        fromPlugin(0, channel, param::kRequest, bridge::request::kList);
        Bound b;
        for (const auto& w : endpoint.writes)
            if (const auto list = bridge::decodeListMessage(w)) {
                std::string name;
                for (char ch : list->text + "\n") {
                    if (ch != '\n') {
                        name += ch;
                        continue;
                    }
                    b.names.push_back(name);
                    name.clear();
                }
            }
        fromPlugin(0, channel, param::kRequest, bridge::request::kState);
        for (const ValueMessage& m : sent())
            if (m.channel == channel && m.parameter == param::kEmulation) b.emulation = m.value;
        return b;
    }
    static std::string nameAt(const Bound& b) {
        if (!b.emulation || static_cast<std::size_t>(*b.emulation) >= b.names.size()) return "(none)";
        return b.names[static_cast<std::size_t>(*b.emulation)];
    }
};

// A catalogue whose names do not all fit the 1280 bytes a plug-in holds:
// the channels' models beyond the cut are listed all the same, and every
// position sent or taken indexes the list the plug-in was given. The full
// list's positions used to go out: 120 named nothing in the 99 names sent
// (the plug-in showed the wrong emulation and loaded it back), and 140 was
// never sent (the binding waited 5 s for it).
TEST_F(PipeServerLongCatalogue, ModelsBeyondWhatThePlugInHoldsAreListedAndNamedByTheirPositionInIt) {
    catalogue(150, [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "EMULATION%03d", i);  // 12 characters
        return std::string(name);
    });
    makeUnits(1);
    hello();
    setModel(2, 120);
    setModel(3, 140);

    const Bound two = bind(2);
    EXPECT_LE(two.names.size(), bridge::kClientListNames);
    std::size_t text = 0;
    for (const std::string& n : two.names) text += n.size() + 1;
    EXPECT_LE(text, bridge::kClientListText);
    EXPECT_EQ(two.names.front(), "FLAT");
    EXPECT_EQ(nameAt(two), "EMULATION120");
    const Bound three = bind(3);
    EXPECT_EQ(nameAt(three), "EMULATION140");
    EXPECT_EQ(three.names, two.names);

    // The plug-in loads a position of that list: the model it names.
    ASSERT_TRUE(three.emulation);
    fromPlugin(0, 0, param::kEmulation, *three.emulation);
    EXPECT_EQ(unitAt(0).current().modelId(0), 0x100u + 140);
    EXPECT_EQ(unitAt(0).current().modelName(0), "EMULATION140");

    // A model the list does not hold, taken on the surface: no position is
    // sent (none in the plug-in's list names it) until a binding lists it;
    // the names listed before keep their positions.
    (void)sent();
    surfaceEdit(0, 1, param::kEmulation, [](units::ParameterImage& im, int c) {
        (void)units::setModel(im, c, "EMULATION145", 0x100 + 145);
    });
    EXPECT_TRUE(withParameter(sent(), param::kEmulation).empty());
    const Bound one = bind(1);
    EXPECT_EQ(nameAt(one), "EMULATION145");
    ASSERT_GE(one.names.size(), two.names.size());
    EXPECT_TRUE(std::equal(two.names.begin(), two.names.end(), one.names.begin()));
}

// More names than a 7-bit position reaches, though short enough to fit: the
// list given stops at 128 names and keeps the channel's model. Position 150
// used to be listed, never sent, and a choice of it loaded entry 150 & 127.
TEST_F(PipeServerLongCatalogue, PositionsStayWithinWhatAValueMessageCarries) {
    catalogue(190, [](int i) { return "M" + std::to_string(i); });
    makeUnits(1);
    hello();
    setModel(0, 150);
    const Bound zero = bind(0);
    EXPECT_LE(zero.names.size(), bridge::kClientListNames);
    EXPECT_EQ(nameAt(zero), "M150");
    ASSERT_TRUE(zero.emulation);
    EXPECT_LT(*zero.emulation, 128);
}

TEST_F(PipeServerTest, ClipClearFromThePluginClearsTheIndicatorAndSendsNothing) {
    makeUnits(2);
    hello();
    unit.clip = {0, 1, 0, 0};
    ASSERT_TRUE(units::ok(unitAt(0).pollUnit()));
    pump();
    EXPECT_EQ(unitAt(0).indicators(1).clip, units::ClipState::Red);
    EXPECT_EQ(withParameter(sent(), param::kClipIndicator),
              (std::vector<ValueMessage>{{0, 1, param::kClipIndicator, 2}}));
    surface.calls.clear();
    fromPlugin(0, 1, param::kClipIndicator, 1);
    EXPECT_EQ(unitAt(0).indicators(1).clip, units::ClipState::Off);
    EXPECT_EQ(surface.calls, (std::vector<std::string>{"clip 0.1"}));
    EXPECT_TRUE(unitAt(0).dirty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(PipeServerTest, MeterGoesOutOnEveryPollEvenUnchanged) {
    makeUnits(2);
    hello();
    (void)sent();
    // The unit's 0-127 level lands on the plug-in's 0-64, full scale at 64.
    unit.level = {10, 64, 127, 0};
    for (int poll = 0; poll < 3; ++poll) {
        ASSERT_TRUE(units::ok(unitAt(1).pollUnit()));
        pump();
        EXPECT_EQ(withParameter(sent(), param::kMeter),
                  (std::vector<ValueMessage>{{1, 0, param::kMeter, 5},
                                             {1, 1, param::kMeter, 32},
                                             {1, 2, param::kMeter, 64},
                                             {1, 3, param::kMeter, 0}}))
            << "poll " << poll;
    }
}

TEST_F(PipeServerTest, ResetForgetsAndSendsTheWholeUnitAgain) {
    makeUnits(0);
    hello();
    (void)unitAt(0).edit([](units::ParameterImage& im) {
        (void)units::setHarmonics(im, 1, 5);
        (void)units::toggleSwitch(im, 1, units::Switch::Phantom);
        return true;
    });
    primeUnit(0);
    fromPlugin(0, 1, param::kReset, 1);
    const std::uint32_t w = unitAt(0).current().channelWord(1);
    EXPECT_EQ(cw::harmonics(w), 0u);
    EXPECT_FALSE(cw::flag(w, units::bit::kPhantom));
    const auto out = sent();
    // Every channel of the unit was forgotten, so every one is sent whole.
    EXPECT_EQ(withParameter(out, param::kPhantom),
              (std::vector<ValueMessage>{{0, 0, param::kPhantom, 64},
                                         {0, 1, param::kPhantom, 64},
                                         {0, 2, param::kPhantom, 64},
                                         {0, 3, param::kPhantom, 64}}));
    EXPECT_EQ(withParameter(out, param::kEmulationPage).size(), 4u);
}

TEST_F(PipeServerTest, LinkBusFromThePluginGoesThroughTheLinkTable) {
    makeUnits(2);
    hello();
    (void)sent();
    fromPlugin(1, 2, param::kLinkBus, 12);
    EXPECT_EQ(linking.busOf(6), 12);
    EXPECT_EQ(surface.calls, (std::vector<std::string>{"link 1.2 12"}));
    EXPECT_TRUE(sent().empty()) << "the bus the plug-in sent is not echoed";
    fromPlugin(1, 2, param::kLinkBus, bridge::kNoLinkWire);
    EXPECT_EQ(linking.busOf(6), 0);
    fromPlugin(1, 2, param::kLinkBus, 18);
    EXPECT_EQ(linking.busOf(6), 0);
}

TEST_F(PipeServerTest, SessionSaverAndItsIndicator) {
    makeUnits(0);
    hello();
    fromPlugin(0, 0, param::kSessionSaver, 2);
    EXPECT_TRUE(cw::flag(unitAt(0).current().channelWord(0), units::bit::kSessionSaver));
    (void)unitAt(0).edit([](units::ParameterImage& im) {
        im.setSessionSaverByte(0, 1);
        return true;
    });
    fromPlugin(0, 0, param::kSessionSaverIndicator, 1);
    EXPECT_FALSE(cw::flag(unitAt(0).current().channelWord(0), units::bit::kSessionSaver));
    EXPECT_EQ(unitAt(0).current().sessionSaverByte(0), 0);
    fromPlugin(0, 0, param::kPhantom, 65);
    EXPECT_TRUE(cw::flag(unitAt(0).current().channelWord(0), units::bit::kPhantom));
    fromPlugin(0, 0, param::kPhantom, 66);
    EXPECT_TRUE(cw::flag(unitAt(0).current().channelWord(0), units::bit::kPhantom));
}

TEST_F(PipeServerTest, ListRequestSendsTheUnitsNames) {
    unit.models = {{0x11, 0x3F, "A", ""}, {0x12, 0x3F, "A", ""}, {0x13, 0x3F, "B", ""}};
    makeUnits(2);
    hello();
    (void)sent();
    fromPlugin(1, 1, param::kRequest, bridge::request::kList);
    ASSERT_EQ(endpoint.writes.size(), 1u);
    const auto list = bridge::decodeListMessage(endpoint.writes[0]);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->unit, 1);
    EXPECT_EQ(endpoint.writes[0][7], 1) << "the channel that asked";
    EXPECT_EQ(list->text, "FLAT\nA\nB");
    EXPECT_EQ(list->names, 3);
}

}  // namespace
}  // namespace quadrel::test
