/*
 * The dial's arithmetic. stepsOf sizes the steps that frameOf uses to map a signed 32-bit control
 * value to a frame of the picture strip. LinearDrag and RotaryDrag each keep the pointer's last
 * position between moveTo calls and return a value that is clamped to the scale's ends. angleOf
 * and valueOfAngle map the value linearly onto -ccw to +cw degrees, so RotaryDrag can work in
 * angles and convert back only when the angle moves.
 */
#include "plugin/tavo/tavo_dial_math.h"

#include <algorithm>
#include <cmath>

namespace quadrel::plugin::dial {

namespace {
constexpr double kTwo31 = 2147483648.0;
constexpr double kScale = 4294967295.0;
constexpr double kDeadRadius = 10.0;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

Steps stepsOf(int frames) {
    // Fewer than two frames count as two, so n1 is at least 1 and never divides by zero. For 16
    // frames, n1 = 15, step = 143165576, wide = 286331154 and half = 143165578.
    const auto n1 = static_cast<std::uint32_t>(std::max(frames, 2) - 1);
    Steps s;
    s.step = static_cast<std::int32_t>(0x7FFFFFFFu / n1);
    s.wide = std::uint64_t{0xFFFFFFFFu / n1} + 1;
    s.half = s.wide / 2 + 1;
    return s;
}

int frameOf(fw::ControlValue value, int frames, bool rotary, bool reversed) {
    if (frames < 2) return 0;
    // ~v equals -v - 1, so the scale flips end for end: kControlMin and kControlMax swap.
    if (reversed) value = ~value;
    const Steps s = stepsOf(frames);
    std::int64_t index = 0;
    if (rotary) {
        // Adding 2^31 modulo 2^32 moves the signed value onto 0 to 2^32 - 1, with kControlMin at
        // 0. For two frames wide = 2^32 and half = 2^31 + 1: value 0 gives u = 2^31 and frame 0,
        // while kControlMax gives frame 1.
        const std::uint64_t u = (std::uint64_t{static_cast<std::uint32_t>(value)} + 0x80000000u) & 0xFFFFFFFFu;
        index = u <= s.half ? 0 : static_cast<std::int64_t>((u - s.half) / s.wide + 1);
    } else {
        // value / 2 + 2^30 lies in 0 to 2^31 - 1. For 16 frames, kControlMax gives 2147483647 /
        // 143165576 = 15; the clamp below catches any overshoot.
        index = (value / 2 + 0x40000000) / s.step;
    }
    return static_cast<int>(std::clamp<std::int64_t>(index, 0, frames - 1));
}

std::int64_t dragMultiplier(int factor, bool boundToControl) {
    return (boundToControl ? kDragUnit : 1) * factor;
}

fw::ControlValue saturatingAdd(fw::ControlValue value, std::int64_t delta) {
    // Deltas are pixels times a multiplier: far from overflowing 64 bits.
    return static_cast<fw::ControlValue>(
        std::clamp<std::int64_t>(std::int64_t{value} + delta, fw::kControlMin, fw::kControlMax));
}

fw::ControlValue LinearDrag::moveTo(int x, int y, std::int64_t multiplier) {
    int dx = x - lastX_;
    int dy = lastY_ - y;
    // Only moves whose dx and dy have opposite signs are cut to one axis; a move right-and-up adds
    // both. On a tie the horizontal distance wins.
    if ((dx > 0 && dy < 0) || (dx < 0 && dy > 0)) {
        if (std::abs(x - startX_) >= std::abs(y - startY_))
            dy = 0;
        else
            dx = 0;
    }
    lastX_ = x;
    lastY_ = y;
    value_ = saturatingAdd(value_, std::int64_t{dx + dy} * multiplier);
    return value_;
}

double angleOf(fw::ControlValue value, double ccw, double cw) {
    // u runs from 0 to 2^32 - 1, so u / kScale runs from 0 to 1. With ccw = cw = 150, kControlMin
    // gives -150 degrees and kControlMax gives +150.
    const double u = static_cast<double>(value) + kTwo31;
    return -ccw + u / kScale * (cw + ccw);
}

fw::ControlValue valueOfAngle(double degrees, double ccw, double cw) {
    const double span = cw + ccw;
    // A zero or negative span would divide by zero, so it yields the bottom of the scale instead.
    if (span <= 0) return fw::kControlMin;
    const double u = std::clamp((degrees + ccw) / span, 0.0, 1.0) * kScale;
    return static_cast<fw::ControlValue>(std::llround(u - kTwo31));
}

double wrapDegrees(double degrees) {
    while (degrees > 180.0) degrees -= 360.0;
    while (degrees < -180.0) degrees += 360.0;
    return degrees;
}

// Screen y grows downward, so -dy points up. A pointer straight above the centre gives 0 degrees
// and one to its right gives 90.
double pointerAngle(double dx, double dy) { return std::atan2(dx, -dy) * 180.0 / kPi; }

// The constructor's move only records the pointer's angle as last_, because haveLast_ is still
// false. The first real move then measures its turn from this point.
RotaryDrag::RotaryDrag(fw::ControlValue start, double ccw, double cw, double centreX, double centreY, int x, int y)
    : ccw_(ccw), cw_(cw), cx_(centreX), cy_(centreY), angle_(angleOf(start, ccw, cw)), value_(start) {
    (void)moveTo(x, y, false);
}

fw::ControlValue RotaryDrag::moveTo(int x, int y, bool fine) {
    const double dx = x - cx_, dy = y - cy_;
    // Near the centre the angle jumps wildly. Such points change neither the value nor last_, so
    // the next point outside the radius measures its turn from the last point outside.
    if (std::hypot(dx, dy) <= kDeadRadius) return value_;
    const double now = pointerAngle(dx, dy);
    if (haveLast_) {
        // Wrapping keeps a pass across six o'clock small: a move from 179 to -179 degrees counts
        // as +2, not -358.
        const double turn = wrapDegrees(now - last_) * (fine ? 0.25 : 1.0);
        const double next = std::clamp(angle_ + turn, -ccw_, cw_);
        // The value is recomputed only when the angle moves. A drag pinned at an end, or one that
        // has not turned yet, therefore keeps the exact starting value instead of a rounded round
        // trip.
        if (next != angle_) {
            angle_ = next;
            value_ = valueOfAngle(angle_, ccw_, cw_);
        }
    }
    last_ = now;
    haveLast_ = true;
    return value_;
}

}  // namespace quadrel::plugin::dial
