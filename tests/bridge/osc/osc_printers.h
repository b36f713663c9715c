// GoogleTest shows OSC messages as "/path ,types args".
#pragma once

#include <ostream>

#include "bridge/osc/osc_message.h"

namespace quadrel::osc {
inline void PrintTo(const OscMessage& m, std::ostream* os) { *os << describe(m); }
inline void PrintTo(const OscArg& a, std::ostream* os) { *os << describe({"", {a}}); }
}  // namespace quadrel::osc
