// The poll: one StatusPoll per unit every 100 ms, the reads its flags call
// for, and the report of what it found. The worker makes it; the UI thread
// shows the report (UnitPanelState).
#include <algorithm>

#include "protocol/packed_text.h"
#include "units/poll_failures.h"
#include "units/setting_merge.h"
#include "units/unit_controller.h"
#include "units/unit_trace.h"

namespace quadrel::units {

namespace {

constexpr std::size_t kUnitInfoWords = 14;
constexpr std::size_t kUnitInfoNameWord = 5;
constexpr std::size_t kUnitInfoNameLength = 15;

}  // namespace

void UnitController::pollTurn() {
    const UnitStatus status = status_.load();
    if (status != UnitStatus::Available && status != UnitStatus::NoIdentify) return;
    if (!link_) {
        status_.store(UnitStatus::NotResponding);
        error_.store(false);
        counts_.failures = 0;
        counts_.lastFailure = 0;
        report(UnitReport{});
        return;
    }
    UnitReport r = pollOnWorker();
    // Counted here, before anything else runs on this worker: a push never
    // slips in between a failed poll and the error flag it sets.
    const int inARow = counts_.failures + 1;
    const UnitStatus now = countPoll(counts_, r.outcome, status_.load(), current());
    if (unitTraceOn() && !r.outcome.ok())
        unitTrace(unitIndex_, now == UnitStatus::NotResponding && status != UnitStatus::NotResponding
                                  ? "poll failed: not responding after " + std::to_string(inARow) + " failed polls in a row"
                                  : "poll failed (" + std::to_string(counts_.failures) + " in a row): " +
                                        std::to_string(r.outcome.code()));
    error_.store(!r.outcome.ok());
    status_.store(now);
    report(std::move(r));
}

Outcome UnitController::pollUnit() {
    UnitReport r = pollOnWorker();
    const Outcome s = r.outcome;
    // A good poll lets a push held back by a failure go again.
    if (s.ok()) error_.store(false);
    report(std::move(r));
    applyReports();
    return s;
}

UnitReport UnitController::pollOnWorker() {
    UnitReport r;
    if (!link_) {
        r.outcome = link::Status::ChannelNoResources;
        return r;
    }
    if (link::Status s = link::statusPoll(*link_, r.poll); !link::ok(s)) {
        r.outcome = s;
        return r;
    }
    const link::PollResult& poll = r.poll;
    r.time = platform::low32(context_.clock.nowMicros());
    for (std::size_t c = 0; c < 4; ++c)
        if (poll.clip[c]) r.clipTime[c] = r.time;

    // Clock lock LED: steady while locked to the external source, blinking
    // while not, dark on the internal clock.
    if (current().externalClock())
        clockLit_ = poll.clockNotLocked ? !clockLit_ : true;
    else
        clockLit_ = false;

    // A unit-information read that failed is made again: the unit cleared
    // its flag when it answered, even if the answer was lost. One the unit
    // refused is asked again at most once a second, however often the unit
    // reports its flag.
    const bool infoRefusedLately = infoRefusedAt_ && r.time - *infoRefusedAt_ < kFullReadInterval;
    if ((poll.unitInfoChanged || infoUnread_) && !infoRefusedLately) {
        std::array<std::uint32_t, kUnitInfoWords> info{};
        std::size_t count = kUnitInfoWords;
        const link::Status s = link::readUnitInfo(*link_, count, info);
        const bool read = link::ok(s);
        // Only a read whose answer was lost is made again; a refusal would
        // be refused again at every poll.
        infoUnread_ = outcomeUnknown(s);
        if (read || infoUnread_)
            infoRefusedAt_.reset();
        else
            infoRefusedAt_ = r.time;
        if (read && count > kUnitInfoNameWord) {
            const std::string name = link::unpackText(
                std::span(info).subspan(kUnitInfoNameWord, count - kUnitInfoNameWord),
                kUnitInfoNameLength);
            if (!sameUnitName(name, unitName_)) {
                // Renamed on the unit: the name is taken and the connection
                // restarts as after a rename made here.
                unitName_ = name.substr(0, kUnitNameLength);
                UnitReport renamed;
                renamed.kind = UnitReport::Kind::Renamed;
                renamed.name = unitName_;
                report(std::move(renamed));
                restartAfterRename();
            }
        }
        if (!link_) {
            r.outcome = link::Status::ChannelNoResources;
            return r;
        }
    }
    r.polled = true;
    // A read below that fails ends the poll unshown; what it had found
    // changed is shown by the next good one.
    auto fail = [&](Outcome s) {
        if (r.unitChanged) adoptedFromUnit_ = true;
        r.polled = false;
        r.outcome = s;
        return r;
    };

    // A catalogue whose read at set-up failed is asked again, at most once
    // a second: without it the plug-ins are offered no models.
    if (catalogueUnread_ && r.time - lastCatalogueTry_ >= kFullReadInterval) {
        lastCatalogueTry_ = r.time;
        std::vector<link::ModelEntry> models;
        const link::Status s = readCatalogueOnWorker(models);
        catalogueUnread_ = !link::ok(s);
        if (unitTraceOn()) unitTrace(unitIndex_, "poll catalogue read again: " + std::to_string(static_cast<int>(s)));
        if (link::ok(s)) {
            UnitReport catalogue;
            catalogue.kind = UnitReport::Kind::Catalogue;
            catalogue.catalogue = std::move(models);
            report(std::move(catalogue));
        }
    }

    // Words the push took from the unit are shown like reported changes.
    if (std::exchange(adoptedFromUnit_, false)) r.unitChanged = true;

    // A unit whose words could not be read at set-up is read now; edits
    // made meanwhile were made to the default image and give way. A unit
    // that answers polls but not this read stays connected with the image
    // it has, and is asked again at most once a second; the poll itself
    // went well.
    if (!imageRead_.load() && r.time - lastImageReadTry_ >= kFullReadInterval) {
        lastImageReadTry_ = r.time;
        // Edits made since a claim whose own read failed are still kept.
        const std::optional<ParameterImage> before = editsBeforeClaim_;
        if (Outcome s = fullReadOnWorker(before ? &*before : nullptr); s.ok())
            r.unitChanged = true;
        else if (unitTraceOn())
            unitTrace(unitIndex_, "poll read of the unit's words failed: " + std::to_string(s.code()));
    }

    if (poll.parametersChanged) {
        ParameterImage words = sent();
        std::size_t count = 0;
        std::uint32_t mask = 0;
        // The edits as the request leaves: one made while it waits for its
        // answer is newer than the changes it reads.
        ParameterImage editsAtRequest;
        std::uint64_t wholeAtRequest = 0;
        {
            std::lock_guard g(imageMutex_);
            editsAtRequest = current_;
            wholeAtRequest = wholeWords_;
        }
        if (link::Status s = link::readParameters(*link_, count, words.words, &mask); !link::ok(s)) {
            // The unit may have answered and cleared its mask all the same.
            // Edits made from here on are newer than what the read missed;
            // nothing is pushed before a poll has made up for it.
            if (!changesUnread_) {
                currentAtLostRead_ = editsAtRequest;
                wholeAtLostRead_ = wholeAtRequest;
            }
            changesUnread_ = true;
            awaitingPoll_.store(true);
            if (unitTraceOn()) unitTrace(unitIndex_, "poll changed-words read failed: " + std::to_string(static_cast<int>(s)));
            return fail(s);
        }
        std::string trace;
        {
            std::lock_guard g(imageMutex_);
            // Changes made on the unit win over edits not yet sent, word by
            // word. Some mask bits cover a group of words: those of the group
            // the unit did not change (it holds what we sent, or what a write
            // of unknown outcome tried) keep any edit of ours still to send.
            for (std::size_t bit = 0; bit < link::kChangeMaskBits; ++bit) {
                if (((mask >> bit) & 1u) == 0) continue;
                const link::ChangeMaskBit where = link::changeMaskBit(bit);
                for (std::size_t w = where.firstWord; w < std::size_t{where.firstWord} + where.wordCount; ++w) {
                    // A bit of one word says the unit changed that word,
                    // even back to a value it held before - unless a read
                    // of the push has taken that change already.
                    const bool unchanged =
                        words[w] == sent_[w] || (unconfirmed_ && words[w] == (*unconfirmed_)[w]);
                    const bool alreadyTaken = ((takenSinceReport_ >> w) & 1u) != 0 && words[w] == sent_[w];
                    const bool ours = (where.wordCount > 1 && unchanged) || alreadyTaken;
                    // After a failed read (its request lost, so the unit
                    // reports the same changes again) an edit made since is
                    // taken as the newer. A change made on the unit after
                    // that edit is named in the same report and cannot be
                    // told apart: the edit stays.
                    const bool newerWhole = changesUnread_ && wholeSinceLostReadLocked(w);
                    const bool newerEdit =
                        changesUnread_ && (current_[w] != currentAtLostRead_[w] || newerWhole);
                    if (!ours && where.wordCount == 1) {
                        // What the unit held before its change: what a write
                        // of unknown outcome tried when the word reads as
                        // before it (the unit set it back) or when the write
                        // arrived (a setting it changed holds its value), else
                        // what we knew.
                        const std::uint32_t held =
                            unconfirmed_ && (words[w] == sent_[w] ||
                                             writeArrived(w, sent_[w], (*unconfirmed_)[w], words[w]))
                                ? (*unconfirmed_)[w]
                                : sent_[w];
                        // Setting by setting: what the unit changed is the
                        // unit's, an edit of another setting still waits.
                        if (!newerWhole)
                            current_[w] = mergeBySetting(w, held, current_[w], words[w],
                                                         newerEdit ? Prefer::Ours : Prefer::Theirs);
                    } else if (!ours && !newerEdit) {
                        current_[w] = words[w];
                    }
                    if (unitTraceOn() && (words[w] != sent_[w] || where.wordCount == 1))
                        trace += " " + tracedWords(w, std::span(words.words).subspan(w, 1)) + (ours ? " ours" : newerEdit ? " kept newer edit" : " taken");
                    sent_[w] = words[w];
                }
            }
            ++generation_;
        }
        if (unitTraceOn()) unitTrace(unitIndex_, "poll changed words, mask " + std::to_string(mask) + ":" + trace);
        takenSinceReport_ = 0;
        r.changeMask = mask;
        r.unitChanged = true;
    }

    // After a changed-words read that failed, the changes it carried are
    // found by comparing the whole image with what we last knew.
    if (changesUnread_) {
        std::array<std::uint32_t, kImageWords> words{};
        if (Outcome s = readAllWords(words); !s.ok()) return fail(s);
        {
            std::lock_guard g(imageMutex_);
            // A word a write of unknown outcome changed and that reads as
            // before: with the change report lost, a write that never
            // arrived cannot be told from the unit setting it back. The edit
            // is kept and written again: a lost request is far likelier than
            // a switch pressed twice in that moment.
            takeUnitWordsLocked(words, &currentAtLostRead_, "poll read after a lost changed-words read");
            takenSinceReport_ = 0;
        }
        changesUnread_ = false;
        r.unitChanged = true;
    }

    // The unit's changes are in: a push held back for them may write. What
    // a write of unknown outcome left as before never arrived.
    if (awaitingPoll_.exchange(false)) unconfirmed_.reset();
    return r;
}

}  // namespace quadrel::units
