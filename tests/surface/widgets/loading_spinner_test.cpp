// The loading spinner: its frame order, and a short real run of its thread
// (nothing here depends on how fast the thread runs).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "surface/widgets/loading_spinner.h"
#include "tests/surface/widgets/recording_window.h"

namespace quadrel::surface {
namespace {

using test::frameColour;
using test::kGround;
using test::makeStrip;

// Frames run 0..11 and wrap to 0; 12 and any larger input also give 0.
TEST(LoadingSpinner, StepsThroughTwelveFramesAndBackToTheFirst) {
    std::vector<unsigned> seen;
    unsigned f = 0;
    for (int i = 0; i < 13; ++i) seen.push_back(f = nextSpinnerFrame(f));
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
    EXPECT_EQ(nextSpinnerFrame(12), 0u);
    EXPECT_EQ(nextSpinnerFrame(1000), 0u);
}

// Collects the frames the spinner reports from its own thread. The mutex guards seen, and the
// condition variable wakes waitFor whenever a frame arrives.
struct Frames {
    std::mutex mutex;
    std::condition_variable arrived;
    struct Seen {
        unsigned frame;
        Pixel at, beside;
    };
    std::vector<Seen> seen;

    LoadingSpinner::FrameDrawn recorder() {
        return [this](const Surface& picture, unsigned frame) {
            const std::lock_guard lock(mutex);
            // Samples the last pixel of the 32x32 frame area, which should carry the frame's
            // colour, and the pixel just right of that area, which must keep the ground.
            seen.push_back({frame, picture.pixel(kSpinnerX + 31, kSpinnerY + 31),
                            picture.pixel(kSpinnerX + 32, kSpinnerY)});
            arrived.notify_all();
        };
    }
    // Waits for `n` frames; the deadline only keeps a broken spinner from
    // hanging the test run.
    bool waitFor(std::size_t n) {
        std::unique_lock lock(mutex);
        // The predicate covers frames that arrived before the wait began and spurious wakeups.
        return arrived.wait_for(lock, std::chrono::seconds(60), [&] { return seen.size() >= n; });
    }
};

// The spinner starts on construction and reports frames in order from 0 with none skipped, so
// report i is frame i % 12, drawn in that frame's colour.
TEST(LoadingSpinner, AnimatesFrameAfterFrameUntilStopped) {
    const Surface strip = makeStrip(12, 32, 32, true);
    Frames frames;
    LoadingSpinner spinner(&strip, Surface(200, 100, kGround), frames.recorder());
    ASSERT_TRUE(frames.waitFor(4));
    spinner.stop();
    EXPECT_FALSE(spinner.running());

    // Taken because the callback writes seen under this same mutex.
    const std::lock_guard lock(frames.mutex);
    ASSERT_GE(frames.seen.size(), 4u);
    for (std::size_t i = 0; i < frames.seen.size(); ++i) {
        const auto& s = frames.seen[i];
        EXPECT_EQ(s.frame, i % 12) << i;
        EXPECT_EQ(s.at, frameColour(static_cast<int>(s.frame))) << i;
        EXPECT_EQ(s.beside, kGround) << i;
    }
}

// Destroying a running spinner must end its thread. By the time stop() returns, the next spinner
// has reported its frame 0, and a second stop() has no further effect.
TEST(LoadingSpinner, StoppingTwiceAndDestroyingWhileRunningAreSafe) {
    const Surface strip = makeStrip(12, 32, 32, true);
    Frames frames;
    {
        LoadingSpinner spinner(&strip, Surface(120, 80, kGround), frames.recorder());
        EXPECT_TRUE(spinner.running());
        ASSERT_TRUE(frames.waitFor(2));
    }  // destroyed while running
    std::size_t afterDestruction = 0;
    {
        const std::lock_guard lock(frames.mutex);
        afterDestruction = frames.seen.size();
    }
    LoadingSpinner other(&strip, Surface(120, 80, kGround), frames.recorder());
    other.stop();
    other.stop();
    const std::lock_guard lock(frames.mutex);
    EXPECT_GE(frames.seen.size(), afterDestruction + 1) << "frame 0 of the second spinner";
    EXPECT_EQ(frames.seen[afterDestruction].frame, 0u);
}

// With a null strip or an empty one the spinner never starts, stop() does nothing, and the
// callback never runs.
TEST(LoadingSpinner, WithoutItsStripNothingRuns) {
    Frames frames;
    const Surface empty;
    LoadingSpinner missing(nullptr, Surface(120, 80, kGround), frames.recorder());
    LoadingSpinner blank(&empty, Surface(120, 80, kGround), frames.recorder());
    EXPECT_FALSE(missing.running());
    EXPECT_FALSE(blank.running());
    missing.stop();
    const std::lock_guard lock(frames.mutex);
    EXPECT_TRUE(frames.seen.empty());
}

}  // namespace
}  // namespace quadrel::surface
