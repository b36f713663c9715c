// The controls of a Tavo instance: twelve automatable controls (the
// framework's bypass first) and one meter, in registration order, plus the
// two control classes of their own: string lists that can be disabled, and
// the gain with one range per input selection.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/framework/control.h"
#include "plugin/framework/control_table.h"

namespace quadrel::plugin {

namespace fw = framework;

// Control indices (registration order).
namespace tavo {
inline constexpr int kBypass = 1;
inline constexpr int kInput = 2;
inline constexpr int kPhantom = 3;
inline constexpr int kPhase = 4;
inline constexpr int kHighPass = 5;
inline constexpr int kHighImpedance = 6;
inline constexpr int kGain = 7;
inline constexpr int kHarmonics = 8;
inline constexpr int kSessionSaver = 9;
inline constexpr int kLink = 10;
inline constexpr int kEmulation = 11;
inline constexpr int kEmulationLoad = 12;
inline constexpr int kLastControl = 12;

// Input selections (the gain control's modes).
inline constexpr int kMic = 0;
inline constexpr int kLine = 1;
inline constexpr int kDigi = 2;

// Link Buss values: F1-F8, R1-R8, then "--".
inline constexpr int kNoLinkIndex = 16;

// Style answers for the host (its codes).
inline constexpr int kListStyle = 8;
inline constexpr int kMicGainStyle = 8;
inline constexpr int kLineGainStyle = 4;
}  // namespace tavo

// A list of value texts with a disabled state: while disabled it shows its
// disabled text (value 0) or "-" and steps in one step.
class CPluginControl_TavoList : public fw::DiscreteControl {
public:
    CPluginControl_TavoList(fw::FourCharCode id, std::string names, std::string_view texts,
                            int defaultIndex, std::string disabledText, bool styled = false);

    bool disabled() const { return disabled_; }
    void setDisabled(bool disabled) { disabled_ = disabled; }
    const std::string& disabledText() const { return disabledText_; }

    std::string valueText(int index, int width) const override;
    // A text that names no value gives the first value.
    std::optional<fw::ControlValue> valueFromText(std::string_view text) const override;
    int numberOfSteps() const override { return disabled_ ? 1 : count(); }
    int style() const override { return styled_ ? tavo::kListStyle : 0; }

private:
    std::string disabledText_;
    bool disabled_ = false;
    bool styled_;
};

// Gain in whole decibels. Each input selection (mode) has its range and
// default, and remembers the last gain used on it.
class CPluginControl_TavoGain : public fw::ContinuousControl {
public:
    CPluginControl_TavoGain();

    static fw::ContinuousRange rangeOf(int mode);
    static int defaultOf(int mode);

    int mode() const { return mode_; }
    // Remembers the gain of the current mode, then takes the new mode's range,
    // default and remembered gain. Modes other than 0-2 are ignored.
    void setMode(int mode);
    int remembered(int mode) const { return remembered_[static_cast<std::size_t>(mode)]; }
    int style() const override { return mode_ == tavo::kMic ? tavo::kMicGainStyle : tavo::kLineGainStyle; }

private:
    int mode_ = tavo::kMic;
    std::array<int, 3> remembered_;
};

// The controls an instance works with besides looking them up by index.
struct TavoControls {
    CPluginControl_TavoList* input = nullptr;
    CPluginControl_TavoGain* gain = nullptr;
    CPluginControl_TavoList* harmonics = nullptr;
    CPluginControl_TavoList* link = nullptr;
    CPluginControl_TavoList* emulation = nullptr;
    int meter = 0;
};

// Creates the twelve controls (after the table's bypass) and the meter.
// emulationNames: the unit's list, line-feed separated; empty gives "None".
TavoControls createTavoControls(fw::ControlTable& table, std::string_view emulationNames);

}  // namespace quadrel::plugin
