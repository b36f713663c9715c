/*
 * Implements the three control kinds. Discrete controls map list indices to control values with
 * the control_value.h helpers and snap stored values to the nearest index. Continuous controls
 * convert whole units to and from control values over their current range. Texts are fitted, split
 * and parsed with the value_text.h helpers.
 */
#include "plugin/framework/control.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plugin/framework/value_text.h"

namespace quadrel::plugin::framework {

Control::Control(FourCharCode id, std::string names, ControlValue defaultValue)
    : id_(id), names_(std::move(names)), default_(defaultValue), value_(defaultValue) {}

std::string Control::name(int width) const { return nameForWidth(names_, width); }

DiscreteControl::DiscreteControl(FourCharCode id, std::string names, std::string_view texts, int defaultIndex)
    : Control(id, std::move(names), kControlMin), texts_(splitLines(texts)) {
    // An empty text list becomes one empty entry, so count() is at least one.
    if (texts_.empty()) texts_.emplace_back();
    // The base was built with kControlMin because the default can only be mapped once texts_
    // exists; both values are reset here through this class's normalise.
    setDefaultValue(valueOf(defaultIndex));
    setValue(defaultValue());
}

std::string DiscreteControl::valueText(int index, int width) const {
    if (index < 0 || index >= count()) return fitText("?", width);
    return fitText(texts_[static_cast<std::size_t>(index)], width);
}

std::string DiscreteControl::displayText(ControlValue value, int width) const {
    return valueText(indexOf(value), width);
}

std::optional<ControlValue> DiscreteControl::valueFromText(std::string_view text) const {
    for (int i = 0; i < count(); ++i)
        if (equalIgnoringCase(texts_[static_cast<std::size_t>(i)], text)) return valueOf(i);
    return std::nullopt;
}

OnOffControl::OnOffControl(FourCharCode id, std::string names, bool defaultOn)
    : DiscreteControl(id, std::move(names), "Off\nOn", defaultOn ? 1 : 0) {}

ContinuousControl::ContinuousControl(FourCharCode id, std::string names, ContinuousRange range,
                                     double defaultUnits, std::string unit)
    : Control(id, std::move(names), continuousToControl(defaultUnits, range)),
      range_(range),
      unit_(std::move(unit)) {}

std::string ContinuousControl::displayText(ControlValue value, int width) const {
    const std::string number = std::to_string(unitsOf(value));
    if (!unit_.empty()) {
        std::string full = number + " " + unit_;
        if (full.size() <= static_cast<std::size_t>(std::max(width, 0))) return full;
    }
    if (number.size() <= static_cast<std::size_t>(std::max(width, 0))) return number;
    return fitText("*", width);
}

std::optional<ControlValue> ContinuousControl::valueFromText(std::string_view text) const {
    const auto units = parseNumberText(text, unit_);
    if (!units) return std::nullopt;
    // The upper bound is raised to min when the range is inverted, since std::clamp needs lo <=
    // hi.
    const double clamped = std::clamp(*units, range_.min, std::max(range_.min, range_.max));
    return valueOfUnits(roundToWhole(clamped));
}

int ContinuousControl::numberOfSteps() const {
    // A range of 0 to 10 gives floor(10) + 1 = 11 steps; the cap keeps the rounded result within
    // int.
    const double steps = std::floor(range_.max - range_.min) + 1;
    return steps < 1 ? 1 : roundToWhole(std::min(steps, 2147483647.0));
}

}  // namespace quadrel::plugin::framework
