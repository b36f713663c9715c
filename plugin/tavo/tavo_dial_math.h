// The arithmetic of the picture-strip dial, apart from drawing: which frame a
// control value shows, how a straight drag or a turn around the dial moves
// the value. All on the host's 32-bit control value scale.
#pragma once

#include <cstdint>

#include "plugin/framework/control_value.h"

namespace quadrel::plugin::dial {

namespace fw = framework;

// For a strip of n >= 2 frames: step = 0x7FFFFFFF / (n - 1); wide step =
// 0xFFFFFFFF / (n - 1) + 1 (unsigned); half step = wide step / 2 + 1. The
// wide step is kept in 64 bits: for two frames it is 2^32, which 32 bits
// would wrap to 0 (and a division by it would end the host).
struct Steps {
    std::int32_t step = 0;
    std::uint64_t wide = 0;
    std::uint64_t half = 0;
};
Steps stepsOf(int frames);

// The frame (0 to frames - 1) a value shows. A rotary dial counts from the
// bottom of the unsigned scale in wide steps, the first half step showing
// frame 0; a linear one divides (value / 2 + 2^30) by the step. A reversed
// dial takes the value inverted bit for bit.
int frameOf(fw::ControlValue value, int frames, bool rotary, bool reversed);

// The drag multiplier: 7,146,368 per pixel times the factor when the dial is
// bound to a control, the bare factor otherwise.
inline constexpr std::int64_t kDragUnit = 7'146'368;
std::int64_t dragMultiplier(int factor, bool boundToControl);

// One straight drag: right and up count positive. A movement right-and-down
// or left-and-up counts only along the axis on which the pointer is farther
// from where the drag started.
class LinearDrag {
public:
    LinearDrag(fw::ControlValue start, int x, int y) : value_(start), startX_(x), startY_(y), lastX_(x), lastY_(y) {}
    // The value after the pointer moved to (x, y); saturates at the ends of
    // the scale.
    fw::ControlValue moveTo(int x, int y, std::int64_t multiplier);
    fw::ControlValue value() const { return value_; }

private:
    fw::ControlValue value_;
    int startX_, startY_, lastX_, lastY_;
};

// value + delta, held within -2^31 to 2^31 - 1.
fw::ControlValue saturatingAdd(fw::ControlValue value, std::int64_t delta);

// Rotary tracking: the value as an angle between -ccw and +cw degrees, and
// back (rounded to the nearest control value).
double angleOf(fw::ControlValue value, double ccw, double cw);
fw::ControlValue valueOfAngle(double degrees, double ccw, double cw);
// An angle difference folded into -180 to +180 degrees.
double wrapDegrees(double degrees);
// The pointer's angle around the centre, clockwise from twelve o'clock.
double pointerAngle(double dx, double dy);

// One turn of the dial: the pointer's angle changes are added to the dial's
// angle (a quarter as much with the fine key), within -ccw to +cw; points
// within 10 pixels of the centre are passed over.
class RotaryDrag {
public:
    RotaryDrag(fw::ControlValue start, double ccw, double cw, double centreX, double centreY, int x, int y);
    // The value after the pointer moved to (x, y).
    fw::ControlValue moveTo(int x, int y, bool fine);
    double angle() const { return angle_; }

private:
    double ccw_, cw_, cx_, cy_;
    double angle_;
    double last_ = 0;
    bool haveLast_ = false;
    fw::ControlValue value_;
};

}  // namespace quadrel::plugin::dial
