/*
 * Converts between the host's signed 32-bit control scale and discrete indices or continuous
 * units. Discrete mappings count in 64-bit unsigned integers upward from the lowest control value,
 * so both directions round the same way. Continuous mappings work in doubles and end in toScale(),
 * which rounds halves upward and saturates at the ends of the scale.
 */
#include "plugin/framework/control_value.h"

#include <algorithm>
#include <cmath>

namespace quadrel::plugin::framework {

namespace {

constexpr double kSpan = 4294967295.0;    // highest minus lowest control value
constexpr double kPositive = 2147483647.0;
constexpr double kNegative = 2147483648.0;

ControlValue toScale(double x) {
    const double r = std::floor(x + 0.5);
    if (!(r > static_cast<double>(kControlMin))) return kControlMin;  // also NaN
    // The range is checked before the cast, because converting a double outside the int32 range is
    // undefined.
    if (r >= static_cast<double>(kControlMax)) return kControlMax;
    return static_cast<ControlValue>(r);
}

}  // namespace

ControlValue discreteToControl(int index, int count) {
    if (count < 2) return kControlMin;
    const auto steps = static_cast<std::uint64_t>(count - 1);
    const auto i = static_cast<std::uint64_t>(std::clamp(index, 0, count - 1));
    // i x span / steps, rounded, in whole numbers: no floating-point error.
    const std::uint64_t above = (i * 0xFFFFFFFFull + steps / 2) / steps;
    // For count 3, index 1 gives (4294967295 + 1) / 2 = 2147483648 above the lowest, which is
    // control value 0, and index 2 gives 4294967295 above, which is 2147483647.
    return static_cast<ControlValue>(static_cast<std::int64_t>(above) + kControlMin);
}

int discreteFromControl(ControlValue value, int count) {
    if (count < 2) return 0;
    const auto steps = static_cast<std::uint64_t>(count - 1);
    const auto above = static_cast<std::uint64_t>(static_cast<std::int64_t>(value) - kControlMin);
    // This rounds to the nearest step. With count 3, control value 0 is 2147483648 above the
    // lowest, and (4294967296 + 2147483647) / 4294967295 gives index 1.
    const std::uint64_t index = (above * steps + 0xFFFFFFFFull / 2) / 0xFFFFFFFFull;
    return static_cast<int>(std::min(index, steps));
}

ControlValue continuousToControl(double units, ContinuousRange range) {
    if (!(range.max > range.min)) return kControlMin;
    const double d = std::clamp(units, range.min, range.max);
    if (range.min < 0) {
        // Bipolar ranges scale each side by its own end. With range -12 to 24, 12 units give
        // 1073741824 and -6 units give -1073741824.
        if (d >= 0) return range.max > 0 ? toScale(d * kPositive / range.max) : 0;
        return toScale(d * kNegative / -range.min);
    }
    // Linear ranges spread over the whole scale. With range 0 to 1, 0.5 gives 2147483647.5 -
    // 2147483648 = -0.5, which rounds to 0.
    return toScale((d - range.min) / (range.max - range.min) * kSpan - kNegative);
}

double continuousFromControl(ControlValue value, ContinuousRange range) {
    if (!(range.max > range.min)) return range.min;
    const double v = value;
    if (range.min < 0) {
        if (v >= 0) return v * range.max / kPositive;
        return v * range.min / -kNegative;
    }
    return range.min + (range.max - range.min) * (v + kNegative) / kSpan;
}

int roundToWhole(double x) {
    const double r = std::floor(x + 0.5);
    if (!(r > static_cast<double>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

}  // namespace quadrel::plugin::framework
