#include "units/poll_driver.h"

#include "units/messages.h"

namespace quadrel::units {

int pollFailureLimit(const ParameterImage& image) {
    return image.sampleRateIndex() >= 5 ? kPollFailureLimitFastRate : kPollFailureLimit;
}

void PollDriver::tick() {
    if (table_.count == 0) return;
    for (ActiveEntry& entry : table_.active()) {
        const std::uint32_t status = entry.record.status;
        if (status != unit_status::kAvailable && status != unit_status::kNoIdentify) continue;
        if (!entry.controller) continue;
        pollEntry(entry);
    }
    if (redrawWindow_) redrawWindow_();
}

void PollDriver::pollEntry(ActiveEntry& entry) {
    UnitController& c = *entry.controller;
    if (!c.hasLink()) {
        entry.setStatus(unit_status::kNotResponding);
        c.setError(false);
        entry.clearFailures();
        return;
    }
    const link::Status s = c.pollUnit();
    // A turn skipped for a busy unit lock tells nothing about the unit: it
    // neither clears a run of failures nor adds to it. (Counted as good, a
    // unit that stopped answering would never be marked not responding
    // while other units keep pushing edits.)
    if (c.pollSkipped()) return;
    ++entry.polls;
    if (link::ok(s)) {
        c.setError(false);
        entry.clearFailures();
        entry.setStatus(unit_status::kAvailable);
        return;
    }
    // The failure's text is not shown: polls fail silently and are counted.
    ++entry.failedPolls;
    c.setError(true);
    const std::uint32_t e = link::code(s);
    if (s == link::Status::TargetReserved) {
        entry.setStatus(unit_status::kReserved);
        return;
    }
    if (e != entry.lastFailure) {
        entry.failures = 0;
        entry.lastFailure = e;
    }
    if (entry.failures < pollFailureLimit(c.current())) {
        ++entry.failures;
    } else {
        entry.setStatus(unit_status::kNotResponding);
        entry.failures = 0;
    }
}

void PollDriver::startTimerIfNeeded(UiTimers& timers) const {
    if (timers.running(kPollTimerId)) return;
    for (const ActiveEntry& entry : table_.active()) {
        if (entry.record.status == unit_status::kAvailable) {
            timers.start(kPollTimerId, kPollPeriodMs);
            return;
        }
    }
}

}  // namespace quadrel::units
