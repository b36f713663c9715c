/*
 * Runs a frame button over a picture the spinner owns. It draws frame 0 on the owner's thread,
 * then a thread steps the frame every period until the run flag clears. The mutex and condition
 * variable exist only so stop() can wake the waiting thread at once.
 */
#include "surface/widgets/loading_spinner.h"

#include <utility>

#include "surface/widgets/control_ids.h"

namespace quadrel::surface {

LoadingSpinner::LoadingSpinner(const Surface* strip, Surface picture, FrameDrawn onFrame)
    : picture_(std::move(picture)), onFrame_(std::move(onFrame)) {
    // No skin set: the spinner is always copied opaquely.
    if (button_.setup(strip, control::kLoadingSpinner, true, nullptr, nullptr, &picture_,
                      kSpinnerFrames, behaviour::kSelfStepping, 0, kSpinnerX, kSpinnerY) != 0)
        return;
    button_.draw(true);
    if (onFrame_) onFrame_(picture_, button_.currentFrame());
    running_.store(true);
    thread_ = std::thread([this] { animate(); });
}

LoadingSpinner::~LoadingSpinner() { stop(); }

void LoadingSpinner::stop() {
    {
        const std::lock_guard lock(wakeMutex_);
        // Clearing the flag under the mutex means the thread cannot check the predicate and then
        // miss this wake-up.
        running_.store(false);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LoadingSpinner::animate() {
    std::unique_lock lock(wakeMutex_);
    for (;;) {
        // Returns true once stopped. The lock is released while drawing so that stop() never waits
        // a whole frame for it.
        if (wake_.wait_for(lock, kSpinnerPeriod, [this] { return !running_.load(); })) return;
        lock.unlock();
        button_.setFrame(nextSpinnerFrame(button_.currentFrame()), false);
        if (onFrame_) onFrame_(picture_, button_.currentFrame());
        lock.lock();
    }
}

}  // namespace quadrel::surface
