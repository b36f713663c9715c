/*
 * Holds a unit's reports between its worker and the UI thread, under one mutex. push appends a
 * report; once kMergeFrom reports wait and both the new report and the last one are polls, it
 * folds the new one into the last with mergePollReports instead. takeAll moves every report out,
 * oldest first, and empties the queue.
 */
#include "units/unit_report.h"

#include <algorithm>
#include <utility>

namespace quadrel::units {

void mergePollReports(UnitReport& older, const UnitReport& newer) {
    // Snapshot of the older poll's flags, ORed with the newer poll's below.
    const link::PollResult before = older.poll;
    older.epoch = newer.epoch;
    older.status = newer.status;
    older.hasLink = newer.hasLink;
    older.outcome = newer.outcome;
    older.counts = newer.counts;
    older.time = newer.time;
    older.clockLit = newer.clockLit;
    // An unpolled newer report also leaves unitChanged and changeMask as they were.
    if (!newer.polled) return;  // nothing but the status to take
    if (!older.polled) {
        older.polled = true;
        older.poll = newer.poll;
        older.clipTime = newer.clipTime;
    } else {
        older.poll.level = newer.poll.level;
        for (std::size_t c = 0; c < 4; ++c) {
            // A clip or a session-saver event of either poll is kept.
            older.poll.clip[c] = static_cast<std::uint8_t>(before.clip[c] | newer.poll.clip[c]);
            older.poll.sessionSaver[c] =
                static_cast<std::uint8_t>(before.sessionSaver[c] | newer.poll.sessionSaver[c]);
            // A channel's clip time changes only when the newer poll reported a clip there.
            if (newer.poll.clip[c]) older.clipTime[c] = newer.clipTime[c];
        }
        older.poll.clockNotLocked = newer.poll.clockNotLocked;
        older.poll.parametersChanged =
            static_cast<std::uint8_t>(before.parametersChanged | newer.poll.parametersChanged);
        older.poll.unitInfoChanged =
            static_cast<std::uint8_t>(before.unitInfoChanged | newer.poll.unitInfoChanged);
    }
    older.unitChanged = older.unitChanged || newer.unitChanged;
    older.changeMask |= newer.changeMask;
}

bool ReportQueue::push(UnitReport report) {
    std::lock_guard g(mutex_);
    const bool wasEmpty = reports_.empty();
    // With 16 reports waiting and a poll last, a 17th poll is merged.
    if (reports_.size() >= kMergeFrom && report.kind == UnitReport::Kind::Poll &&
        reports_.back().kind == UnitReport::Kind::Poll) {
        mergePollReports(reports_.back(), report);
        return false;
    }
    reports_.push_back(std::move(report));
    // True only for the first report into an empty queue.
    return wasEmpty;
}

std::vector<UnitReport> ReportQueue::takeAll() {
    std::lock_guard g(mutex_);
    std::vector<UnitReport> out(std::make_move_iterator(reports_.begin()),
                                std::make_move_iterator(reports_.end()));
    reports_.clear();
    return out;
}

bool ReportQueue::empty() const {
    std::lock_guard g(mutex_);
    return reports_.empty();
}

}  // namespace quadrel::units
