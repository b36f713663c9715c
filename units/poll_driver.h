// PollDriver: the poll timer's work (timer 116, every 100 ms). Each tick
// polls every active unit that is connected or still waiting for its first
// good poll, counts consecutive failures with the same code and marks a
// unit that keeps failing as not responding (a refusal as reserved), then
// asks for the whole window to be redrawn. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "units/active_entry.h"
#include "units/message_queue.h"
#include "units/messages.h"
#include "units/parameter_image.h"

namespace quadrel::units {

// Consecutive equal failures tolerated; the next one marks the unit not
// responding. Units at 192 kHz (sample rate index 5 and above) get more.
inline constexpr int kPollFailureLimit = 10;
inline constexpr int kPollFailureLimitFastRate = 15;

int pollFailureLimit(const ParameterImage& image);

class PollDriver {
public:
    // `redrawWindow` runs after every tick (may be empty).
    PollDriver(ActiveTable& table, std::function<void()> redrawWindow)
        : table_(table), redrawWindow_(std::move(redrawWindow)) {}

    // One tick of timer 116.
    void tick();

    // Starts the poll timer when some active unit is connected (status 100)
    // and it is not running yet.
    void startTimerIfNeeded(UiTimers& timers) const;
    void stopTimer(UiTimers& timers) const { timers.stop(kPollTimerId); }

private:
    void pollEntry(ActiveEntry& entry);

    ActiveTable& table_;
    std::function<void()> redrawWindow_;
};

}  // namespace quadrel::units
