// The control value scale: discrete values spread over the whole 32-bit
// range, continuous ranges mapped linear or bipolar, and the rounding rules.
#include <gtest/gtest.h>

#include "plugin/framework/control_value.h"

namespace quadrel::plugin::framework {
namespace {

// One row per case: how many discrete values there are, which index, and the control value that
// index maps to.
struct DiscreteCase {
    int count;
    int index;
    ControlValue value;
};

TEST(DiscreteScale, ValuesSpreadOverTheWholeScale) {
    // Values are spaced evenly from kControlMin to kControlMax. With 3 values the middle one is 0.
    // With 16, index 1 is kControlMin plus one fifteenth of 4,294,967,295 (286,331,153), which is
    // -1,861,152,495.
    const DiscreteCase cases[] = {
        {2, 0, kControlMin},  {2, 1, kControlMax},          // on/off
        {3, 0, kControlMin},  {3, 1, 0},           {3, 2, kControlMax},
        {16, 1, -1861152495}, {16, 15, kControlMax},        // harmonics
        {17, 8, 0},           {17, 16, kControlMax},        // link buses
        {1, 0, kControlMin},  {0, 0, kControlMin},          // nothing to spread
        {3, -4, kControlMin}, {3, 9, kControlMax},          // indices clamped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(discreteToControl(c.index, c.count), c.value) << c.count << " values, index " << c.index;
        // The reverse mapping is checked only for in-range indices, because clamped ones come back
        // as 0 or count-1 rather than themselves.
        if (c.index >= 0 && c.index < c.count) {
            EXPECT_EQ(discreteFromControl(c.value, c.count), c.index) << c.count << " values";
        }
    }
}

TEST(DiscreteScale, AControlValueGoesToTheNearestValue) {
    // For 3 values the midpoint between kControlMin and 0 is -1,073,741,824, which goes up to
    // index 1, while one below it stays at 0. For 2 values, -1 is off and 0 is on. A single value
    // takes every control value to index 0.
    const DiscreteCase cases[] = {
        {3, 0, -1073741825}, {3, 1, -1073741824},  // the midpoint goes up
        {3, 1, 1073741823},  {3, 2, 1073741824},
        {2, 0, -1},          {2, 1, 0},
        {5, 0, kControlMin}, {5, 4, kControlMax},
        {1, 0, kControlMax},
    };
    for (const auto& c : cases) EXPECT_EQ(discreteFromControl(c.value, c.count), c.index) << c.value;
}

TEST(DiscreteScale, OnAndOffAreEachOtherInvertedBitForBit) {
    EXPECT_EQ(~discreteToControl(0, 2), discreteToControl(1, 2));
    EXPECT_EQ(~discreteToControl(1, 2), discreteToControl(0, 2));
}

// Picture-strip dials find their frame from the control value with these two
// formulas; every spread value must land on its own frame. (Worked in 64
// bits: in 32 bits the wide step of a two-frame dial wraps to 0.)
TEST(DiscreteScale, DialFrameFormulasFindEveryValue) {
    for (int n = 2; n <= 20; ++n) {
        const auto frames = static_cast<std::uint64_t>(n - 1);
        // step is the width of one frame on a half-scale of 0..0x7FFFFFFF, and wide is the width
        // of one frame on the full 0..2^32-1 scale.
        const std::uint64_t step = 0x7FFFFFFFu / frames;
        const std::uint64_t wide = 0xFFFFFFFFu / frames + 1;
        const std::uint64_t half = wide / 2 + 1;
        for (int i = 0; i < n; ++i) {
            const ControlValue v = discreteToControl(i, n);
            // Shifts the signed value onto 0..2^32-1, so kControlMin becomes 0.
            const auto u = static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + 0x80000000LL);
            // Up to half a frame width past 0 is frame 0, then one frame per wide step. For two
            // values, kControlMax gives u = 0xFFFFFFFF, and (0xFFFFFFFF - 2^31 - 1) / 2^32 + 1 =
            // 1.
            const std::uint64_t rotary = u <= half ? 0 : (u - half) / wide + 1;
            // Halving and adding 2^30 maps the value onto 0..0x7FFFFFFF. For two values,
            // kControlMax / 2 + 2^30 = 0x7FFFFFFF, divided by step 0x7FFFFFFF gives frame 1.
            const std::uint64_t linear = static_cast<std::uint64_t>(v / 2 + (1 << 30)) / step;
            EXPECT_EQ(rotary, static_cast<std::uint64_t>(i)) << n << " frames";
            EXPECT_EQ(linear, static_cast<std::uint64_t>(i)) << n << " frames";
        }
    }
}

// Row: a range in whole units, a unit value in it, and the control value that unit value maps to.
struct ContinuousCase {
    ContinuousRange range;
    double units;
    ControlValue value;
};

TEST(ContinuousScale, LinearAndBipolarRanges) {
    // The mic range is linear, so its middle, 47, is 0. The line range is bipolar: 0 units is 0,
    // negatives step by 2^31/10 (-1 → -214,748,365), and positives step by 2^31/32 (1 →
    // 67,108,864, 16 → 1,073,741,824).
    const ContinuousRange mic{14, 80};
    const ContinuousRange line{-10, 32};
    const ContinuousCase cases[] = {
        {mic, 14, kControlMin},   {mic, 15, -2082408386}, {mic, 47, 0},
        {mic, 79, 2082408385},    {mic, 80, kControlMax},
        {line, -10, kControlMin}, {line, -9, -1932735283}, {line, -1, -214748365},
        {line, 0, 0},             {line, 1, 67108864},     {line, 16, 1073741824},
        {line, 31, 2080374783},   {line, 32, kControlMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(continuousToControl(c.units, c.range), c.value) << c.range.min << ".." << c.units;
        // The reverse mapping can land between whole units, so it is rounded before being compared
        // with the unit value.
        EXPECT_EQ(roundToWhole(continuousFromControl(c.value, c.range)), c.units) << c.value;
    }
}

TEST(ContinuousScale, UnitsAreClampedToTheRangeBeforeMapping) {
    EXPECT_EQ(continuousToControl(100, {14, 80}), kControlMax);
    EXPECT_EQ(continuousToControl(0, {14, 80}), kControlMin);
    EXPECT_EQ(continuousToControl(-40, {-10, 32}), kControlMin);
    EXPECT_EQ(continuousToControl(33, {-10, 32}), kControlMax);
}

TEST(ContinuousScale, ControlValueZeroIsTheMiddleOfALinearRangeAndZeroOfABipolarOne) {
    EXPECT_EQ(roundToWhole(continuousFromControl(0, {14, 80})), 47);
    EXPECT_DOUBLE_EQ(continuousFromControl(0, {-10, 32}), 0.0);
    EXPECT_DOUBLE_EQ(continuousFromControl(kControlMin, {-10, 32}), -10.0);
    EXPECT_DOUBLE_EQ(continuousFromControl(kControlMax, {-10, 32}), 32.0);
}

TEST(ContinuousScale, AnEmptyRangeMapsToItsOnlyValue) {
    // With min equal to max there is no span to spread over: the one value maps to kControlMin,
    // and any control value maps back to 5.
    EXPECT_EQ(continuousToControl(5, {5, 5}), kControlMin);
    EXPECT_DOUBLE_EQ(continuousFromControl(kControlMax, {5, 5}), 5.0);
}

TEST(Rounding, HalvesGoUpwards) {
    // Results match floor(x + 0.5), so -0.5 gives 0 and -1.5 gives -1. 1e12 saturates at
    // 2,147,483,647.
    const std::pair<double, int> cases[] = {{0.5, 1}, {-0.5, 0}, {-1.5, -1}, {2.4, 2}, {-2.6, -3}, {1e12, 2147483647}};
    for (const auto& [x, whole] : cases) EXPECT_EQ(roundToWhole(x), whole) << x;
}

}  // namespace
}  // namespace quadrel::plugin::framework
