// Controls: the values a plug-in instance shows to the host for automation,
// display and saving. Each has a four-character ID, a list of names for
// displays of different widths (line-feed separated, longest first), a
// default and a current control value on the host's 32-bit scale
// (control_value.h). Three kinds: on/off, discrete (a list of value texts)
// and continuous (whole units over a range). A plug-in derives from these to
// change texts, steps or style; the instance decides when values change and
// reports it (instance.h), a control only keeps its value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/framework/control_value.h"
#include "plugin/framework/four_char_code.h"

namespace quadrel::plugin::framework {

enum class ControlKind { OnOff, Discrete, Continuous };

class Control {
public:
    Control(FourCharCode id, std::string names, ControlValue defaultValue);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual ControlKind kind() const = 0;
    FourCharCode id() const { return id_; }
    const std::string& names() const { return names_; }
    // The longest name of at most width characters.
    std::string name(int width) const;
    bool automatable() const { return true; }

    ControlValue value() const { return value_; }
    ControlValue defaultValue() const { return default_; }
    // Stores value as the control keeps it (see normalise); no notification.
    void setValue(ControlValue value) { value_ = normalise(value); }
    void setDefaultValue(ControlValue value) { default_ = normalise(value); }

    // The text of a control value in at most width characters.
    virtual std::string displayText(ControlValue value, int width) const = 0;
    // The control value a typed text stands for, or nothing if it means none.
    virtual std::optional<ControlValue> valueFromText(std::string_view text) const = 0;
    // Distinct values a host control surface steps through.
    virtual int numberOfSteps() const = 0;
    // Display style answered to the host; its codes are the host's.
    virtual int style() const { return style_; }
    void setStyle(int style) { style_ = style; }

protected:
    // What the control keeps for a value: by default the value itself.
    virtual ControlValue normalise(ControlValue value) const { return value; }

private:
    FourCharCode id_;
    std::string names_;
    ControlValue default_;
    ControlValue value_;
    int style_ = 0;
};

// A list of values, value i shown as text i. The control keeps the exact
// control value of its nearest list value, so each value has one form.
class DiscreteControl : public Control {
public:
    // texts: the value texts, line-feed separated (at least one).
    DiscreteControl(FourCharCode id, std::string names, std::string_view texts, int defaultIndex);

    ControlKind kind() const override { return ControlKind::Discrete; }
    int count() const { return static_cast<int>(texts_.size()); }
    const std::vector<std::string>& texts() const { return texts_; }
    int index() const { return indexOf(value()); }
    int indexOf(ControlValue value) const { return discreteFromControl(value, count()); }
    ControlValue valueOf(int index) const { return discreteToControl(index, count()); }

    // Text i cut to width; an index outside the list shows "?".
    virtual std::string valueText(int index, int width) const;
    std::string displayText(ControlValue value, int width) const override;
    // The first value whose text equals the given one without regard to case.
    std::optional<ControlValue> valueFromText(std::string_view text) const override;
    int numberOfSteps() const override { return count(); }

protected:
    ControlValue normalise(ControlValue value) const override { return valueOf(indexOf(value)); }

private:
    std::vector<std::string> texts_;
};

// "Off" and "On".
class OnOffControl : public DiscreteControl {
public:
    OnOffControl(FourCharCode id, std::string names, bool defaultOn);
    ControlKind kind() const override { return ControlKind::OnOff; }
    bool isOn() const { return index() == 1; }
};

// Whole units over a range that can change (setRange). The control keeps the
// host's control value as given; units() reads it rounded to whole units.
class ContinuousControl : public Control {
public:
    // unit: shown after the number ("dB"), and accepted after it when typed.
    ContinuousControl(FourCharCode id, std::string names, ContinuousRange range, double defaultUnits,
                      std::string unit);

    ControlKind kind() const override { return ControlKind::Continuous; }
    const ContinuousRange& range() const { return range_; }
    // A new range; the stored value is kept as it is (its units move with it).
    void setRange(ContinuousRange range) { range_ = range; }
    const std::string& unit() const { return unit_; }

    int unitsOf(ControlValue value) const { return roundToWhole(continuousFromControl(value, range_)); }
    ControlValue valueOfUnits(double units) const { return continuousToControl(units, range_); }
    int units() const { return unitsOf(value()); }

    // "<units> <unit>"; when that is wider than width "<units>"; else "*".
    std::string displayText(ControlValue value, int width) const override;
    // A number (and optionally the unit), clamped to the range, to whole units.
    std::optional<ControlValue> valueFromText(std::string_view text) const override;
    int numberOfSteps() const override;

private:
    ContinuousRange range_;
    std::string unit_;
};

}  // namespace quadrel::plugin::framework
