// LoadingSpinner: the turning wheel of the message window while the program
// starts up or backs up all emulations. It is a button (id 80) over the
// spinner strip, 12 frames of 32 x 32 stacked vertically, at (78, 35) of the
// window's picture, stepped by a thread of its own every 70 ms (one turn in
// 840 ms) for as long as the spinner lives or until stop().
//
// Threads and what they share:
//   - The owner's thread (the UI thread) constructs, stops and destroys the
//     spinner. The constructor draws frame 0 and reports it before the
//     animation thread exists; stop() and the destructor wait for the thread.
//   - The animation thread owns the picture it draws into and the button
//     from then on; nobody else touches them. After each new frame it calls
//     `onFrame` with the picture; that is the only way a frame leaves the
//     thread, so the owner copies what it shows (under its own lock) and asks
//     its window to repaint. The strip is only read, by both.
//   - The run flag is atomic; stop() also wakes the thread so it ends at once
//     instead of at the next 70 ms tick.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "graphics/raster/surface.h"
#include "surface/widgets/cs_button.h"

namespace quadrel::surface {

inline constexpr unsigned kSpinnerFrames = 12;
inline constexpr int kSpinnerX = 78;
inline constexpr int kSpinnerY = 35;
inline constexpr std::chrono::milliseconds kSpinnerPeriod{70};

// The frame after `current`: 0, 1, ... 11, 0, ...
constexpr unsigned nextSpinnerFrame(unsigned current) {
    return current + 1 < kSpinnerFrames ? current + 1 : 0;
}

class LoadingSpinner {
public:
    // Gets the window's picture with the spinner's new frame drawn in, and
    // the frame's number. See the thread notes above for who calls it; the
    // picture is only valid during the call.
    using FrameDrawn = std::function<void(const Surface& picture, unsigned frame)>;

    // Draws frame 0 of `strip` (not owned; must outlive the spinner) into
    // `picture` and reports it, then starts the animation. A missing or empty
    // strip sets up nothing: no frame is drawn or reported and no thread runs.
    // Owner's thread.
    LoadingSpinner(const Surface* strip, Surface picture, FrameDrawn onFrame);
    // Stops the animation (see stop()).
    ~LoadingSpinner();
    LoadingSpinner(const LoadingSpinner&) = delete;
    LoadingSpinner& operator=(const LoadingSpinner&) = delete;

    // Clears the run flag and waits for the thread to end; after it returns
    // onFrame is not called again. Idempotent. Owner's thread, never from
    // within onFrame.
    void stop();
    // Whether the animation still runs. Any thread.
    bool running() const { return running_.load(); }

private:
    void animate();

    CSButton button_;
    Surface picture_;
    FrameDrawn onFrame_;
    std::atomic<bool> running_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace quadrel::surface
