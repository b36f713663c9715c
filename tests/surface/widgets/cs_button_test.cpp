// Buttons: set-up from a strip, stepping and notifying on clicks, and which
// frame lands where, keyed or opaque, in the target.
#include <gtest/gtest.h>

#include "surface/skin/skin_images.h"
#include "surface/widgets/cs_button.h"
#include "tests/surface/widgets/recording_window.h"

namespace quadrel::surface {
namespace {

using test::frameColour;
using test::kGround;
using test::makeStrip;
using test::Posted;
using test::RecordingWindow;

// A null, empty or zero-height strip makes setup return -1 and leaves the button inert.
TEST(CSButtonSetup, MissingOrEmptyStripSetsUpNothing) {
    RecordingWindow window;
    Surface target(50, 50, kGround);
    const Surface empty;
    const Surface noHeight(10, 0);
    for (const Surface* strip : {static_cast<const Surface*>(nullptr), &empty, &noHeight}) {
        CSButton b;
        // The arguments are: strip, id, stacking, window to post to, skin, target, frame count,
        // behaviour, tag, and the position x, y.
        EXPECT_EQ(b.setup(strip, 3, true, &window, nullptr, &target, 2, behaviour::kSelfStepping,
                          0, 5, 5),
                  -1);
        EXPECT_FALSE(b.isSetUp());
        // On a button that was never set up, drawing, setting a frame and clicking do nothing. A
        // click returns 0 even at the spot the button would have covered.
        b.draw(true);
        b.setFrame(1, true);
        EXPECT_EQ(b.click(5, 5), 0);
        EXPECT_EQ(b.click(0, 0), 0);
    }
    EXPECT_TRUE(window.posts.empty());
    EXPECT_EQ(target, Surface(50, 50, kGround));
}

// The frame size comes from integer division along the stacking. For example, 25 rows in 3 frames
// gives 8, and 73 columns in 7 frames gives 10, leaving 3 columns unused.
TEST(CSButtonSetup, FrameSizeByIntegerDivisionAlongTheStacking) {
    const struct {
        int width, height;
        bool vertical;
        unsigned frames;
        int frameWidth, frameHeight;
    } cases[] = {
        {32, 384, true, 12, 32, 32},
        {24, 25, true, 3, 24, 8},     // the odd row is never shown
        {7 * 10 + 3, 8, false, 7, 10, 8},
        {20, 9, false, 1, 20, 9},
    };
    for (const auto& c : cases) {
        CSButton b;
        const Surface strip(c.width, c.height);
        // A null window, skin and target are accepted; setup needs only the strip.
        ASSERT_EQ(b.setup(&strip, 12, c.vertical, nullptr, nullptr, nullptr, c.frames,
                          behaviour::kSelfStepping, 0, 40, 60),
                  0);
        EXPECT_EQ(b.frameWidth(), c.frameWidth);
        EXPECT_EQ(b.frameHeight(), c.frameHeight);
        // Bounds run from the position to position plus frame size, with the right and bottom
        // edges exclusive.
        EXPECT_EQ(b.bounds(), (Rect{40, 60, 40 + c.frameWidth, 60 + c.frameHeight}));
        EXPECT_EQ(b.hitRect(), b.bounds()) << "id 12 has no caption margins";
        EXPECT_EQ(b.currentFrame(), 0u);
        // A new button starts on frame 0 and is marked dirty, so its first non-forced draw paints
        // it.
        EXPECT_TRUE(b.dirty());
    }
}

// The sample-rate LEDs get a larger hit area than their frame: 5 pixels more to the left, top and
// bottom and 30 more to the right. That gives 348, 7, 353 + 24 + 30 = 407 and 12 + 8 + 5 = 25.
TEST(CSButtonSetup, ListedIdsGetTheCaptionMargins) {
    CSButton b;
    const Surface strip(24, 8 * 7);
    ASSERT_EQ(b.setup(&strip, control::kSampleRateLeds, true, nullptr, nullptr, nullptr, 7,
                      behaviour::kNotifyOnly, 0, 353, 12),
              0);
    EXPECT_EQ(b.hitRect(), (Rect{348, 7, 353 + 24 + 30, 12 + 8 + 5}));
}

// The target starts filled with the ground colour. Both strips stack 4 x 3 frames downwards, each
// frame painted in its own colour.
struct Clicks : ::testing::Test {
    RecordingWindow window;
    Surface target{60, 60, kGround};
    Surface strip2 = makeStrip(2, 4, 3, true);
    Surface strip3 = makeStrip(3, 4, 3, true);
};

// A self-stepping click moves to the next frame and wraps after the last: with 2 frames 1, 0, 1,
// 0, with 3 frames 1, 2, 0, 1.
TEST_F(Clicks, SelfSteppingButtonsCycleThroughTheirFrames) {
    const struct {
        const Surface* strip;
        unsigned frames;
        int behaviour;
        std::vector<unsigned> afterEachClick;
    } cases[] = {
        {&strip2, 2, behaviour::kSelfStepping, {1, 0, 1, 0}},
        {&strip3, 3, behaviour::kSelfStepping, {1, 2, 0, 1}},
        {&strip2, 2, behaviour::kNotSetUp, {1, 0, 1}},  // acts as self-stepping
    };
    for (const auto& c : cases) {
        CSButton b;
        ASSERT_EQ(b.setup(c.strip, control::kPhase, true, &window, nullptr, &target, c.frames,
                          c.behaviour, 6, 10, 20),
                  0);
        std::vector<unsigned> seen;
        for (std::size_t i = 0; i < c.afterEachClick.size(); ++i) {
            // A hit returns 1, sets the hit flag and redraws at once. That clears dirty and puts
            // the new frame's colour at the button's corner.
            EXPECT_EQ(b.click(11, 21), 1);
            EXPECT_TRUE(b.hit());
            EXPECT_FALSE(b.dirty()) << "a click redraws";
            EXPECT_EQ(target.pixel(10, 20), frameColour(static_cast<int>(b.currentFrame())));
            seen.push_back(b.currentFrame());
        }
        EXPECT_EQ(seen, c.afterEachClick);
    }
}

TEST_F(Clicks, BothBehavioursPostTheirIdAndTagNotifyOnlyKeepsItsFrame) {
    CSButton stepping, notifying;
    ASSERT_EQ(stepping.setup(&strip2, control::kHiZ, true, &window, nullptr, &target, 2,
                             behaviour::kSelfStepping, 5, 0, 0),
              0);
    ASSERT_EQ(notifying.setup(&strip3, control::kInputLed, true, &window, nullptr, &target, 3,
                              behaviour::kNotifyOnly, 6, 40, 30),
              0);
    // The notify-only button is put on frame 2 first, so its click can be seen to leave the frame
    // as it is.
    notifying.setFrame(2, false);
    EXPECT_EQ(stepping.click(1, 1), 1);
    EXPECT_EQ(notifying.click(41, 31), 1);
    EXPECT_TRUE(notifying.hit());
    EXPECT_EQ(notifying.currentFrame(), 2u);
    EXPECT_EQ(stepping.currentFrame(), 1u);
    // Each click posts message 40000 with the button's id and its tag, in click order.
    EXPECT_EQ(window.posts, (std::vector<Posted>{{40000, control::kHiZ, 5},
                                                 {40000, control::kInputLed, 6}}));
}

// The 4 x 3 button at (10, 10) covers x 10 to 13 and y 10 to 12, so 14, 13 and 9 each miss.
TEST_F(Clicks, AMissClearsTheHitFlagAndChangesNothing) {
    CSButton b;
    ASSERT_EQ(b.setup(&strip2, control::kLockLed, true, &window, nullptr, &target, 2,
                      behaviour::kSelfStepping, 0, 10, 10),
              0);
    ASSERT_EQ(b.click(10, 10), 1);
    // Just past the right and bottom edges (exclusive).
    EXPECT_EQ(b.click(14, 10), 0);
    // The miss clears the hit flag that the first click set.
    EXPECT_FALSE(b.hit());
    EXPECT_EQ(b.click(10, 13), 0);
    EXPECT_EQ(b.click(9, 10), 0);
    // The misses changed neither the frame nor the posts: frame 1 and the one post are from the
    // first click.
    EXPECT_EQ(b.currentFrame(), 1u);
    EXPECT_EQ(window.posts.size(), 1u);
}

TEST_F(Clicks, ACaptionClickHitsTheLedItBelongsTo) {
    CSButton leds, lock;
    const Surface strip = makeStrip(7, 24, 8, false);
    ASSERT_EQ(leds.setup(&strip, control::kSampleRateLeds, false, &window, nullptr, &target, 7,
                         behaviour::kNotifyOnly, 0, 0, 10),
              0);
    ASSERT_EQ(lock.setup(&strip, control::kLockLed, false, &window, nullptr, &target, 7,
                         behaviour::kNotifyOnly, 0, 0, 10),
              0);
    // x 53 is past the 24-wide frame, but it lies inside the 30-pixel right margin that only the
    // sample-rate id gets. So the lock LED, at the same spot with the same strip, misses.
    EXPECT_EQ(leds.click(23 + 30, 12), 1);
    EXPECT_EQ(lock.click(23 + 30, 12), 0);
}

TEST_F(Clicks, SetFrameClampsToTheLastAndSkipsAnUnchangedFrame) {
    CSButton b;
    ASSERT_EQ(b.setup(&strip3, control::kClipLed, true, &window, nullptr, &target, 3,
                      behaviour::kNotifyOnly, 0, 10, 10),
              0);
    // A frame past the last is clamped to frame 2 and drawn at once.
    b.setFrame(7, false);
    EXPECT_EQ(b.currentFrame(), 2u);
    EXPECT_EQ(target.pixel(10, 10), frameColour(2));
    target.fill({0, 0, 60, 60}, kGround);
    // Setting the frame it already shows without forcing skips drawing, so the cleared target
    // stays ground-coloured until the forced call.
    b.setFrame(2, false);  // unchanged: not redrawn
    EXPECT_EQ(target.pixel(10, 10), kGround);
    b.setFrame(2, true);
    EXPECT_EQ(target.pixel(10, 10), frameColour(2));
    // Neither setFrame call posted anything.
    EXPECT_TRUE(window.posts.empty()) << "only clicks notify";
}

TEST_F(Clicks, DrawOnlyWhenDirtyOrForced) {
    CSButton b;
    ASSERT_EQ(b.setup(&strip2, control::kEdited, true, &window, nullptr, &target, 2,
                      behaviour::kNotifyOnly, 0, 10, 10),
              0);
    // The new button is dirty, so this draw paints it and clears the flag. The next non-forced
    // draw then paints nothing.
    b.draw(false);
    EXPECT_EQ(target.pixel(10, 10), frameColour(0));
    target.fill({0, 0, 60, 60}, kGround);
    b.draw(false);
    EXPECT_EQ(target.pixel(10, 10), kGround);
    b.draw(true);
    EXPECT_EQ(target.pixel(13, 12), frameColour(0));
    // A draw covers exactly one 4 x 3 frame at (10, 10); the pixels just right of and below it
    // stay ground-coloured.
    EXPECT_EQ(target.pixel(14, 12), kGround) << "one frame wide";
    EXPECT_EQ(target.pixel(13, 13), kGround) << "one frame high";
}

// A 2-frame strip of 4 x 3 frames; each frame has a white pixel at (0, 0)
// and a pure blue one at (1, 0), the rest in the frame's colour.
Surface keyStrip(bool vertical) {
    Surface s = makeStrip(2, 4, 3, vertical);
    for (int n = 0; n < 2; ++n) {
        // Frame n starts 4n pixels across, or 3n pixels down, from the strip's corner.
        const int ox = vertical ? 0 : 4 * n, oy = vertical ? 3 * n : 0;
        s.setPixel(ox, oy, kWhite);
        s.setPixel(ox + 1, oy, kPureBlue);
    }
    return s;
}

// With a skin that allows keyed copies, id 8 leaves out white and ids 1, 2, 15 and 16 leave out
// pure blue. Every other id, and any button without such a skin, is copied opaquely.
TEST(CSButtonDraw, KeyedOnlyForItsIdsWithASkinThatAllowsIt) {
    const struct {
        int id;
        bool withSkin;
        bool keyedCopy;
        bool whiteLeftOut, blueLeftOut;
    } cases[] = {
        {8, true, true, true, false},
        {1, true, true, false, true},
        {2, true, true, false, true},
        {15, true, true, false, true},
        {16, true, true, false, true},
        {3, true, true, false, false},   // every other id: opaque
        {80, true, true, false, false},
        {8, true, false, false, false},  // no keyed copy on this platform
        {2, true, false, false, false},
        {8, false, true, false, false},  // no skin given
        {1, false, true, false, false},
    };
    for (const bool vertical : {true, false}) {
        const Surface strip = keyStrip(vertical);
        for (const auto& c : cases) {
            SkinImages skin;
            skin.setKeyedCopy(c.keyedCopy);
            Surface target(20, 20, kGround);
            CSButton b;
            ASSERT_EQ(b.setup(&strip, c.id, vertical, nullptr, c.withSkin ? &skin : nullptr,
                              &target, 2, behaviour::kNotifyOnly, 0, 5, 6),
                      0);
            // Frame 1 is drawn at (5, 6), so its white pixel lands at (5, 6) and its blue one at
            // (6, 6).
            b.setFrame(1, false);
            const std::string what =
                "id " + std::to_string(c.id) + (vertical ? " down" : " across");
            EXPECT_EQ(target.pixel(5, 6), c.whiteLeftOut ? kGround : kWhite) << what;
            EXPECT_EQ(target.pixel(6, 6), c.blueLeftOut ? kGround : kPureBlue) << what;
            EXPECT_EQ(target.pixel(7, 6), frameColour(1)) << what << ": frame 1's own pixels";
            EXPECT_EQ(target.pixel(8, 8), frameColour(1)) << what;
            // (9, 6) and (5, 9) lie just right of and below the 4 x 3 frame, so nothing may be
            // drawn there.
            EXPECT_EQ(target.pixel(9, 6), kGround) << what;
            EXPECT_EQ(target.pixel(5, 9), kGround) << what;
        }
    }
}

}  // namespace
}  // namespace quadrel::surface
