/*
 * Checks the twelve controls and the meter that createTavoControls registers in a ControlTable,
 * given a '\n'-separated list of emulation names, and the control pointers and meter index it
 * returns. It tests the list controls' texts when enabled and disabled and the lookup of a value
 * from text. For the gain control it tests the decibel-to-value mapping per input mode, the
 * narrowing of display text to a width, the clamping of typed values, and the gain each mode
 * remembers.
 */
#include <gtest/gtest.h>

#include <string>

#include "plugin/framework/control_table.h"
#include "plugin/tavo/tavo_controls.h"

namespace quadrel::plugin {
namespace {

namespace fw = framework;
using fw::ControlKind;
using fw::fourCharCode;

// count is the expected numberOfSteps, and defaultText is the display of the default value at
// width 20.
struct ControlRow {
    int index;
    const char* id;
    const char* names;
    ControlKind kind;
    int count;
    const char* defaultText;
};

TEST(TavoControls, TableInRegistrationOrder) {
    fw::ControlTable table;
    // The three emulation names give the emulation control its 3 steps and let entry 2 read
    // "Bravo".
    const TavoControls made = createTavoControls(table, "FLAT\nAlpha\nBravo");
    const ControlRow rows[] = {
        {1, "bypa", "Master Bypass\nBypass", ControlKind::OnOff, 2, "Off"},
        {2, "ipty", "Input Selection\nInput\nIp", ControlKind::Discrete, 3, "Mic"},
        {3, "phan", "Phantom Power\n+48V", ControlKind::OnOff, 2, "Off"},
        {4, "phas", "Phase Invert\nPhase\n180", ControlKind::OnOff, 2, "Off"},
        {5, "hipf", "Hi-Pass Filter\nHi-Pass\nHPF", ControlKind::OnOff, 2, "Off"},
        {6, "hizz", "Hi Impedance\nHi-Z", ControlKind::OnOff, 2, "Off"},
        {7, "gain", "Gain", ControlKind::Continuous, 67, "14 dB"},
        {8, "harm", "Harmonics", ControlKind::Discrete, 16, "0"},
        {9, "sess", "Session Saver\nSess Saver\nSesSvr\nSesS", ControlKind::OnOff, 2, "Off"},
        {10, "link", "Link Buss\nLink", ControlKind::Discrete, 17, "--"},
        {11, "prea", "Pre-amp Emulation\nPre-amp\nPreamp\nPre", ControlKind::Discrete, 3, "FLAT"},
        {12, "prld", "Pre-amp Load\nPre-Load\nPrL", ControlKind::OnOff, 2, "Off"},
    };
    // Controls are indexed from 1, so at(1) through at(12) cover the table.
    ASSERT_EQ(table.count(), 12);
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.id);
        const fw::Control* c = table.at(row.index);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->id(), fourCharCode(row.id));
        EXPECT_EQ(c->names(), row.names);
        EXPECT_EQ(c->kind(), row.kind);
        EXPECT_EQ(c->numberOfSteps(), row.count);
        EXPECT_EQ(c->displayText(c->defaultValue(), 20), row.defaultText);
        EXPECT_EQ(c->value(), c->defaultValue());
        EXPECT_TRUE(c->automatable());
    }
    ASSERT_EQ(table.meterCount(), 1);
    EXPECT_EQ(table.meter(made.meter)->name(), "Meter");
    // Link entries 0 to 7 read F1 to F8 and 8 to 15 read R1 to R8. Entry 16 is the "--" default,
    // giving 17 steps.
    EXPECT_EQ(made.harmonics->valueText(15, 5), "15");
    EXPECT_EQ(made.link->valueText(0, 5), "F1");
    EXPECT_EQ(made.link->valueText(7, 5), "F8");
    EXPECT_EQ(made.link->valueText(8, 5), "R1");
    EXPECT_EQ(made.link->valueText(15, 5), "R8");
    EXPECT_EQ(made.emulation->valueText(2, 10), "Bravo");
    // Style: only Harmonics among the lists; the gain by its mode.
    EXPECT_EQ(made.harmonics->style(), 8);
    EXPECT_EQ(made.input->style(), 0);
    EXPECT_EQ(made.link->style(), 0);
    EXPECT_EQ(made.emulation->style(), 0);
    EXPECT_EQ(made.gain->style(), 8);
    made.gain->setMode(tavo::kLine);
    // The gain style follows the mode: 8 in the default mode and 4 after switching to line.
    EXPECT_EQ(made.gain->style(), 4);
}

TEST(TavoControls, EmulationWithoutAListOffersNone) {
    fw::ControlTable table;
    // An empty list still yields a single entry, so the control never has zero steps.
    const TavoControls made = createTavoControls(table, "");
    EXPECT_EQ(made.emulation->count(), 1);
    EXPECT_EQ(made.emulation->valueText(0, 10), "None");
}

TEST(TavoControls, ListTextsEnabledAndDisabled) {
    fw::ControlTable table;
    const TavoControls made = createTavoControls(table, "FLAT\nAlpha");
    struct Row {
        CPluginControl_TavoList* list;
        int index;
        int width;
        const char* enabled;
        const char* disabled;
    };
    // Enabled, a text is cut to the width ("Line" becomes "Li" at 2) and an entry out of range
    // gives "?". Disabled, entry 0 shows a list-specific text ("N/A", "--" or the first emulation
    // name) and all other entries show "-".
    const Row rows[] = {
        {made.input, 0, 10, "Mic", "N/A"},     {made.input, 2, 10, "Digi", "-"},
        {made.input, 1, 2, "Li", "-"},         {made.link, 16, 10, "--", "-"},
        {made.link, 0, 10, "F1", "N/A"},       {made.harmonics, 0, 5, "0", "--"},
        {made.harmonics, 7, 5, "7", "-"},      {made.emulation, 0, 10, "FLAT", "FLAT"},
        {made.emulation, 1, 3, "Alp", "-"},    {made.emulation, 2, 10, "?", "-"},
        {made.harmonics, -1, 10, "?", "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.enabled) + " / " + row.disabled);
        row.list->setDisabled(false);
        EXPECT_EQ(row.list->valueText(row.index, row.width), row.enabled);
        EXPECT_EQ(row.list->numberOfSteps(), row.list->count());
        row.list->setDisabled(true);
        EXPECT_EQ(row.list->valueText(row.index, row.width), row.disabled);
        // Disabling collapses each list to one step.
        EXPECT_EQ(row.list->numberOfSteps(), 1);
        // Re-enabled so the next row, which may use the same list, starts enabled.
        row.list->setDisabled(false);
    }
}

TEST(TavoControls, TextToValueIgnoresCaseAndUnknownTextsGiveTheFirstEntry) {
    fw::ControlTable table;
    const TavoControls made = createTavoControls(table, "FLAT\nAlpha");
    // Matching ignores case.
    EXPECT_EQ(made.input->valueFromText("digi"), made.input->valueOf(2));
    EXPECT_EQ(made.link->valueFromText("r8"), made.link->valueOf(15));
    EXPECT_EQ(made.emulation->valueFromText("ALPHA"), made.emulation->valueOf(1));
    // A typo never selects the line input (control value 0 sits there).
    EXPECT_EQ(made.input->valueFromText("Mike"), made.input->valueOf(0));
    EXPECT_EQ(made.harmonics->valueFromText("x"), made.harmonics->valueOf(0));
}

struct GainRow {
    int mode;
    int decibels;
    fw::ControlValue value;
};

TEST(TavoGain, DecibelsOnTheControlScale) {
    // Mic maps 14 to 80 dB linearly onto kControlMin to kControlMax, so the midpoint 47 is value
    // 0. Line puts 0 dB at value 0 and scales each side on its own: +16 is half of +32, giving
    // half of max, and -5 is half of -10, giving half of min.
    const GainRow rows[] = {
        {tavo::kMic, 14, fw::kControlMin},
        {tavo::kMic, 80, fw::kControlMax},
        {tavo::kMic, 47, 0},
        {tavo::kMic, 0, fw::kControlMin},  // clamped to +14
        {tavo::kLine, 0, 0},
        {tavo::kLine, 32, fw::kControlMax},
        {tavo::kLine, -10, fw::kControlMin},
        {tavo::kLine, 16, 1073741824},  // 16 x 2147483647 / 32, rounded
        {tavo::kLine, -5, -1073741824},
        {tavo::kDigi, 40, fw::kControlMax},  // clamped to +32
    };
    for (const GainRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + ": " + std::to_string(row.decibels));
        CPluginControl_TavoGain gain;
        gain.setMode(row.mode);
        EXPECT_EQ(gain.valueOfUnits(row.decibels), row.value);
        // Reading the value back gives the decibels clamped to the mode's range, 14 to 80 for mic
        // and -10 to 32 otherwise.
        EXPECT_EQ(gain.unitsOf(row.value), std::clamp(row.decibels, row.mode == tavo::kMic ? 14 : -10,
                                                      row.mode == tavo::kMic ? 80 : 32));
    }
    CPluginControl_TavoGain gain;
    // A new gain control starts in mic mode, since value 0 reads as 47 dB.
    EXPECT_EQ(gain.unitsOf(0), 47);
    gain.setMode(tavo::kLine);
    EXPECT_EQ(gain.unitsOf(0), 0);
}

TEST(TavoGain, DisplayNarrowsToTheNumberThenAStar) {
    struct Row {
        int mode;
        int decibels;
        int width;
        const char* text;
    };
    // The text drops " dB" when that does not fit, then falls back to "*" when the number alone
    // does not fit: "-10 dB" needs 6, "-10" needs 3.
    const Row rows[] = {
        {tavo::kMic, 14, 5, "14 dB"}, {tavo::kMic, 14, 4, "14"},   {tavo::kMic, 14, 2, "14"},
        {tavo::kMic, 14, 1, "*"},     {tavo::kLine, -10, 6, "-10 dB"}, {tavo::kLine, -10, 5, "-10"},
        {tavo::kLine, -10, 2, "*"},   {tavo::kLine, 0, 4, "0 dB"},  {tavo::kLine, 0, 3, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        CPluginControl_TavoGain gain;
        gain.setMode(row.mode);
        EXPECT_EQ(gain.displayText(gain.valueOfUnits(row.decibels), row.width), row.text);
    }
}

TEST(TavoGain, TypedDecibelsAreClampedToTheRange) {
    CPluginControl_TavoGain gain;
    // Text is read with or without a sign or " dB", then clamped: +6 dB in mic mode becomes the 14
    // dB minimum.
    EXPECT_EQ(gain.valueFromText("+6 dB"), gain.valueOfUnits(14));
    EXPECT_EQ(gain.valueFromText("90"), gain.valueOfUnits(80));
    gain.setMode(tavo::kLine);
    EXPECT_EQ(gain.valueFromText("-20 dB"), gain.valueOfUnits(-10));
    EXPECT_EQ(gain.valueFromText("12"), gain.valueOfUnits(12));
}

TEST(TavoGain, EachInputRemembersItsGainAndDefault) {
    // Each mode keeps its own value. A mode not yet set starts at its default, 0 dB for line and
    // digi and kControlMin (14 dB) for mic.
    CPluginControl_TavoGain gain;
    gain.setValue(gain.valueOfUnits(50));
    gain.setMode(tavo::kLine);
    EXPECT_EQ(gain.units(), 0);
    EXPECT_EQ(gain.defaultValue(), 0);
    gain.setValue(gain.valueOfUnits(-4));
    gain.setMode(tavo::kDigi);
    EXPECT_EQ(gain.units(), 0);
    gain.setValue(gain.valueOfUnits(20));
    gain.setMode(tavo::kMic);
    EXPECT_EQ(gain.units(), 50);
    EXPECT_EQ(gain.defaultValue(), fw::kControlMin);
    gain.setMode(tavo::kLine);
    EXPECT_EQ(gain.units(), -4);
    gain.setMode(tavo::kDigi);
    EXPECT_EQ(gain.units(), 20);
    // An unknown mode leaves both the mode and the stored gain as they were.
    gain.setMode(7);  // ignored
    EXPECT_EQ(gain.mode(), tavo::kDigi);
    EXPECT_EQ(gain.units(), 20);
}

}  // namespace
}  // namespace quadrel::plugin
