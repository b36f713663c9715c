// The dial's arithmetic: frames of values, straight drags with their
// multipliers, the diagonal rule and saturation, turning around the dial.
#include <gtest/gtest.h>

#include "plugin/framework/control_value.h"
#include "plugin/tavo/tavo_dial_math.h"

namespace quadrel::plugin::dial {
namespace {

TEST(DialMath, StepsOfTheLayoutsStrips) {
    const Steps sixteen = stepsOf(16), fifteen = stepsOf(15);
    EXPECT_EQ(sixteen.step, 143165576);
    EXPECT_EQ(sixteen.wide, 286331154u);
    EXPECT_EQ(sixteen.half, 143165578u);
    EXPECT_EQ(fifteen.step, 153391689);
    EXPECT_EQ(fifteen.wide, 306783379u);
    EXPECT_EQ(fifteen.half, 153391690u);
}

TEST(DialMath, EachListValueShowsItsOwnFrame) {
    for (const int n : {2, 15, 16}) {
        for (int i = 0; i < n; ++i) {
            const fw::ControlValue v = fw::discreteToControl(i, n);
            EXPECT_EQ(frameOf(v, n, true, false), i) << n << " frames, value " << i;
            EXPECT_EQ(frameOf(~v, n, true, true), i) << "reversed";
        }
    }
    EXPECT_EQ(frameOf(fw::kControlMin, 16, true, false), 0);
    EXPECT_EQ(frameOf(fw::kControlMax, 16, true, false), 15);
    EXPECT_EQ(frameOf(fw::kControlMax, 16, true, true), 0);
    EXPECT_EQ(frameOf(fw::kControlMin, 16, false, false), 0);
    EXPECT_EQ(frameOf(fw::kControlMax, 16, false, false), 15);
    EXPECT_EQ(frameOf(0, 15, false, false), 7);
    EXPECT_EQ(frameOf(0, 1, true, false), 0) << "not a dial, but no division by zero";
}

TEST(DialMath, DragMultipliers) {
    EXPECT_EQ(dragMultiplier(4, true), 28585472);
    EXPECT_EQ(dragMultiplier(1, true), 7146368);
    EXPECT_EQ(dragMultiplier(4, false), 4);
    // A sweep of the whole scale takes about 150 pixels, with the fine key
    // (factor 1) about 600.
    LinearDrag normal(fw::kControlMin, 0, 150);
    EXPECT_LT(normal.moveTo(0, 0, dragMultiplier(4, true)), fw::kControlMax);
    EXPECT_EQ(normal.moveTo(0, -1, dragMultiplier(4, true)), fw::kControlMax) << "saturates";
    LinearDrag fine(fw::kControlMin, 0, 0);
    EXPECT_LT(fine.moveTo(600, 0, dragMultiplier(1, true)), fw::kControlMax);
    EXPECT_EQ(fine.moveTo(602, 0, dragMultiplier(1, true)), fw::kControlMax);
    EXPECT_EQ(fine.moveTo(-10000, 0, dragMultiplier(1, true)), fw::kControlMin) << "saturates below";
}

TEST(DialMath, StraightDragsCountRightAndUp) {
    struct Row {
        const char* what;
        int startX, startY;  // the press; the pointer moves from there
        int x, y;
        int units;  // multiples of the multiplier
    };
    const Row rows[] = {
        {"up", 50, 50, 50, 40, 10},
        {"right", 50, 50, 57, 50, 7},
        {"down", 50, 50, 50, 53, -3},
        {"left", 50, 50, 46, 50, -4},
        {"right and up add up", 50, 50, 53, 46, 7},
        {"left and down add up", 50, 50, 47, 54, -7},
        {"right and down: farther right, only right counts", 50, 50, 56, 52, 6},
        {"right and down: farther down, only down counts", 50, 50, 52, 56, -6},
        {"left and up: farther up, only up counts", 50, 50, 48, 45, 5},
        {"left and up: farther left, only left counts", 50, 50, 42, 47, -8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LinearDrag drag(0, row.startX, row.startY);
        EXPECT_EQ(drag.moveTo(row.x, row.y, 1000), row.units * 1000);
    }
}

TEST(DialMath, TurningAroundTheDial) {
    EXPECT_DOUBLE_EQ(angleOf(fw::kControlMin, 150, 150), -150);
    EXPECT_DOUBLE_EQ(angleOf(fw::kControlMax, 150, 150), 150);
    EXPECT_EQ(valueOfAngle(-150, 150, 150), fw::kControlMin);
    EXPECT_EQ(valueOfAngle(150, 150, 150), fw::kControlMax);
    EXPECT_NEAR(valueOfAngle(0, 150, 150), 0, 1);
    EXPECT_DOUBLE_EQ(wrapDegrees(190), -170);
    EXPECT_DOUBLE_EQ(wrapDegrees(-190), 170);
    EXPECT_DOUBLE_EQ(pointerAngle(0, -20), 0);
    EXPECT_DOUBLE_EQ(pointerAngle(20, 0), 90);

    // From the lowest value, the pointer from twelve to three o'clock turns
    // the dial 90 degrees; with the fine key a quarter of that.
    RotaryDrag turn(fw::kControlMin, 150, 150, 100, 100, 100, 80);
    turn.moveTo(120, 100, false);
    EXPECT_NEAR(turn.angle(), -60, 1e-9);
    RotaryDrag fine(fw::kControlMin, 150, 150, 100, 100, 100, 80);
    fine.moveTo(120, 100, true);
    EXPECT_NEAR(fine.angle(), -127.5, 1e-9);
    // Within 10 pixels of the centre nothing moves (and no angle is taken).
    const fw::ControlValue before = turn.moveTo(105, 105, false);
    EXPECT_NEAR(turn.angle(), -60, 1e-9);
    turn.moveTo(100, 120, false);  // six o'clock: +90
    EXPECT_NEAR(turn.angle(), 30, 1e-9);
    // From six to nine o'clock the pointer's angle goes from 180 to -90: the
    // change wraps to +90 instead of turning back 270 degrees.
    turn.moveTo(80, 100, false);
    EXPECT_NEAR(turn.angle(), 120, 1e-9);
    turn.moveTo(100, 80, false);  // twelve: +90, held at +150
    EXPECT_NEAR(turn.angle(), 150, 1e-9);
    EXPECT_EQ(turn.moveTo(100, 80, false), fw::kControlMax);
    EXPECT_NE(before, fw::kControlMax);
}

}  // namespace
}  // namespace quadrel::plugin::dial
