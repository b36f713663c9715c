/*
 * Holds an instance's controls as owned pointers and its meters by value, each in registration
 * order and reached by a 1-based index where 0 means none. The bypass control takes index 1 before
 * anything else can be added.
 */
#include "plugin/framework/control_table.h"

namespace quadrel::plugin::framework {

ControlTable::ControlTable() {
    auto bypass = std::make_unique<OnOffControl>(kBypassId, "Master Bypass\nBypass", false);
    // This pointer stays valid as the vector grows, since growth moves the unique_ptr and not the
    // control it owns.
    bypass_ = bypass.get();
    controls_.push_back(std::move(bypass));
}

int ControlTable::add(std::unique_ptr<Control> control) {
    // A second 'bypa' is refused here as well, because the constructor already holds that ID.
    if (!control || control->id() == 0 || indexOf(control->id()) != 0) return 0;
    controls_.push_back(std::move(control));
    return count();
}

Control* ControlTable::at(int index) {
    return index >= 1 && index <= count() ? controls_[static_cast<std::size_t>(index - 1)].get() : nullptr;
}

const Control* ControlTable::at(int index) const {
    return index >= 1 && index <= count() ? controls_[static_cast<std::size_t>(index - 1)].get() : nullptr;
}

int ControlTable::indexOf(FourCharCode id) const {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i]->id() == id) return static_cast<int>(i) + 1;
    return 0;
}

int ControlTable::addMeter(std::string name) {
    meters_.emplace_back(std::move(name));
    return meterCount();
}

Meter* ControlTable::meter(int index) {
    // meters_ holds values, so a pointer given out here can be invalidated by a later addMeter().
    return index >= 1 && index <= meterCount() ? &meters_[static_cast<std::size_t>(index - 1)] : nullptr;
}

const Meter* ControlTable::meter(int index) const {
    return index >= 1 && index <= meterCount() ? &meters_[static_cast<std::size_t>(index - 1)] : nullptr;
}

}  // namespace quadrel::plugin::framework
