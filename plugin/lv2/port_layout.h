// The ports an LV2 plugin of ours offers, worked out from an instance's
// control table: audio in and out, one input control port per control (in
// control index order), one output port per control that shows the value the
// instance holds (it follows the unit even where the host's own control
// cannot), then the meter and the indicators. LV2-free: the Turtle generator
// and the adapter both read it, so the description and the running plugin
// cannot disagree.
//
// Port values: on/off and list controls by their position (0, 1, ...), a
// continuous control in its whole units (decibels for the gain).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/framework/control.h"
#include "plugin/framework/control_table.h"

namespace quadrel::plugin::lv2 {

namespace fw = framework;

enum class PortRole {
    AudioIn,
    AudioOut,
    Control,   // input: the host's control
    Shown,     // output: the control's value as the instance has it
    Meter,     // output: 0 silent to 1 full scale
    Clip,      // output: 0 dark, 1 held, 2 lit
    Saver,     // output: session-saver indicator 0 or 1
};

struct ScalePoint {
    float value = 0;
    std::string label;
};

struct PortInfo {
    PortRole role = PortRole::Control;
    std::string symbol;
    std::string name;
    int controlIndex = 0;  // Control and Shown ports: the control's index
    float minimum = 0;
    float maximum = 1;
    float defaultValue = 0;
    bool integer = false;
    bool toggled = false;
    bool enumeration = false;
    std::vector<ScalePoint> points;
    std::string unit;  // "dB" for decibels, else empty
};

// What the table alone cannot say about a control.
struct ControlPortHint {
    fw::FourCharCode id = 0;
    // A continuous control whose range changes at run time: the widest range
    // it can take (the port's static bounds).
    bool hasRange = false;
    fw::ContinuousRange range{};
    // A list whose texts arrive at run time: positions 0 to maxCount - 1,
    // with only the first position named.
    int openListCount = 0;
    // Not offered to the host at all (no input port, no output port): a
    // control that would look like it did something under LV2 and does not.
    bool hidden = false;
};

// The port number of a control that has no port.
inline constexpr std::uint32_t kNoPort = 0xFFFFFFFFu;

struct PortLayout {
    std::vector<PortInfo> ports;
    // Port number of each control's input port and output port, by control
    // index (index 0 unused); kNoPort for a hidden control.
    std::vector<std::uint32_t> controlPort;
    std::vector<std::uint32_t> shownPort;
    std::uint32_t audioIn = 0, audioOut = 0, meter = 0, clip = 0, saver = 0;
    std::uint32_t count() const { return static_cast<std::uint32_t>(ports.size()); }
};

PortLayout makePortLayout(const fw::ControlTable& table, const std::vector<ControlPortHint>& hints);

// A port value as the control keeps it: list positions rounded and limited
// to the list, units limited to the control's present range.
fw::ControlValue portToControl(const fw::Control& control, float portValue);
// A value of the control as a port value.
float controlValueToPort(const fw::Control& control, fw::ControlValue value);
// The control's value as a port value.
inline float controlToPort(const fw::Control& control) { return controlValueToPort(control, control.value()); }

}  // namespace quadrel::plugin::lv2
