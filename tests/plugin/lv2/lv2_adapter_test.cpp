// The LV2 adapter without a host: the ports it derives from the plug-in's
// controls, which port changes it hands on as edits, the first-restore rule
// under LV2 state, the settings chunk's round trip, the unit's state on the
// output ports, and the audio passing through.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bridge/pipe_protocol.h"
#include "plugin/lv2/adapted_instance.h"
#include "plugin/lv2/tavo_lv2.h"
#include "tests/plugin/tavo/tavo_fixture.h"

namespace quadrel::plugin::testing {
namespace {

namespace lv2 = plugin::lv2;
namespace param = bridge::param;

TEST(Lv2Ports, FollowThePlugInsControls) {
    const lv2::PortLayout layout = lv2::tavoPortLayout();
    // Every control but the bypass, in and out: Tavo passes audio through
    // whatever the bypass says, so a host offering it would offer a switch
    // that does nothing (the host's own bypass does what it says).
    ASSERT_EQ(layout.count(), 2u + 11u + 11u + 3u);
    for (const lv2::PortInfo& p : layout.ports) EXPECT_NE(p.symbol.substr(0, 4), "bypa") << p.symbol;
    EXPECT_EQ(layout.controlPort[fw::kBypassIndex], lv2::kNoPort);
    EXPECT_EQ(layout.shownPort[fw::kBypassIndex], lv2::kNoPort);
    struct Row {
        const char* symbol;
        lv2::PortRole role;
        float minimum, maximum, defaultValue;
        bool toggled, enumeration;
        std::vector<std::string> labels;
    };
    const Row rows[] = {
        {"in", lv2::PortRole::AudioIn, 0, 1, 0, false, false, {}},
        {"phas", lv2::PortRole::Control, 0, 1, 0, true, false, {}},
        {"ipty", lv2::PortRole::Control, 0, 2, 0, false, true, {"Mic", "Line", "Digi"}},
        {"phan", lv2::PortRole::Control, 0, 1, 0, true, false, {}},
        // The gain spans every input's range; mic's default.
        {"gain", lv2::PortRole::Control, -10, 80, 14, false, false, {}},
        {"link", lv2::PortRole::Control, 0, 16, 16, false, true, {}},
        // The unit's emulation names come at run time: positions only.
        {"prea", lv2::PortRole::Control, 0, 127, 0, false, false, {}},
        {"gain_now", lv2::PortRole::Shown, -10, 80, 14, false, false, {}},
        {"meter", lv2::PortRole::Meter, 0, 1, 0, false, false, {}},
        {"clip", lv2::PortRole::Clip, 0, 2, 0, false, true, {"Dark", "Held", "Lit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.symbol);
        const auto it = std::find_if(layout.ports.begin(), layout.ports.end(),
                                     [&](const lv2::PortInfo& p) { return p.symbol == row.symbol; });
        ASSERT_NE(it, layout.ports.end());
        EXPECT_EQ(it->role, row.role);
        EXPECT_EQ(it->minimum, row.minimum);
        EXPECT_EQ(it->maximum, row.maximum);
        EXPECT_EQ(it->defaultValue, row.defaultValue);
        EXPECT_EQ(it->toggled, row.toggled);
        EXPECT_EQ(it->enumeration, row.enumeration);
        if (!row.labels.empty()) {
            std::vector<std::string> labels;
            for (const auto& p : it->points) labels.push_back(p.label);
            EXPECT_EQ(labels, row.labels);
        }
    }
    EXPECT_EQ(layout.ports[layout.controlPort[tavo::kGain]].symbol, "gain");
    EXPECT_EQ(layout.ports[layout.shownPort[tavo::kGain]].symbol, "gain_now");
    EXPECT_EQ(lv2::typeOfPluginUri(lv2::pluginUri(5)), lv2::channelTypeId(5));
    EXPECT_EQ(lv2::pluginUri(5), std::string(lv2::kPluginUriBase) + "BAAF");
    EXPECT_FALSE(lv2::typeOfPluginUri("urn:other:BAAF"));
}

// An adapted Tavo instance on the fake channel, its ports on plain floats.
struct Adapted : TavoFixture {
    Adapted() {
        raw = process.get();
        adapted = std::make_unique<lv2::AdaptedInstance>(std::move(process), lv2::tavoPortLayout(),
                                                         lv2::tavoIndicators);
        for (std::uint32_t p = 0; p < adapted->layout().count(); ++p) {
            const lv2::PortInfo& info = adapted->layout().ports[p];
            values[p] = info.defaultValue;
            const bool audio = info.role == lv2::PortRole::AudioIn || info.role == lv2::PortRole::AudioOut;
            adapted->connect(p, audio ? static_cast<void*>(info.role == lv2::PortRole::AudioIn ? in.data() : out.data())
                                      : &values[p]);
        }
    }
    float& port(int control) { return values[adapted->layout().controlPort[static_cast<std::size_t>(control)]]; }
    float shown(int control) { return values[adapted->layout().shownPort[static_cast<std::size_t>(control)]]; }
    void cycle() {
        adapted->run(static_cast<std::uint32_t>(in.size()));
        adapted->service();
        adapted->run(static_cast<std::uint32_t>(in.size()));  // outputs of the service pass
    }
    std::vector<std::uint8_t> chunkWithGain(int decibels) {
        TavoFixture other;
        other.setGain(decibels);
        return other.process->hostSaveSettings();
    }

    TestProcess* raw = nullptr;
    std::unique_ptr<lv2::AdaptedInstance> adapted;
    std::array<float, 64> values{};
    std::array<float, 16> in{}, out{};
};

TEST(Lv2Adapter, PortValuesAtTheFirstRunAreTheHostsNotEdits) {
    Adapted a;
    a.port(tavo::kGain) = 30;  // a saved session's value, there before the first run
    a.cycle();
    EXPECT_TRUE(a.channel.sent.empty());
    EXPECT_EQ(a.shown(tavo::kGain), 14);  // the instance kept its own

    // A fresh instance (no host restore) sends the edits that follow.
    a.port(tavo::kGain) = 40;
    a.cycle();
    EXPECT_EQ(a.channel.sentOf(param::kGain), (std::vector<Sent>{{param::kGain, 40 + 24}}));
    EXPECT_EQ(a.shown(tavo::kGain), 40);
}

TEST(Lv2Adapter, TheHostsFirstRestoreIsDroppedLaterOnesApplied) {
    Adapted a;
    ASSERT_EQ(a.adapted->restoreChunk(a.chunkWithGain(50)), fw::kOk);
    a.cycle();
    EXPECT_TRUE(a.channel.sent.empty());
    EXPECT_EQ(a.shown(tavo::kGain), 14);
    EXPECT_EQ(a.raw->restoreCount(), 1);

    // No empty restore of the adapter's own on top: the host's was the first.
    a.port(tavo::kHarmonics) = 3;
    a.cycle();
    EXPECT_EQ(a.raw->restoreCount(), 1);
    EXPECT_EQ(a.channel.sentOf(param::kHarmonics), (std::vector<Sent>{{param::kHarmonics, 3}}));

    // A recall: the chunk is applied and sent; the ports the host wrote with
    // it are its copies, not edits of their own.
    a.port(tavo::kGain) = 60;
    ASSERT_EQ(a.adapted->restoreChunk(a.chunkWithGain(50)), fw::kOk);
    a.cycle();
    EXPECT_EQ(a.channel.sentOf(param::kGain), (std::vector<Sent>{{param::kGain, 50 + 24}}));
    EXPECT_EQ(a.shown(tavo::kGain), 50);
}

// A restore before the first run marks that run's port values as the
// host's; the user's edit in the next run is an edit all the same.
TEST(Lv2Adapter, AnEditRightAfterTheFirstRunIsSent) {
    Adapted a;
    ASSERT_EQ(a.adapted->restoreChunk(a.chunkWithGain(50)), fw::kOk);
    a.adapted->run(static_cast<std::uint32_t>(a.in.size()));
    a.port(tavo::kGain) = 40;
    a.cycle();
    EXPECT_EQ(a.channel.sentOf(param::kGain), (std::vector<Sent>{{param::kGain, 40 + 24}}));
}

// A port the host connects only after the first run: its first value is the
// host's copy too (a saved session's), not an edit.
TEST(Lv2Adapter, APortsFirstValueIsTheHostsEvenWhenConnectedLate) {
    Adapted a;
    const std::uint32_t gain = a.adapted->layout().controlPort[tavo::kGain];
    a.adapted->connect(gain, nullptr);
    a.cycle();
    a.port(tavo::kGain) = 30;
    a.adapted->connect(gain, &a.port(tavo::kGain));
    a.cycle();
    EXPECT_TRUE(a.channel.sent.empty());
    EXPECT_EQ(a.shown(tavo::kGain), 14);

    a.port(tavo::kGain) = 40;
    a.cycle();
    EXPECT_EQ(a.channel.sentOf(param::kGain), (std::vector<Sent>{{param::kGain, 40 + 24}}));
}

TEST(Lv2Adapter, SavedStateRestoresIntoAnotherInstance) {
    Adapted a;
    a.cycle();
    a.port(tavo::kInput) = 1;  // Line
    a.port(tavo::kGain) = 20;
    a.port(tavo::kLink) = 3;   // F4
    a.cycle();
    const std::vector<std::uint8_t> chunk = a.adapted->saveChunk();

    Adapted b;
    ASSERT_EQ(b.adapted->restoreChunk(chunk), fw::kOk);  // dropped: the first
    ASSERT_EQ(b.adapted->restoreChunk(chunk), fw::kOk);
    b.cycle();
    EXPECT_EQ(b.shown(tavo::kInput), 1);
    EXPECT_EQ(b.shown(tavo::kGain), 20);
    EXPECT_EQ(b.shown(tavo::kLink), 3);
    EXPECT_NE(b.adapted->restoreChunk({}), fw::kOk);  // refused, changes nothing
    EXPECT_EQ(b.shown(tavo::kGain), 20);
}

TEST(Lv2Adapter, AGainIsReadInTheRangeOfTheInputThatComesWithIt) {
    Adapted a;
    a.cycle();
    a.port(tavo::kInput) = 1;  // Line: -10 to +32 dB
    a.port(tavo::kGain) = 70;
    a.cycle();
    EXPECT_EQ(a.shown(tavo::kGain), 32);
    EXPECT_EQ(a.channel.sentOf(param::kGain).back(), (Sent{param::kGain, 32 + 64}));
}

// The editor's dial leaves the gain between whole decibels; the UI writes
// the whole decibels back to the host's port, which must not pull the dial.
TEST(Lv2Adapter, APortEditTheControlHoldsAlreadyChangesNothing) {
    Adapted a;
    a.cycle();
    const fw::ControlValue fine = a.raw->tavoControls().gain->valueOfUnits(40) + 1000;
    {
        auto lock = a.adapted->lock();
        a.raw->hostSetControl(tavo::kGain, fine);
    }
    a.port(tavo::kGain) = 40;
    a.cycle();
    EXPECT_EQ(a.raw->controls().at(tavo::kGain)->value(), fine);
    EXPECT_EQ(a.shown(tavo::kGain), 40);
}

// The UI copies every value the gain's shown port takes to the gain's port;
// the host applies the copies a few passes late, while the editor's drag
// has moved on. They are not edits: the unit gets 20, 21, 22, 23 once each.
// A value the host writes of its own (automation going back) still is one.
TEST(Lv2Adapter, TheUisLateCopiesOfShownValuesAreNotEdits) {
    Adapted a;
    a.cycle();
    const auto drag = [&](int decibels) {
        auto lock = a.adapted->lock();
        a.adapted->ensureFirstRestore();
        a.raw->hostSetControl(tavo::kGain, a.raw->tavoControls().gain->valueOfUnits(decibels));
    };
    const auto uiCopies = [&] {
        const std::uint32_t port = a.adapted->layout().controlPort[tavo::kGain];
        a.adapted->expectEcho(port, a.adapted->published(a.adapted->layout().shownPort[tavo::kGain]));
    };
    const std::pair<int, int> steps[] = {{20, 0}, {21, 0}, {22, 20}, {23, 21}, {0, 22}, {0, 23}};
    for (const auto& [dragTo, hostApplies] : steps) {
        if (dragTo) drag(dragTo);
        if (hostApplies) a.port(tavo::kGain) = static_cast<float>(hostApplies);
        a.cycle();
        if (dragTo) uiCopies();
    }
    const std::vector<Sent> dragged = {{param::kGain, 20 + 24}, {param::kGain, 21 + 24}, {param::kGain, 22 + 24},
                                       {param::kGain, 23 + 24}};
    EXPECT_EQ(a.channel.sentOf(param::kGain), dragged);
    EXPECT_EQ(a.shown(tavo::kGain), 23);

    a.port(tavo::kGain) = 21;  // the host's own
    a.cycle();
    EXPECT_EQ(a.channel.sentOf(param::kGain).back(), (Sent{param::kGain, 21 + 24}));
    EXPECT_EQ(a.shown(tavo::kGain), 21);
}

// When the UI opens, it copies every shown value to its control port; the
// ports hold those values already, so the host's writes change nothing and
// no copy comes back. Such a copy used to stay expected for about a second
// and swallow the user's edit back to that value: gain 14 -> 30 -> 14 left
// the unit at 30.
TEST(Lv2Adapter, AnOpeningUisCopiesOfValuesThePortsHoldSwallowNoEdit) {
    Adapted a;
    a.cycle();
    const lv2::PortLayout& layout = a.adapted->layout();
    for (std::size_t index = 1; index < layout.controlPort.size(); ++index) {
        const std::uint32_t shown = layout.shownPort[index];
        if (shown >= layout.count()) continue;
        a.adapted->expectEcho(layout.controlPort[index], a.adapted->published(shown));
    }
    a.port(tavo::kGain) = 30;
    a.cycle();
    a.port(tavo::kGain) = 14;
    a.cycle();
    EXPECT_EQ(a.channel.sentOf(param::kGain), (std::vector<Sent>{{param::kGain, 30 + 24}, {param::kGain, 14 + 24}}));
    EXPECT_EQ(a.shown(tavo::kGain), 14);
    a.port(tavo::kHarmonics) = 4;
    a.cycle();
    a.port(tavo::kHarmonics) = 0;
    a.cycle();
    EXPECT_EQ(a.channel.sentOf(param::kHarmonics), (std::vector<Sent>{{param::kHarmonics, 4}, {param::kHarmonics, 0}}));
}

// A UI opened before the host first ran the plugin: the first values the
// ports show are the host's copies, which are no edits and no echoes either.
TEST(Lv2Adapter, CopiesMadeBeforeTheFirstRunSwallowNoEdit) {
    Adapted a;
    const std::uint32_t gain = a.adapted->layout().controlPort[tavo::kGain];
    a.adapted->expectEcho(gain, a.adapted->published(a.adapted->layout().shownPort[tavo::kGain]));
    a.cycle();
    a.port(tavo::kGain) = 30;
    a.cycle();
    a.port(tavo::kGain) = 14;
    a.cycle();
    EXPECT_EQ(a.channel.sentOf(param::kGain), (std::vector<Sent>{{param::kGain, 30 + 24}, {param::kGain, 14 + 24}}));
}

TEST(Lv2Adapter, TheUnitsStateReachesTheOutputPorts) {
    Adapted a;
    a.cycle();
    a.channel.receive(param::kHarmonics, 7);
    a.channel.receive(param::kMeter, 33);
    a.channel.receive(param::kSessionSaverIndicator, 2);
    a.cycle();
    EXPECT_EQ(a.shown(tavo::kHarmonics), 7);
    EXPECT_NEAR(a.values[a.adapted->layout().meter], 33.0 * 33554432 / 2147483647, 1e-6);
    EXPECT_EQ(a.values[a.adapted->layout().saver], 1);
    EXPECT_TRUE(a.channel.sent.empty());  // what the unit reported is not sent back
}

TEST(Lv2Adapter, AudioPassesThrough) {
    Adapted a;
    for (std::size_t i = 0; i < a.in.size(); ++i) a.in[i] = 0.01f * static_cast<float>(i) - 0.07f;
    a.out.fill(9);
    a.adapted->run(static_cast<std::uint32_t>(a.in.size()));
    EXPECT_EQ(a.out, a.in);
}

}  // namespace
}  // namespace quadrel::plugin::testing
