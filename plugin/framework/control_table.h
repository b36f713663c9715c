// The controls and meters of one instance, in registration order. Control
// indices count from 1; index 1 is always the standard bypass ('bypa'), which
// the table holds from the start. Control IDs are unique within a table.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin/framework/control.h"
#include "plugin/framework/meter.h"

namespace quadrel::plugin::framework {

inline constexpr FourCharCode kBypassId = fourCharCode("bypa");
inline constexpr int kBypassIndex = 1;

class ControlTable {
public:
    ControlTable();

    // Adds a control and gives its index, or 0 (and adds nothing) when its ID
    // is 0 or already taken.
    int add(std::unique_ptr<Control> control);
    // Constructs and adds a control; nullptr when refused as above.
    template <class C, class... Args>
    C* emplace(Args&&... args) {
        auto control = std::make_unique<C>(std::forward<Args>(args)...);
        C* raw = control.get();
        return add(std::move(control)) != 0 ? raw : nullptr;
    }

    int count() const { return static_cast<int>(controls_.size()); }
    // The control at index 1 to count(), else nullptr.
    Control* at(int index);
    const Control* at(int index) const;
    // The index of the control with that ID, or 0.
    int indexOf(FourCharCode id) const;
    OnOffControl& bypass() { return *bypass_; }

    // Meters count from 1 as well.
    int addMeter(std::string name);
    int meterCount() const { return static_cast<int>(meters_.size()); }
    Meter* meter(int index);
    const Meter* meter(int index) const;

private:
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<Meter> meters_;
    OnOffControl* bypass_;
};

}  // namespace quadrel::plugin::framework
