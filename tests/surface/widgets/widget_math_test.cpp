// The widget arithmetic without any drawing: click areas, key colours, knob
// drag deltas and their packing, the gain frame tables and typed numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "surface/widgets/control_ids.h"
#include "surface/widgets/widget_math.h"

namespace quadrel::surface {
namespace {

TEST(HitRectangle, CaptionMarginsWidenOnlyTheListedIds) {
    const Rect b{100, 200, 120, 210};
    const struct {
        int id;
        Rect expected;
    } cases[] = {
        {9, {95, 195, 150, 215}},  {20, {68, 199, 143, 211}}, {10, {97, 182, 123, 213}},
        {11, {96, 195, 124, 213}}, {7, {96, 192, 124, 213}},  {2, {96, 192, 124, 213}},
        {1, {96, 192, 124, 213}},  {3, {96, 194, 124, 213}},  {4, {96, 194, 124, 213}},
        {5, {96, 197, 124, 218}},  {6, b},                    {8, b},
        {12, b},                   {13, b},                   {80, b},
    };
    for (const auto& c : cases) EXPECT_EQ(hitRectangle(c.id, b), c.expected) << "id " << c.id;
}

TEST(HitRectangle, ThirtyPixelsRightOfTheSampleRateLedsStillHits) {
    const Rect b{353, 12, 353 + 24, 12 + 8};
    const int x = b.right - 1 + 30, y = 15;
    EXPECT_TRUE(hitRectangle(control::kSampleRateLeds, b).contains(x, y));
    EXPECT_FALSE(hitRectangle(control::kLockLed, b).contains(x, y));
    // The widened edge is exclusive like the bounds': one more pixel misses.
    EXPECT_FALSE(hitRectangle(control::kSampleRateLeds, b).contains(x + 1, y));
}

TEST(ButtonKeyColour, WhiteForTheSaverLedBlueForSetupHiZAnd15And16) {
    for (int id = 0; id <= 100; ++id) {
        const auto key = buttonKeyColour(id);
        if (id == 8)
            EXPECT_EQ(key, kWhite);
        else if (id == 1 || id == 2 || id == 15 || id == 16)
            EXPECT_EQ(key, kPureBlue) << id;
        else
            EXPECT_FALSE(key.has_value()) << id;
    }
}

TEST(FrameOffset, StacksDownOrAcross) {
    EXPECT_EQ(frameOffset(true, 3, 20, 15), (Point{0, 45}));
    EXPECT_EQ(frameOffset(false, 3, 20, 15), (Point{60, 0}));
    EXPECT_EQ(frameOffset(true, 0, 20, 15), (Point{0, 0}));
}

TEST(DragDelta, RangeTimesTravelOver200PlusHalfTruncatedTowardZero) {
    const struct {
        float minimum, maximum;
        int dx, dy;
        int expected;
    } cases[] = {
        {14, 80, 100, 0, 33},     // right
        {14, 80, 0, -100, 33},    // up
        {14, 80, 100, -100, 66},  // both: the full range
        {14, 80, 0, 0, 0},
        {14, 80, 50, 0, 17},      // 16.5 + 0.5
        {14, 80, -50, 0, -16},    // -16.5 + 0.5 = -16.0
        {14, 80, -100, 0, -32},   // -33 + 0.5 truncates to -32, not -33
        {14, 80, 0, 100, -32},    // down
        {14, 80, 2, 0, 1},        // 0.66 + 0.5
        {14, 80, 1, 0, 0},        // 0.33 + 0.5
        {14, 80, -4, 0, 0},       // -1.32 + 0.5 = -0.82
        {14, 80, -5, 0, -1},      // -1.65 + 0.5 = -1.15
        {14, 80, 30, 30, 0},      // right and down cancel
        {-10, 32, 100, 0, 21},    // 21 + 0.5
        {-10, 32, -100, 0, -20},  // -21 + 0.5
        {0, 15, 200, 0, 15},
        {0, 15, -200, 0, -14},
        {0, 15, 40, 0, 3},
        {14, 80, 1000, -1000, 660},  // far past the range: the owner clamps
    };
    for (const auto& c : cases)
        EXPECT_EQ(dragDelta(c.minimum, c.maximum, c.dx, c.dy), c.expected)
            << c.minimum << ".." << c.maximum << " dx " << c.dx << " dy " << c.dy;
}

TEST(DragDelta, ExtremeTravelSaturatesInsteadOfOverflowing) {
    EXPECT_EQ(dragDelta(0, 1000, INT_MAX, INT_MIN), INT_MAX);
    EXPECT_EQ(dragDelta(0, 1000, INT_MIN, INT_MAX), INT_MIN);
    EXPECT_EQ(dragDelta(-1e30f, 1e30f, 200, 0), INT_MAX);
}

TEST(KnobTurnedPacking, DeltaInTheUpperHalfTagBelowNegativeStaysNegative) {
    const struct {
        int delta, tag;
        std::int64_t second;
        int delta16, tag16;
    } cases[] = {
        {33, 5, (33 << 16) | 5, 33, 5},
        {-32, 5, -2097152 + 5, -32, 5},
        {-1, 0xFFFF, -1, -1, 0xFFFF},
        {0, 7, 7, 0, 7},
        {1, 70000, 65536 + (70000 & 0xFFFF), 1, 70000 & 0xFFFF},  // tag keeps its low 16 bits
        {32767, 3, (std::int64_t{32767} << 16) | 3, 32767, 3},
        {40000, 3, (std::int64_t{32767} << 16) | 3, 32767, 3},  // saturated, not wrapped
        {-40000, 1, std::int64_t{INT32_MIN} + 1, -32768, 1},
        {-7, -1, -7 * 65536 + 0xFFFF, -7, 0xFFFF},
    };
    for (const auto& c : cases) {
        const std::int64_t second = packKnobTurned(c.delta, c.tag);
        EXPECT_EQ(second, c.second) << c.delta << "/" << c.tag;
        EXPECT_EQ(knobTurnedDelta(second), c.delta16) << c.delta << "/" << c.tag;
        EXPECT_EQ(knobTurnedTag(second), c.tag16) << c.delta << "/" << c.tag;
    }
}

// Counts of each frame 0..14, written out once more by hand from the knob
// scales, to catch a slip in either place.
void expectRuns(std::span<const int> table, const std::vector<int>& counts) {
    std::vector<int> seen(15, 0);
    int previous = 0;
    for (const int f : table) {
        ASSERT_GE(f, 0);
        ASSERT_LE(f, 14);
        EXPECT_GE(f, previous) << "frames never step back";
        previous = f;
        ++seen[static_cast<std::size_t>(f)];
    }
    EXPECT_EQ(seen, counts);
}

TEST(GainFrameTables, MicrophoneCovers14To80) {
    const auto t = micGainFrames();
    ASSERT_EQ(t.size(), 67u);
    EXPECT_EQ(t.front(), 0);
    EXPECT_EQ(t.back(), 14);
    EXPECT_EQ(t[1], 1);   // 15 dB
    EXPECT_EQ(t[7], 2);   // 21 dB
    EXPECT_EQ(t[24], 5);  // 38 dB: a frame of its own
    expectRuns(t, {1, 6, 6, 6, 5, 1, 6, 6, 5, 1, 5, 6, 6, 6, 1});
}

TEST(GainFrameTables, LineCoversMinus10To32) {
    const auto t = lineGainFrames();
    ASSERT_EQ(t.size(), 43u);
    EXPECT_EQ(t.front(), 0);
    EXPECT_EQ(t.back(), 14);
    EXPECT_EQ(t[10], 7);  // 0 dB
    EXPECT_EQ(t[37], 14);  // +27 dB: the last six share the end frame
    expectRuns(t, {1, 2, 1, 1, 1, 2, 2, 1, 2, 3, 5, 5, 6, 5, 6});
}

TEST(ParseTypedValue, SignsDigitsAndWhatEndsANumber) {
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {"", 0},
        {"abc", 40},   // no number: the current value
        {"dB12", 40},
        {" 5", 40},    // a blank is not a sign
        {"+90", 90},
        {"-20", -20},
        {"12dB", 12},
        {"+-5", -5},
        {"--3", -3},
        {"-", 0},
        {"+", 0},
        {"1 2", 1},
        {"007", 7},
        {"5-", -5},   // the minus that ends the number still counts
        {"5x-", 5},   // nothing after the end is read
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", -INT_MAX},
        {std::string(30, '+') + "7", 7},
        {std::string(31, '+') + "7", 0},  // the 32nd character is not read
        {std::string(30, ' ') + "7", 40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTypedValue(c.text, 40), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace quadrel::surface
