// The push: the application's edits to the unit, made by the worker.
#include <algorithm>

#include "units/poll_failures.h"
#include "units/setting_merge.h"
#include "units/unit_controller.h"
#include "units/unit_trace.h"

namespace quadrel::units {

namespace {

// Words 1 to 41 are what a settings file keeps of a unit.
constexpr std::size_t kEditedFirst = 1, kEditedLast = 41;

// Whether the unit reports a change of word `w` by a change-mask bit of its
// own (one that covers no other word).
bool singleWordChange(std::size_t w) {
    for (std::size_t bit = 0; bit < link::kChangeMaskBits; ++bit) {
        const link::ChangeMaskBit where = link::changeMaskBit(bit);
        if (w >= where.firstWord && w < std::size_t{where.firstWord} + where.wordCount)
            return where.wordCount == 1;
    }
    return false;
}

}  // namespace

void UnitController::syncRound() {
    if (!dirty_.load() || error_.load()) return;
    if (const Outcome s = pushChanges(); !s.ok()) {
        // Stays dirty: repeated next round. A request the unit did not
        // answer is repeated only after a good poll: a unit that has just
        // gone silent costs one time-out per poll, not one every 10 ms, and
        // its polls go on being counted.
        if (outcomeUnknown(s)) error_.store(true);
        return;
    }
    std::lock_guard g(imageMutex_);
    // An edit made after the push took its snapshot keeps the flag set.
    if (generation_ == pushedGeneration_) dirty_.store(false);
}

Outcome UnitController::pushChanges() {
    // Edits made while the unit is not connected are not sent: the full read
    // at the next connection replaces them.
    const bool connected = status() == UnitStatus::Available;
    {
        std::lock_guard g(imageMutex_);
        // What an early return below leaves behind counts as handled.
        pushedGeneration_ = generation_;
        // Under the image lock, so a save or load that marks the unit saved
        // in the meantime cannot be overtaken by a stale comparison.
        if (connected)
            edited_.store(!std::equal(current_.words.begin() + kEditedFirst,
                                      current_.words.begin() + kEditedLast + 1,
                                      saved_.words.begin() + kEditedFirst));
    }
    // A unit whose Identify reply was lost is polled on and connected by its
    // first good poll: its edits wait for that, as for a poll.
    if (status() == UnitStatus::NoIdentify && link_) return kAwaitingPoll;
    if (!connected) return link::Status::Ok;
    if (!link_) return link::Status::Ok;
    // Never the default image over the unit's settings: the poll reads them first.
    if (!imageRead_.load()) return kImageNotRead;

    // Held back until the next poll has read the unit's change report.
    if (awaitingPoll_.load()) return kAwaitingPoll;

    // At most once a second, learn what the unit really holds; and always
    // after a write whose outcome is unknown, before anything is written again.
    const std::uint32_t now = platform::low32(context_.clock.nowMicros());
    if (unconfirmed_ || now - lastFullRead_ > kFullReadInterval) {
        lastFullRead_ = now;
        std::array<std::uint32_t, kImageWords> words{};
        const bool afterUnknown = unconfirmed_.has_value();
        const Outcome s = readAllWords(words);
        if (!s.ok() && (afterUnknown || outcomeUnknown(s))) {
            // Stays dirty. After a read the unit did not answer, the poll
            // that let this push out is a time-out old: a front-panel change
            // made meanwhile would be written over. A good poll comes first.
            if (unitTraceOn())
                unitTrace(unitIndex_, std::string(afterUnknown ? "push read before writing again" : "push read") +
                                          " failed: " + std::to_string(s.code()));
            return s;
        }
        // A periodic read the unit refused leaves the sent image as it was.
        if (s.ok()) {
            bool missing = false;
            {
                std::lock_guard g(imageMutex_);
                if (afterUnknown) missing = triedWordsMissingLocked(words);
                if (takeUnitWordsLocked(words, nullptr, afterUnknown ? "push read after a write of unknown outcome"
                                                                   : "push read"))
                    adoptedFromUnit_ = true;
            }
            // A single-word change the write made that still reads as before
            // either never arrived or was set back on the unit since (a switch
            // pressed twice). Only the unit's change report tells which: the
            // next poll reads it, with the tried words kept, before anything
            // is written again.
            if (missing) {
                awaitingPoll_.store(true);
                if (unitTraceOn()) unitTrace(unitIndex_, "push waits for a poll before writing again");
                return kAwaitingPoll;
            }
            unconfirmed_.reset();
        }
    }

    ParameterImage snapshot;
    ParameterImage sentNow;
    {
        std::lock_guard g(imageMutex_);
        snapshot = current_;
        sentNow = sent_;
        pushedGeneration_ = generation_;
        // A file's word the unit already holds has nothing to write: it has
        // arrived, as those written below, and its later changes are the
        // unit's (a claim's read merges an edit of it by setting).
        for (std::size_t w = 0; w < kImageWords; ++w)
            if (snapshot[w] == sentNow[w]) wholeWords_ &= ~(std::uint64_t{1} << w);
    }
    // Only the words that differ are written, one write per run of them: a
    // word between two runs may have been changed on the unit since we read
    // it, and writing our copy would undo that change.
    for (std::size_t first = 0; first < kImageWords;) {
        if (snapshot[first] == sentNow[first]) {
            ++first;
            continue;
        }
        std::size_t end = first;
        while (end < kImageWords && snapshot[end] != sentNow[end]) ++end;
        const std::size_t count = end - first;
        const auto words = std::span(snapshot.words).subspan(first, count);
        const link::Status s = link::writeParameters(*link_, count, words, first);
        if (unitTraceOn())
            unitTrace(unitIndex_, "push write " + tracedWords(first, words) + " -> " +
                                      std::to_string(static_cast<int>(s)));
        if (!link::ok(s)) {
            // A refusal is an answer: the unit did not take the words.
            if (outcomeUnknown(s)) {
                std::lock_guard g(imageMutex_);
                unconfirmed_ = sent_;
                std::copy(words.begin(), words.end(), unconfirmed_->words.begin() + static_cast<std::ptrdiff_t>(first));
            }
            return s;
        }
        {
            std::lock_guard g(imageMutex_);
            std::copy(words.begin(), words.end(), sent_.words.begin() + static_cast<std::ptrdiff_t>(first));
            // The unit holds them now: its later changes are its own.
            for (std::size_t w = first; w < end; ++w) wholeWords_ &= ~(std::uint64_t{1} << w);
        }
        first = end;
    }
    return link::Status::Ok;
}

bool UnitController::wholeSinceLostReadLocked(std::size_t w) const {
    return (((wholeWords_ & ~wholeAtLostRead_) >> w) & 1u) != 0;
}

bool UnitController::triedWordsMissingLocked(const std::array<std::uint32_t, kImageWords>& words) const {
    for (std::size_t w = 0; w < kImageWords; ++w)
        if ((*unconfirmed_)[w] != sent_[w] && words[w] == sent_[w] && singleWordChange(w)) return true;
    return false;
}

bool UnitController::takeUnitWordsLocked(const std::array<std::uint32_t, kImageWords>& words,
                                         const ParameterImage* editsBefore, const char* why) {
    bool taken = false;
    std::string trace;
    for (std::size_t w = 0; w < kImageWords; ++w) {
        // What the unit holds when nothing but our own writes touched it.
        const std::uint32_t ours = unconfirmed_ ? (*unconfirmed_)[w] : sent_[w];
        if (words[w] == sent_[w] || words[w] == ours) continue;
        // What the unit's change is measured from: what a write of unknown
        // outcome tried when it arrived (a setting it changed holds its
        // value), else what the unit held before it, our edit still waiting.
        const std::uint32_t base = unconfirmed_ && !writeArrived(w, sent_[w], ours, words[w]) ? sent_[w] : ours;
        // A word with no edit of ours waiting takes the unit's change. With
        // one, the two are merged setting by setting; a setting both
        // changed keeps our edit, unless the edit is older than the unit's
        // report (`editsBefore`).
        // A word set whole after the lost read (`editsBefore` is then that
        // read's image) keeps every setting of it.
        const bool newerWhole = editsBefore == &currentAtLostRead_ && wholeSinceLostReadLocked(w);
        const bool noEdit = current_[w] == base && !newerWhole;
        const bool olderEdit = editsBefore && current_[w] == (*editsBefore)[w] && !newerWhole;
        const std::uint32_t now =
            noEdit       ? words[w]
            : newerWhole ? current_[w]
                         : mergeBySetting(w, base, current_[w], words[w], olderEdit ? Prefer::Theirs : Prefer::Ours);
        if (unitTraceOn())
            trace += " " + tracedWords(w, std::span(words).subspan(w, 1)) +
                     (noEdit ? " taken" : now == current_[w] ? " kept ours" : " merged");
        if (now != current_[w]) {
            current_[w] = now;
            takenSinceReport_ |= std::uint64_t{1} << w;
            taken = true;
        }
    }
    if (unitTraceOn() && (!trace.empty() || unconfirmed_))
        unitTrace(unitIndex_, std::string(why) + ": unit changed" + (trace.empty() ? " nothing" : trace));
    sent_.words = words;
    if (taken) ++generation_;
    return taken;
}

}  // namespace quadrel::units
