/*
 * Runs on each poll-timer tick: every active entry with a controller has its reports applied and
 * its poll counters copied into the entry, then the window redraw runs. Starting and stopping the
 * timer switches polling on or off on every controller.
 */
#include "units/poll_driver.h"

namespace quadrel::units {

void PollDriver::tick() {
    if (table_.count == 0) return;
    for (ActiveEntry& entry : table_.active()) {
        if (!entry.controller) continue;
        UnitController& c = *entry.controller;
        // A threaded controller's worker polls by itself; the tick polls only the others.
        if (!c.threaded()) c.pollTurn();
        c.applyReports();
        const PollCounts& counts = c.pollCounts();
        entry.failures = counts.failures;
        entry.lastFailure = counts.lastFailure;
        entry.polls = counts.polls;
        entry.failedPolls = counts.failedPolls;
    }
    if (redrawWindow_) redrawWindow_();
}

void PollDriver::startTimerIfNeeded(UiTimers& timers) const {
    if (!timers.running(kPollTimerId)) {
        for (const ActiveEntry& entry : table_.active()) {
            if (entry.record.status == UnitStatus::Available) {
                timers.start(kPollTimerId, kPollPeriodMs);
                break;
            }
        }
    }
    // Reached with the timer stopped only when no active entry is Available.
    if (!timers.running(kPollTimerId)) return;
    // Units set up while the timer already ran poll too.
    for (ActiveEntry& entry : table_.active())
        if (entry.controller) entry.controller->setPolling(true);
}

void PollDriver::stopTimer(UiTimers& timers) const {
    timers.stop(kPollTimerId);
    for (ActiveEntry& entry : table_.active())
        if (entry.controller) entry.controller->setPolling(false);
}

}  // namespace quadrel::units
