// Knobs: geometry, the frame a value shows, the drag notifications and typed
// values turned into channel-word bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface/widgets/cs_knob.h"
#include "surface/widgets/widget_math.h"
#include "tests/surface/widgets/recording_window.h"

namespace quadrel::surface {
namespace {

using test::frameColour;
using test::kGround;
using test::makeStrip;
using test::Posted;
using test::RecordingWindow;

// Each strip frame shows frameColour(n) at the knob's top-left, which shown() reads back. The
// value-box images are 20x7, and that size sets the value box's rect.
struct KnobFixture : ::testing::Test {
    RecordingWindow window;
    Surface target{120, 140, kGround};
    Surface micStrip = makeStrip(15, 6, 4, true);
    Surface lineStrip = makeStrip(15, 6, 4, true);
    Surface harmonicsStrip = makeStrip(16, 6, 4, true);
    Surface valueBox{20, 7, rgb(200, 200, 200)};
    Surface valueBoxEdit{20, 7, rgb(250, 180, 200)};
    CSKnob knob;

    // Puts a white pixel at (5, n*4 + 3) of each line-strip frame, which lands at target (27, 43);
    // only the line strip has it.
    KnobFixture() {
        // Tell the two gain strips apart by one corner pixel per frame.
        for (int n = 0; n < 15; ++n) lineStrip.setPixel(5, n * 4 + 3, kWhite);
    }

    // A negative minimum selects the line-gain table and strip, otherwise the microphone ones.
    // Each gain knob uses 15 frames and tag 6 and sits at (22, 40).
    void setUpGain(float minimum, float maximum, int viewKind = kExpandedView) {
        knob.setup(minimum < 0 ? lineGainFrames() : micGainFrames(), &window,
                   minimum < 0 ? &lineStrip : &micStrip, &target, minimum, maximum, &valueBox,
                   &valueBoxEdit, 15, 6, control::kGainKnob, viewKind, 22, 40);
    }
    void setUpHarmonics() {
        knob.setup({}, &window, &harmonicsStrip, &target, 0, 15, &valueBox, &valueBoxEdit, 16, 6,
                   control::kHarmonicsKnob, kExpandedView, 22, 40);
    }
    // The knob's top-left pixel carries the colour of whichever frame was drawn last.
    Pixel shown() const { return target.pixel(22, 40); }
};

// The value starts at the minimum, and the value box shows "--" until something is typed. It sits
// at the knob position + (3, 63) in the expanded view and + (-3, 56) in the shrunk view, sized by
// its 20x7 image, and takes the knob's tag.
TEST_F(KnobFixture, SetupPlacesTheKnobAndItsValueBox) {
    setUpGain(14, 80);
    EXPECT_EQ(knob.value(), 14.0f);
    EXPECT_EQ(knob.bounds(), (Rect{22, 40, 28, 44}));
    EXPECT_EQ(knob.valueBox().rect(), (Rect{25, 103, 45, 110}));
    EXPECT_EQ(knob.valueBox().controlId(), control::kGainValueBox);
    EXPECT_EQ(knob.valueBox().controlTag(), 6);
    EXPECT_EQ(knob.valueBox().text(), "--");

    CSKnob shrunk;
    shrunk.setup(micGainFrames(), &window, &micStrip, &target, 14, 80, &valueBox, &valueBoxEdit,
                 15, 6, control::kGainKnob, kShrunkView, 4, 36);
    EXPECT_EQ(shrunk.valueBox().rect(), (Rect{1, 92, 21, 99}));

    CSKnob harmonics;
    harmonics.setup({}, &window, &harmonicsStrip, &target, 0, 15, &valueBox, &valueBoxEdit, 16, 6,
                    control::kHarmonicsKnob, kExpandedView, 22, 40);
    EXPECT_EQ(harmonics.valueBox().controlId(), control::kHarmonicsValueBox);
    EXPECT_EQ(harmonics.bounds(), (Rect{22, 40, 28, 44}));
}

// The microphone table maps 14 to frame 0, 15..20 to 1, 21 to 2, 38 to 5, 79 to 13 and 80 to 14.
// Values outside 14..80 are clamped first. setValue redraws at once, so the knob is never left
// dirty.
TEST_F(KnobFixture, AValueIsClampedAndShowsItsTableFrame) {
    setUpGain(14, 80);
    const struct {
        float value;
        float kept;
        int frame;
    } cases[] = {
        {14, 14, 0}, {15, 15, 1}, {20, 20, 1}, {21, 21, 2}, {38, 38, 5},
        {80, 80, 14}, {79, 79, 13}, {200, 80, 14}, {-5, 14, 0},
    };
    for (const auto& c : cases) {
        knob.setValue(c.value);
        EXPECT_EQ(knob.value(), c.kept) << c.value;
        EXPECT_EQ(knob.frame(), c.frame) << c.value;
        EXPECT_EQ(shown(), frameColour(c.frame)) << c.value;
        EXPECT_FALSE(knob.dirty());
    }
}

// With an empty table the frame is value minus minimum, so harmonics 0..15 pick frames 0..15 of
// the 16-frame strip.
TEST_F(KnobFixture, WithoutATableTheFrameIsValueMinusMinimum) {
    setUpHarmonics();
    for (int v = 0; v <= 15; ++v) {
        knob.setValue(static_cast<float>(v));
        EXPECT_EQ(shown(), frameColour(v)) << v;
    }
}

TEST_F(KnobFixture, DrawAlsoPaintsTheValueBoxWithItsText) {
    setUpGain(14, 80);
    knob.draw(true);
    EXPECT_EQ(target.pixel(25, 103), rgb(200, 200, 200));
    EXPECT_EQ(target.pixel(44, 109), rgb(200, 200, 200));
    EXPECT_EQ(target.pixel(45, 103), kGround);
}

// The value 50 is kept although it lies outside -10..32, so the new table's end frame is drawn
// from the line strip. After setValue(0), the line table gives frame 7.
TEST_F(KnobFixture, RebindSwapsTableStripAndRangeButKeepsTheValue) {
    setUpGain(14, 80);
    knob.setValue(50);
    knob.rebind(lineGainFrames(), &lineStrip, -10, 32);
    EXPECT_EQ(knob.value(), 50.0f) << "the owner sets the next value";
    EXPECT_EQ(knob.minimum(), -10.0f);
    EXPECT_EQ(knob.strip(), &lineStrip);
    // Out of the new table: its end frame, from the line strip.
    EXPECT_EQ(target.pixel(27, 43), kWhite);
    knob.setValue(0);
    EXPECT_EQ(knob.frame(), 7);
    EXPECT_EQ(shown(), frameColour(7));
    EXPECT_EQ(target.pixel(27, 43), kWhite);

    // The same table again: nothing happens, not even a redraw.
    target.fill({0, 0, 120, 140}, kGround);
    // Because the table is the same one already bound, the new strip and range are ignored too.
    knob.rebind(lineGainFrames(), &micStrip, 14, 80);
    EXPECT_EQ(knob.strip(), &lineStrip);
    EXPECT_EQ(shown(), kGround);
}

// press returns 0 outside the bounds (x 21 is left of them, x 28 is the exclusive right edge) and
// 2 inside, which starts the drag. While held, each drag posts 40001 with the value and the packed
// delta and tag. A drag with no change from the press point posts nothing. The release posts 40002
// with just the tag, returns true and ends the drag.
TEST_F(KnobFixture, DragPostsDeltasFromThePressPointAndTheRelease) {
    setUpGain(14, 80);
    EXPECT_EQ(knob.press(21, 40), 0);
    EXPECT_EQ(knob.press(28, 40), 0);
    EXPECT_FALSE(knob.dragging());
    knob.setValue(30);
    EXPECT_EQ(knob.press(27, 43), 2);
    EXPECT_TRUE(knob.dragging());

    EXPECT_FALSE(knob.drag(100, 0, true));
    EXPECT_FALSE(knob.drag(0, 0, true));  // back at the press point: nothing
    EXPECT_FALSE(knob.drag(-100, 0, true));
    EXPECT_FALSE(knob.drag(100, -100, true));
    EXPECT_EQ(knob.value(), 30.0f) << "the owner moves the value, not the drag";
    EXPECT_TRUE(knob.drag(100, -100, false));
    EXPECT_FALSE(knob.dragging());

    EXPECT_EQ(window.posts, (std::vector<Posted>{
                                {40001, 30, (33 << 16) | 6},
                                {40001, 30, -32 * 65536 + 6},
                                {40001, 30, (66 << 16) | 6},
                                {40002, 30, 6},
                            }));
    // A negative delta survives packing into the high half: -32 * 65536 + 6 decodes to delta -32
    // and tag 6.
    EXPECT_EQ(knobTurnedDelta(window.posts[1].second), -32);
    EXPECT_EQ(knobTurnedTag(window.posts[1].second), 6);
}

// With no strip the knob draws nothing and ignores presses. The rebind's range still takes effect,
// since the typed "5" packs as (5 + 10) << 7 from -10..32.
TEST_F(KnobFixture, MissingStripDrawsNothingAndCannotBePressed) {
    knob.setup(micGainFrames(), &window, nullptr, &target, 14, 80, nullptr, nullptr, 15, 6,
               control::kGainKnob, kExpandedView, 22, 40);
    knob.setValue(50);
    knob.draw(true);
    knob.rebind(lineGainFrames(), nullptr, -10, 32);
    EXPECT_EQ(knob.press(22, 40), 0);
    EXPECT_EQ(knob.applyTypedText(1, "5"), 15u << 7);
    EXPECT_EQ(target, Surface(120, 140, kGround));
}

// One typed entry: the knob's id, range and starting value, the input kind, the text, and the
// expected value, box text and packed bits.
struct TypedCase {
    int knob;  // 30 gain, 31 harmonics
    float minimum, maximum, current;
    int inputKind;
    std::string text;
    float value;
    std::string shown;
    std::uint32_t bits;
};

// Text that cannot be read keeps the current value ("abc" stays 40, giving bits 40 - 14 = 26).
// Empty text reads as 0 and is then clamped. A trailing "dB" is ignored. On the microphone knob
// with kind 1, "50" passes the knob's 14..80 but is clamped to 32 by the line range, giving bits
// 42 << 7. Harmonics on kind 1 yields no bits and shows "--".
TEST_F(KnobFixture, TypedTextIsParsedClampedShownAndPacked) {
    const TypedCase cases[] = {
        // Microphone gain 14..80: "+%ddB", bits 0-6 = gain - 14.
        {30, 14, 80, 40, 0, "abc", 40, "+40dB", 26},
        {30, 14, 80, 40, 0, "+90", 80, "+80dB", 66},
        {30, 14, 80, 40, 0, "", 14, "+14dB", 0},
        {30, 14, 80, 40, 0, "20dB", 20, "+20dB", 6},
        {30, 14, 80, 40, 0, "5", 14, "+14dB", 0},
        // Line or digital gain -10..+32: "%ddB", bits 7-12 = gain + 10.
        {30, -10, 32, 0, 1, "-20", -10, "-10dB", 0},
        {30, -10, 32, 0, 1, "5", 5, "5dB", 15u << 7},
        {30, -10, 32, 0, 2, "+40", 32, "32dB", 42u << 7},
        {30, -10, 32, 7, 2, "x", 7, "7dB", 17u << 7},
        {30, -10, 32, 7, 1, "", 0, "0dB", 10u << 7},  // empty is 0, inside this range
        // The knob's own range first, then the input kind's.
        {30, 14, 80, 40, 1, "50", 32, "32dB", 42u << 7},
        {30, -10, 32, 0, 0, "-5", 14, "+14dB", 0},
        // Harmonics 0..15: "%d", bits 20-23; none on the line input.
        {31, 0, 15, 4, 0, "7", 7, "7", 7u << 20},
        {31, 0, 15, 4, 2, "99", 15, "15", 15u << 20},
        {31, 0, 15, 4, 0, "-3", 0, "0", 0},
        {31, 0, 15, 4, 0, "x", 4, "4", 4u << 20},
        {31, 0, 15, 4, 0, "", 0, "0", 0},
        {31, 0, 15, 4, 1, "9", 0, "--", 0},
    };
    for (const auto& c : cases) {
        CSKnob k;
        const bool gain = c.knob == control::kGainKnob;
        // Gain knobs get the table their minimum implies; harmonics gets an empty table, so its
        // frame is value minus minimum.
        const std::span<const int> table =
            gain ? (c.minimum < 0 ? lineGainFrames() : micGainFrames()) : std::span<const int>{};
        k.setup(table, &window, gain ? &micStrip : &harmonicsStrip, &target, c.minimum, c.maximum,
                &valueBox, &valueBoxEdit, gain ? 15 : 16, 6, c.knob, kExpandedView, 22, 40);
        k.setValue(c.current);
        const std::string what = std::to_string(c.knob) + " kind " + std::to_string(c.inputKind) +
                                 " \"" + c.text + "\"";
        EXPECT_EQ(k.applyTypedText(c.inputKind, c.text), c.bits) << what;
        EXPECT_EQ(k.value(), c.value) << what;
        EXPECT_EQ(k.valueBox().text(), c.shown) << what;
        EXPECT_FALSE(k.dirty()) << what << ": redrawn";
    }
    // Applying typed text never posts a window message.
    EXPECT_TRUE(window.posts.empty());
}

}  // namespace
}  // namespace quadrel::surface
