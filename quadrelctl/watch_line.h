// One line of `quadrelctl watch`: the four meters as bars with their clip and
// session-saver indicators, and the clock-lock LED.
#pragma once

#include <string>

#include "units/unit_controller.h"

namespace quadrel::ctl {

std::string watchLine(const units::UnitController& unit);

}  // namespace quadrel::ctl
