// A meter: a read-only value the instance reports and the host or the editor
// shows. The level is on the control value scale (0 silent, 2147483647 full).
#pragma once

#include <string>
#include <utility>

#include "plugin/framework/control_value.h"

namespace quadrel::plugin::framework {

struct MeterReading {
    ControlValue level = 0;
    bool clip = false;
};

class Meter {
public:
    explicit Meter(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const MeterReading& reading() const { return reading_; }
    void setReading(MeterReading reading) { reading_ = reading; }

private:
    std::string name_;
    MeterReading reading_;
};

}  // namespace quadrel::plugin::framework
