// The host's control value scale: every control value is a signed 32-bit
// number from -2147483648 to 2147483647, whatever the control means. These
// are the mappings between that scale and what a control stands for.
//
// Discrete values (on/off, lists) spread evenly over the whole scale: of n
// values, value 0 is the lowest control value, value n - 1 the highest, and
// the rest lie at i x 4294967295 / (n - 1) above the lowest, rounded. So an
// on/off control is off at -2147483648 and on at 2147483647 (one is the other
// inverted bit for bit), and a control value goes back to the nearest value.
//
// Continuous values over a range min to max: a range reaching below 0 maps
// bipolar (0 is control value 0; each side scaled on its own), any other range
// linear over the whole scale.
#pragma once

#include <cstdint>
#include <limits>

namespace quadrel::plugin::framework {

using ControlValue = std::int32_t;

inline constexpr ControlValue kControlMin = std::numeric_limits<ControlValue>::min();
inline constexpr ControlValue kControlMax = std::numeric_limits<ControlValue>::max();

// Value i (clamped to 0 to count - 1) of a discrete control with count values;
// a control with fewer than two values has only the lowest control value.
ControlValue discreteToControl(int index, int count);
// The nearest discrete value, 0 to count - 1 (0 when count < 2).
int discreteFromControl(ControlValue value, int count);

struct ContinuousRange {
    double min = 0;
    double max = 1;
};

// The control value of units (clamped to the range first), rounded to the
// nearest integer. An empty or reversed range gives the lowest control value.
ControlValue continuousToControl(double units, ContinuousRange range);
// The units of a control value, exact (not rounded).
double continuousFromControl(ControlValue value, ContinuousRange range);

// Nearest whole number, halves upwards (x + 0.5 rounded down).
int roundToWhole(double x);

}  // namespace quadrel::plugin::framework
