/*
 * Builds a Tavo instance's controls in the table and implements the two control classes. The lists
 * show a disabled text and offer one step while disabled, and take any unknown text as their first
 * value; the gain keeps one remembered gain per input mode and swaps range, default and value when
 * the mode changes. createTavoControls registers the controls in the order the tavo indices name
 * and returns pointers to those an instance works with.
 */
#include "plugin/tavo/tavo_controls.h"

#include <utility>

#include "plugin/framework/value_text.h"

namespace quadrel::plugin {

using fw::fourCharCode;

CPluginControl_TavoList::CPluginControl_TavoList(fw::FourCharCode id, std::string names, std::string_view texts,
                                                 int defaultIndex, std::string disabledText, bool styled)
    : DiscreteControl(id, std::move(names), texts, defaultIndex),
      disabledText_(std::move(disabledText)),
      styled_(styled) {}

// Example: the disabled emulation list shows "FLAT" for index 0 and "-" for every other index.
std::string CPluginControl_TavoList::valueText(int index, int width) const {
    if (disabled_) return index == 0 ? disabledText_ : std::string("-");
    return DiscreteControl::valueText(index, width);
}

// A text that matches no value yields the first value rather than none, so parsing never fails.
std::optional<fw::ControlValue> CPluginControl_TavoList::valueFromText(std::string_view text) const {
    if (auto value = DiscreteControl::valueFromText(text)) return value;
    return valueOf(0);
}

namespace {

// Microphone gain runs 14 to 80 dB; line and digital share -10 to 32 dB, since rangeOf picks the
// microphone range only for kMic.
constexpr fw::ContinuousRange kMicRange{14, 80};
constexpr fw::ContinuousRange kLineRange{-10, 32};

}  // namespace

// Starts in microphone mode at 14 dB; the remembered gains start at each mode's default: 14, 0 and
// 0.
CPluginControl_TavoGain::CPluginControl_TavoGain()
    : ContinuousControl(fourCharCode("gain"), "Gain", kMicRange, defaultOf(tavo::kMic), "dB"),
      remembered_{defaultOf(tavo::kMic), defaultOf(tavo::kLine), defaultOf(tavo::kDigi)} {}

fw::ContinuousRange CPluginControl_TavoGain::rangeOf(int mode) { return mode == tavo::kMic ? kMicRange : kLineRange; }

int CPluginControl_TavoGain::defaultOf(int mode) { return mode == tavo::kMic ? 14 : 0; }

// Example: in microphone mode at 40 dB, setMode(kLine) remembers 40 for microphone, sets the range
// to -10 to 32 and the default to 0, then the value to line's remembered gain; going back restores
// 40. The range is set before the value so the value falls in the new range.
void CPluginControl_TavoGain::setMode(int mode) {
    if (mode < tavo::kMic || mode > tavo::kDigi) return;
    remembered_[static_cast<std::size_t>(mode_)] = units();
    mode_ = mode;
    setRange(rangeOf(mode));
    setDefaultValue(valueOfUnits(defaultOf(mode)));
    setValue(valueOfUnits(remembered_[static_cast<std::size_t>(mode)]));
}

TavoControls createTavoControls(fw::ControlTable& table, std::string_view emulationNames) {
    TavoControls made;
    // Registration order fixes the tavo indices (input 2 after the bypass at 1); names list ever
    // shorter forms, line-feed separated.
    made.input = table.emplace<CPluginControl_TavoList>(fourCharCode("ipty"), "Input Selection\nInput\nIp",
                                                        "Mic\nLine\nDigi", 0, "N/A");
    table.emplace<fw::OnOffControl>(fourCharCode("phan"), "Phantom Power\n+48V", false);
    table.emplace<fw::OnOffControl>(fourCharCode("phas"), "Phase Invert\nPhase\n180", false);
    table.emplace<fw::OnOffControl>(fourCharCode("hipf"), "Hi-Pass Filter\nHi-Pass\nHPF", false);
    table.emplace<fw::OnOffControl>(fourCharCode("hizz"), "Hi Impedance\nHi-Z", false);
    made.gain = table.emplace<CPluginControl_TavoGain>();

    std::string harmonics;
    // Texts "0" to "15", with no line feed after the last: sixteen values.
    for (int i = 0; i <= 15; ++i) harmonics += std::to_string(i) + (i < 15 ? "\n" : "");
    made.harmonics = table.emplace<CPluginControl_TavoList>(fourCharCode("harm"), "Harmonics", harmonics, 0, "--",
                                                            /*styled=*/true);
    table.emplace<fw::OnOffControl>(fourCharCode("sess"), "Session Saver\nSess Saver\nSesSvr\nSesS", false);

    std::string links;
    // Seventeen values: F1 to F8 at 0 to 7, R1 to R8 at 8 to 15, and "--" at 16, which is
    // kNoLinkIndex and the default.
    for (int i = 1; i <= 8; ++i) links += "F" + std::to_string(i) + "\n";
    for (int i = 1; i <= 8; ++i) links += "R" + std::to_string(i) + "\n";
    links += "--";
    made.link = table.emplace<CPluginControl_TavoList>(fourCharCode("link"), "Link Buss\nLink", links,
                                                       tavo::kNoLinkIndex, "N/A");

    // A unit list with no lines gives the single value "None", so the control always has at least
    // one value.
    const bool none = fw::splitLines(emulationNames).empty();
    made.emulation = table.emplace<CPluginControl_TavoList>(fourCharCode("prea"),
                                                            "Pre-amp Emulation\nPre-amp\nPreamp\nPre",
                                                            none ? std::string_view("None") : emulationNames, 0,
                                                            "FLAT");
    table.emplace<fw::OnOffControl>(fourCharCode("prld"), "Pre-amp Load\nPre-Load\nPrL", false);
    // The meter comes after all twelve controls; its number is kept in made.meter.
    made.meter = table.addMeter("Meter");
    return made;
}

}  // namespace quadrel::plugin
