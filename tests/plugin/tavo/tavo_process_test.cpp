#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bridge/pipe_protocol.h"
#include "tavo_fixture.h"

namespace quadrel::plugin::testing {
namespace {

namespace param = bridge::param;
using fw::fourCharCode;

// Type ids carry the global channel in their last two letters as base-16 digits A to P: "BBAF" is
// 1*16+5 = 5 and "AAHP" is 7*16+15 = 127. "AAIA" would be 128, past the last channel, and '@' is
// not a digit at all, so both give nullopt.
TEST(TavoProcess, BindsTheChannelOfItsTypeAndReleasesIt) {
    TavoFixture f;
    EXPECT_EQ(f.process->globalChannel(), 1);
    EXPECT_EQ(f.group.claimed, 1);
    EXPECT_EQ(f.list(tavo::kEmulation).count(), 4);
    f.process.reset();
    EXPECT_EQ(f.channel.releases, 1);
    EXPECT_EQ(globalChannelOfType(fourCharCode("BBAF")), 5);
    EXPECT_EQ(globalChannelOfType(fourCharCode("AAHP")), 127);
    EXPECT_EQ(globalChannelOfType(fourCharCode("AAIA")), std::nullopt);
    EXPECT_EQ(globalChannelOfType(fourCharCode("AA@A")), std::nullopt);
}

TEST(TavoProcess, NoEmulationListGivesNone) {
    // An empty list text with zero names still leaves the emulation control one entry, shown as
    // "None", so the control never has zero steps.
    TavoFixture f("", 0);
    EXPECT_EQ(f.list(tavo::kEmulation).count(), 1);
    EXPECT_EQ(f.list(tavo::kEmulation).valueText(0, 10), "None");
}

// The link is set to 3 before saving and to 16 afterwards, so the test can tell whether a restore
// applied the saved chunk.
TEST(TavoProcess, FirstRestoreIsDroppedALaterOneIsSent) {
    TavoFixture f;
    f.setIndex(tavo::kLink, 3);
    const auto chunk = f.process->hostSaveSettings();
    f.setIndex(tavo::kLink, 16);
    EXPECT_TRUE(f.channel.sent.empty()) << "nothing is sent before the first restore";

    // The first restore is counted and reported as kOk, but it leaves the controls as they are and
    // sends nothing.
    ASSERT_EQ(f.process->hostRestoreSettings(fw::kControlsChunkId, chunk), fw::kOk);
    EXPECT_EQ(f.process->restoreCount(), 1);
    EXPECT_EQ(f.list(tavo::kLink).index(), 16) << "the first restore changes nothing";
    EXPECT_TRUE(f.channel.sent.empty());

    ASSERT_EQ(f.process->hostRestoreSettings(fw::kControlsChunkId, chunk), fw::kOk);
    EXPECT_EQ(f.list(tavo::kLink).index(), 3);
    // Link index 3 goes out as wire 4, since link wire values are one above the index (see
    // LinkBussWireValues).
    EXPECT_EQ(f.channel.sentOf(param::kLinkBus), (std::vector<Sent>{{param::kLinkBus, 4}}));
    // Every control was reported, so each is sent once.
    EXPECT_EQ(f.channel.sentOf(param::kInput), (std::vector<Sent>{{param::kInput, 0}}));
    // Wire 38 is the mic gain of 14 dB, because mic gain goes out as decibels plus 24.
    EXPECT_EQ(f.channel.sentOf(param::kGain), (std::vector<Sent>{{param::kGain, 38}}));
    // Phantom is sent as 64; FollowsTheUnitWithoutSendingBack shows that a report of 65 reads as
    // phantom on.
    EXPECT_EQ(f.channel.sentOf(param::kPhantom), (std::vector<Sent>{{param::kPhantom, 64}}));
    EXPECT_EQ(f.channel.sentOf(param::kSessionSaver), (std::vector<Sent>{{param::kSessionSaver, 1}}));
    EXPECT_EQ(f.channel.sentOf(param::kHarmonics), (std::vector<Sent>{{param::kHarmonics, 0}}));
    EXPECT_EQ(f.channel.sentOf(param::kEmulation), (std::vector<Sent>{{param::kEmulation, 0}}));
    EXPECT_EQ(f.channel.sentOf(param::kSwitches).size(), 3u);
    // 0x1FFC has bits 2 through 12 set, one bit for each control sent once after the restore,
    // while bits 0 and 1 stay clear.
    EXPECT_EQ(f.process->sentOnceMask(), 0x1FFCu);  // controls 2-12
}

// Phantom is restored at its live value and not from the chunk, while phase is loaded from the
// chunk; both are flipped after saving so each restore shows.
TEST(TavoProcess, PhantomPowerIsNotLoadedFromStoredSettings) {
    TavoFixture f;
    f.activate();
    f.setIndex(tavo::kPhantom, 1);
    f.setIndex(tavo::kPhase, 1);
    const auto chunk = f.process->hostSaveSettings();
    f.setIndex(tavo::kPhantom, 0);
    f.setIndex(tavo::kPhase, 0);
    ASSERT_EQ(f.process->hostRestoreSettings(fw::kControlsChunkId, chunk), fw::kOk);
    EXPECT_EQ(f.list(tavo::kPhantom).index(), 0);
    EXPECT_EQ(f.list(tavo::kPhase).index(), 1);
}

// Rows show the wire mapping for each input: mic sends decibels plus 24 (80 gives 104, 14 gives
// 38), while line and digi send decibels plus 64 (-10 gives 54, 0 gives 64, 32 gives 96).
TEST(TavoProcess, GainWireValuesAndTheTraceLine) {
    TavoFixture f;
    f.activateAndSettle();
    struct Row {
        int input;
        int decibels;
        int wire;
    };
    const Row rows[] = {{tavo::kMic, 80, 104}, {tavo::kMic, 14, 38}, {tavo::kLine, -10, 54},
                        {tavo::kLine, 0, 64},  {tavo::kDigi, 32, 96}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wire);
        f.setIndex(tavo::kInput, row.input);
        // The gain is first moved one step away from the target, down when the target is the top
        // of the range, so that setting the target is a real change and is sent.
        const bool top = row.decibels == static_cast<int>(f.gain().range().max);
        f.setGain(top ? row.decibels - 1 : row.decibels + 1);
        f.channel.sent.clear();
        f.setGain(row.decibels);
        ASSERT_FALSE(f.channel.sentOf(param::kGain).empty());
        EXPECT_EQ(f.channel.sentOf(param::kGain).back().wire, row.wire);
    }
    ::testing::internal::CaptureStdout();
    // The input is still Digi from the last row, so 20 dB goes out as 84 and the previous value
    // was 96. The second identical call adds no line to the trace.
    f.setGain(20);
    f.setGain(20);  // unchanged: not sent again
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "sending gain to unit, val=84 (was 96) first=false\n");
}

// Each link index is sent as index plus one, so index 15 gives 16 and the last index, 16, gives
// 17.
TEST(TavoProcess, LinkBussWireValues) {
    TavoFixture f;
    f.activateAndSettle();
    const std::array<std::pair<int, int>, 4> rows = {{{0, 1}, {15, 16}, {16, 17}, {8, 9}}};
    for (auto [index, wire] : rows) {
        f.channel.sent.clear();
        f.setIndex(tavo::kLink, index);
        EXPECT_EQ(f.channel.sent, (std::vector<Sent>{{param::kLinkBus, wire}})) << index;
    }
}

// The three switches share parameter 5 as bits: high impedance 1, high pass 2, phase 4. The sends
// run 1, then 1|4 = 5, then 5|2 = 7, and clearing high impedance gives 6.
TEST(TavoProcess, SwitchesGoTogetherInOneParameter) {
    TavoFixture f;
    f.activateAndSettle();
    f.setIndex(tavo::kHighImpedance, 1);
    f.setIndex(tavo::kPhase, 1);
    f.setIndex(tavo::kHighPass, 1);
    f.setIndex(tavo::kHighImpedance, 0);
    EXPECT_EQ(f.channel.sent, (std::vector<Sent>{{5, 1}, {5, 5}, {5, 7}, {5, 6}}));
}

// Switching to Line forces harmonics and emulation to index 0, disables both, and shrinks each to
// a single step shown as "--" and "FLAT".
TEST(TavoProcess, LineDisablesHarmonicsAndEmulation) {
    TavoFixture f;
    f.activateAndSettle();
    f.setIndex(tavo::kHarmonics, 5);
    f.setIndex(tavo::kEmulation, 2);
    f.setIndex(tavo::kInput, tavo::kLine);
    auto& harm = *f.process->tavoControls().harmonics;
    auto& prea = *f.process->tavoControls().emulation;
    EXPECT_TRUE(harm.disabled());
    EXPECT_TRUE(prea.disabled());
    EXPECT_EQ(harm.index(), 0);
    EXPECT_EQ(prea.index(), 0);
    EXPECT_EQ(harm.displayText(harm.value(), 10), "--");
    EXPECT_EQ(prea.displayText(prea.value(), 10), "FLAT");
    EXPECT_EQ(harm.numberOfSteps(), 1);
    EXPECT_EQ(prea.numberOfSteps(), 1);

    // While they are disabled, attempts to change them are ignored and nothing is sent.
    f.channel.sent.clear();
    f.setIndex(tavo::kHarmonics, 9);
    f.setIndex(tavo::kEmulation, 3);
    EXPECT_EQ(harm.index(), 0);
    EXPECT_EQ(prea.index(), 0);
    EXPECT_TRUE(f.channel.sent.empty());

    // Back on the mic they follow what the unit reports.
    f.channel.receive(param::kHarmonics, 7);
    f.channel.receive(param::kEmulation, 1);
    f.setIndex(tavo::kInput, tavo::kMic);
    EXPECT_FALSE(harm.disabled());
    EXPECT_EQ(harm.index(), 7);
    EXPECT_EQ(prea.index(), 1);
}

// On Digi the high-pass switch stays at 0 and turning it on sends nothing.
TEST(TavoProcess, DigiKeepsTheHighPassOffAndSendsNothing) {
    TavoFixture f;
    f.activateAndSettle();
    f.setIndex(tavo::kInput, tavo::kDigi);
    f.channel.sent.clear();
    f.setIndex(tavo::kHighPass, 1);
    EXPECT_EQ(f.list(tavo::kHighPass).index(), 0);
    EXPECT_TRUE(f.channel.sent.empty());
}

// With the channel unbound, each input keeps its own last gain. hostIdle does not replace it with
// the record's gain, which belongs to the other input, and no input change sleeps.
TEST(TavoProcess, InputsRememberTheirGainWithoutOrvalink) {
    TavoFixture f;
    f.channel.bound = false;
    f.activateAndSettle();
    const int settled = f.clock.sleeps;
    f.setGain(40);
    f.setIndex(tavo::kInput, tavo::kLine);
    EXPECT_EQ(f.gain().units(), 0);
    f.process->hostIdle();
    EXPECT_EQ(f.gain().units(), 0) << "the old mic gain in the record is not taken as a line gain";
    f.setGain(-6);
    f.setIndex(tavo::kInput, tavo::kMic);
    f.process->hostIdle();
    EXPECT_EQ(f.gain().units(), 40);
    f.setIndex(tavo::kInput, tavo::kLine);
    EXPECT_EQ(f.gain().units(), -6);
    // Nothing waits for a gain that cannot come: each input change used to
    // hold the host for 2 s.
    EXPECT_EQ(f.clock.sleeps - settled, 0);
}

// The gains are set to 12 dB on Line and 40 dB on Mic (wire 64) before the switch back to Line,
// which then waits for the unit's gain.
TEST(TavoProcess, InputChangeTakesOrvalinksGainForTheNewInput) {
    TavoFixture f;
    f.activateAndSettle();
    f.setIndex(tavo::kInput, tavo::kLine);  // Orvalink does not answer
    f.setGain(12);
    f.setIndex(tavo::kInput, tavo::kMic);
    f.setGain(40);  // wire 64
    f.channel.sent.clear();
    const int before = f.clock.sleeps;
    // The third sleep delivers wire 64. On Line that is 64-64 = 0 dB, so the wait ends there and
    // the gain shows 0, not the 12 dB Line had before.
    f.clock.onSleep = [&] {
        // Line 0 dB: the same wire value as the mic gain sent last.
        if (f.clock.sleeps - before == 3) f.channel.receive(param::kGain, 64);
    };
    f.setIndex(tavo::kInput, tavo::kLine);
    EXPECT_EQ(f.clock.sleeps - before, 3) << "the wait ends when the gain arrives";
    EXPECT_EQ(f.gain().units(), 0) << "not the +12 the line input had";
    // Orvalink's own gain is not sent back to it (it used to be echoed).
    EXPECT_EQ(f.channel.sent, (std::vector<Sent>{{param::kInput, 1}}));
    f.process->hostIdle();
    EXPECT_EQ(f.gain().units(), 0);
    EXPECT_EQ(f.channel.sent.size(), 1u);
}

// An answer that comes as soon as the input is sent counts: the received
// bit is cleared before the input goes, not after (which erased the answer
// and held the instance for the whole 2 s).
TEST(TavoProcess, AGainThatAnswersAtOnceEndsTheWaitAtOnce) {
    TavoFixture f;
    f.activateAndSettle();
    f.channel.onSend = [&](int parameter, int) {
        if (parameter == param::kInput) f.channel.receive(param::kGain, 54 + 10 + 3);  // line +3 dB
    };
    const int before = f.clock.sleeps;
    f.setIndex(tavo::kInput, tavo::kLine);
    EXPECT_EQ(f.clock.sleeps - before, 0);
    EXPECT_EQ(f.gain().units(), 3);
}

// One choice sends one emulation message, and the next idle sends no echo because the record
// already holds the value sent.
TEST(TavoProcess, ChoosingAnEmulationLoadsItOnce) {
    TavoFixture f;
    f.activateAndSettle();
    f.setIndex(tavo::kEmulation, 2);
    EXPECT_EQ(f.channel.sent, (std::vector<Sent>{{param::kEmulation, 2}}));
    EXPECT_EQ(f.process->selectedEmulation(), 2);
    f.process->hostIdle();  // the record holds what was sent: no echo
    EXPECT_EQ(f.channel.sent.size(), 1u);
}

// A choice back to the unit's emulation before the unit reported the one
// chosen in between is sent: it used to be taken as already exchanged, and
// the unit stayed on the one in between.
TEST(TavoProcess, ChoosingAnEmulationAndGoingBackBeforeTheUnitAnswersSendsBoth) {
    // Both choices are sent in order even though the unit has not reported either one yet, and the
    // selection ends at 0.
    TavoFixture f;
    f.activateAndSettle();
    f.setIndex(tavo::kEmulation, 2);
    f.setIndex(tavo::kEmulation, 0);
    EXPECT_EQ(f.channel.sent, (std::vector<Sent>{{param::kEmulation, 2}, {param::kEmulation, 0}}));
    f.process->hostIdle();
    EXPECT_EQ(f.process->selectedEmulation(), 0);
    EXPECT_EQ(f.channel.sent.size(), 2u);
}

// The editor is opened so the popup exists. A report of FLAT after choosing 3 turns the popup red
// (0xFFFF, 0, 0). The choice reverts only after more than 5000 ms; at 6000 ms it drops to 0 and
// sends nothing.
TEST(TavoProcess, AnEmulationTheUnitDoesNotTakeRevertsAfterMoreThanFiveSeconds) {
    TavoFixture f;
    f.activateAndSettle();
    (void)f.process->hostOpenEditor(f.group.viewFactory());
    f.setIndex(tavo::kEmulation, 3);
    f.channel.receive(param::kEmulation, 0);  // the unit stays on FLAT
    EXPECT_EQ(f.process->popup->colour, (std::array<std::uint16_t, 3>{0xFFFF, 0, 0}));
    f.process->hostIdle();
    EXPECT_EQ(f.list(tavo::kEmulation).index(), 3);
    f.clock.milliseconds += 5000;
    f.process->hostIdle();
    EXPECT_EQ(f.list(tavo::kEmulation).index(), 3) << "5 seconds are not more than 5";
    f.clock.milliseconds += 1000;
    f.channel.sent.clear();
    f.process->hostIdle();
    EXPECT_EQ(f.list(tavo::kEmulation).index(), 0);
    EXPECT_EQ(f.process->selectedEmulation(), 0);
    EXPECT_EQ(f.process->popup->colour, (std::array<std::uint16_t, 3>{0, 0, 0}));
    EXPECT_TRUE(f.channel.sent.empty()) << "the unit already has it";
}

// An emulation position beyond the names the instance holds (an Orvalink
// that gave a cut list and a position in its whole one) names nothing here.
// It used to be held to the last name, shown as the unit's, and that name
// loaded onto the unit; the revert after 5 s did the same.
TEST(TavoProcess, AnEmulationPositionBeyondTheListIsNeitherShownNorLoaded) {
    // Position 9 is past the four names, so the shown choice stays at 2 and the popup stays red.
    // The later Line-and-back trip and idles send no emulation.
    TavoFixture f;  // four names
    f.activateAndSettle();
    (void)f.process->hostOpenEditor(f.group.viewFactory());
    f.setIndex(tavo::kEmulation, 2);
    f.channel.receive(param::kEmulation, 2);
    f.process->hostIdle();
    f.channel.sent.clear();

    f.channel.receive(param::kEmulation, 9);
    f.process->hostIdle();
    EXPECT_EQ(f.list(tavo::kEmulation).index(), 2);
    EXPECT_EQ(f.process->popup->colour, (std::array<std::uint16_t, 3>{0xFFFF, 0, 0}))
        << "not the unit's emulation";
    f.clock.milliseconds += 6000;
    f.process->hostIdle();
    // Through Line and back, the emulation is taken from the record again.
    f.setIndex(tavo::kInput, tavo::kLine);
    f.setIndex(tavo::kInput, tavo::kMic);
    f.process->hostIdle();
    EXPECT_TRUE(f.channel.sentOf(param::kEmulation).empty());

    // A choice of the user's is loaded, and what the unit then reports shown.
    f.setIndex(tavo::kEmulation, 3);
    EXPECT_EQ(f.channel.sentOf(param::kEmulation), (std::vector<Sent>{{param::kEmulation, 3}}));
    f.channel.receive(param::kEmulation, 3);
    f.process->hostIdle();
    EXPECT_EQ(f.process->popup->colour, (std::array<std::uint16_t, 3>{0, 0, 0}));
}

// Line with wire 70 shows 70-64 = 6 dB. Switches 5 sets bits 1 and 4, so high impedance and phase
// are on and high pass is off. Phantom 65 shows on, link 9 shows index 8, and session saver 2
// shows index 1. Nothing is sent back.
TEST(TavoProcess, FollowsTheUnitWithoutSendingBack) {
    TavoFixture f;
    f.activateAndSettle();
    f.channel.receive(param::kInput, tavo::kLine);
    f.channel.receive(param::kGain, 70);
    f.channel.receive(param::kSwitches, 5);
    f.channel.receive(param::kPhantom, 65);
    f.channel.receive(param::kLinkBus, 9);
    f.channel.receive(param::kSessionSaver, 2);
    f.process->hostIdle();
    EXPECT_EQ(f.list(tavo::kInput).index(), tavo::kLine);
    EXPECT_EQ(f.gain().units(), 6);
    EXPECT_EQ(f.list(tavo::kHighImpedance).index(), 1);
    EXPECT_EQ(f.list(tavo::kHighPass).index(), 0);
    EXPECT_EQ(f.list(tavo::kPhase).index(), 1);
    EXPECT_EQ(f.list(tavo::kPhantom).index(), 1);
    EXPECT_EQ(f.list(tavo::kLink).index(), 8);
    EXPECT_EQ(f.list(tavo::kSessionSaver).index(), 1);
    EXPECT_TRUE(f.channel.sent.empty());
}

// Without activation, the reported input sets the gain's mode first, so wire 70 is read against
// the Line range as 6 dB and harmonics are disabled.
TEST(TavoProcess, UnitStateFollowedBeforeTheFirstRestoreUsesTheRightGainRange) {
    TavoFixture f;
    f.channel.receive(param::kInput, tavo::kLine);
    f.channel.receive(param::kGain, 70);
    f.process->hostIdle();
    EXPECT_EQ(f.gain().mode(), tavo::kLine);
    EXPECT_EQ(f.gain().units(), 6);
    EXPECT_TRUE(f.process->tavoControls().harmonics->disabled());
    EXPECT_TRUE(f.channel.sent.empty());
}

TEST(TavoProcess, ARestoredLineSettingKeepsItsGain) {
    TavoFixture f;
    f.activateAndSettle();
    f.setIndex(tavo::kInput, tavo::kLine);
    f.setGain(10);
    const auto chunk = f.process->hostSaveSettings();
    f.setIndex(tavo::kInput, tavo::kMic);
    f.setGain(60);
    f.channel.sent.clear();
    ASSERT_EQ(f.process->hostRestoreSettings(fw::kControlsChunkId, chunk), fw::kOk);
    EXPECT_EQ(f.gain().mode(), tavo::kLine);
    EXPECT_EQ(f.gain().units(), 10);
    EXPECT_EQ(f.channel.sentOf(param::kGain).back().wire, 74);
    EXPECT_TRUE(f.process->tavoControls().harmonics->disabled());
}

// The meter level is the reading times 2^25 (33554432), so 63 gives 2113929216, and 64 or more is
// held at kControlMax. Clip reports of 0 or 1 show state 0, 2 shows 2, and 3 or more shows 1. A
// session saver report of 2 or more shows 1. Meter 1 mirrors the level and a nonzero clip state.
TEST(TavoProcess, MeterClipAndSessionSaverFromTheRecord) {
    struct Row {
        int meter, clip, saver;
        fw::ControlValue level;
        int clipState, saverState;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0, 0},
        {1, 1, 1, 33554432, 0, 0},  // 1 is a segment, as on the strip
        {33, 2, 2, 33 * 33554432, 2, 1},
        {63, 3, 2, 2113929216, 1, 1},
        {64, 3, 2, fw::kControlMax, 1, 1},  // full scale: 64 x 2^25 is held at the top
        {127, 9, 9, fw::kControlMax, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.meter);
        TavoFixture f;
        f.channel.receive(param::kMeter, row.meter);
        f.channel.receive(param::kClipIndicator, row.clip);
        f.channel.receive(param::kSessionSaverIndicator, row.saver);
        f.process->hostIdle();
        EXPECT_TRUE(f.process->statePulled());
        EXPECT_EQ(f.process->meterLevel(), row.level);
        EXPECT_EQ(f.process->clipState(), row.clipState);
        EXPECT_EQ(f.process->sessionSaverState(), row.saverState);
        f.process->hostUpdateMeters();
        EXPECT_EQ(f.process->controls().meter(1)->reading().level, row.level);
        EXPECT_EQ(f.process->controls().meter(1)->reading().clip, row.clipState != 0);
    }
}

// One click sends a single clear (value 1) even over two idles, and the next idle shows the
// indicator at 0. After the editor reopens, a click on the new clip view sends a second clear.
TEST(TavoProcess, AClickOnTheClipIndicatorClearsItOnce) {
    TavoFixture f;
    (void)f.process->hostOpenEditor(f.group.viewFactory());
    f.channel.receive(param::kClipIndicator, 2);
    f.process->hostIdle();
    EXPECT_EQ(f.process->clip->state, 2);
    f.process->clip->clicked = true;
    f.process->hostIdle();
    f.process->hostIdle();
    EXPECT_EQ(f.channel.sent, (std::vector<Sent>{{param::kClipIndicator, 1}}));
    f.process->hostIdle();
    EXPECT_EQ(f.process->clip->state, 0);
    // The editor closes and opens again: the new clip view is the one used.
    f.process->hostCloseEditor();
    f.process->hostIdle();
    (void)f.process->hostOpenEditor(f.group.viewFactory());
    f.process->clip->clicked = true;
    f.process->hostIdle();
    EXPECT_EQ(f.channel.sent.size(), 2u);
}

// Input 1 holds 3 samples in a 4-sample buffer. The render copies them to output 1, sets both
// outputs' counts to 3, zeroes those 3 samples of output 2, leaves the fourth sample of each
// output untouched, and sets the input's count to 0.
TEST(TavoProcess, OfflineRenderCopiesInputsAndSilencesTheRest) {
    TavoFixture f;
    std::array<float, 4> in1{0.5f, -0.25f, 1.0f, 0.0f};
    std::array<float, 4> out1{9, 9, 9, 9};
    std::array<float, 4> out2{9, 9, 9, 9};
    std::array<fw::AudioChannel, 1> inputs{{{in1.data(), 4, 3}}};
    std::array<fw::AudioChannel, 2> outputs{{{out1.data(), 4, 0}, {out2.data(), 4, 0}}};
    fw::AudioBlock block{inputs, outputs};
    f.process->hostRender(block);
    EXPECT_EQ(outputs[0].count, 3u);
    EXPECT_EQ(out1, (std::array<float, 4>{0.5f, -0.25f, 1.0f, 9}));
    EXPECT_EQ(inputs[0].count, 0u);
    EXPECT_EQ(outputs[1].count, 3u) << "silence as long as input 1 was";
    EXPECT_EQ(out2, (std::array<float, 4>{0, 0, 0, 9}));
}

}  // namespace
}  // namespace quadrel::plugin::testing
