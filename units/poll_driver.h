// PollDriver: the poll timer's work (timer 116, every 100 ms). The units'
// workers poll on their own while the timer runs; each tick shows what they
// reported since the last one (meters, clip, changed channels, statuses:
// a unit that keeps failing is marked not responding, a refusal reserved)
// and then asks for the whole window to be redrawn. Units without a worker
// thread (tools, tests) are polled by the tick itself. UI thread only.
#pragma once

#include <functional>

#include "units/active_entry.h"
#include "units/message_queue.h"
#include "units/messages.h"
#include "units/poll_failures.h"

namespace quadrel::units {

class PollDriver {
public:
    // `redrawWindow` runs after every tick (may be empty).
    PollDriver(ActiveTable& table, std::function<void()> redrawWindow)
        : table_(table), redrawWindow_(std::move(redrawWindow)) {}

    // One tick of timer 116.
    void tick();

    // Starts the poll timer when some active unit is connected (Available)
    // and it is not running yet; while it runs, every unit's worker polls.
    void startTimerIfNeeded(UiTimers& timers) const;
    void stopTimer(UiTimers& timers) const;

private:
    ActiveTable& table_;
    std::function<void()> redrawWindow_;
};

}  // namespace quadrel::units
