// The poll: one StatusPoll per unit and tick, and what it tells the views.
#include <algorithm>

#include "link/packed_text.h"
#include "units/channel_events.h"
#include "units/messages.h"
#include "units/unit_controller.h"
#include "units/unit_trace.h"

namespace quadrel::units {

namespace {

constexpr std::size_t kUnitInfoWords = 14;
constexpr std::size_t kUnitInfoNameWord = 5;
constexpr std::size_t kUnitInfoNameLength = 15;

}  // namespace

link::Status UnitController::pollUnit() {
    UnitLockGuard lock(UnitLock::process(), UnitLockGuard::tryOnly);
    pollSkipped_ = !lock.owns();
    if (pollSkipped_) return link::Status::Ok;  // a push is under way: this turn is skipped
    if (!link_) return link::Status::ChannelNoResources;

    link::PollResult poll;
    if (link::Status s = link::statusPoll(*link_, poll); !link::ok(s)) return s;

    // Clock lock LED: steady while locked to the external source, blinking
    // while not, dark on the internal clock.
    if (current().externalClock())
        clockLit_ = poll.clockNotLocked ? !clockLit_ : true;
    else
        clockLit_ = false;
    views_->showClockLock(clockLit_);

    // A unit-information read that failed is made again: the unit cleared
    // its flag when it answered, even if the answer was lost.
    if (poll.unitInfoChanged || infoUnread_) {
        std::array<std::uint32_t, kUnitInfoWords> info{};
        std::size_t count = kUnitInfoWords;
        const bool read = link::ok(link::readUnitInfo(*link_, count, info));
        infoUnread_ = !read;
        if (read && count > kUnitInfoNameWord) {
            const std::string name =
                link::unpackText(std::span(info).subspan(kUnitInfoNameWord, count - kUnitInfoNameWord),
                           kUnitInfoNameLength);
            if (!sameUnitName(name, record_.nameText()))
                renameFromUnitLocked(name);
        }
        if (!link_) return link::Status::ChannelNoResources;
    }

    // Words the push took from the unit are shown like reported changes.
    if (adoptedFromUnit_.exchange(false)) unitChanged_ = true;

    // A unit whose words could not be read at set-up is read now; edits
    // made meanwhile were made to the default image and give way.
    if (!imageRead_.load()) {
        if (link::Status s = fullReadLocked(); !link::ok(s)) return s;
        unitChanged_ = true;
    }

    if (poll.parametersChanged) {
        ParameterImage words = sent();
        std::size_t count = 0;
        std::uint32_t mask = 0;
        if (link::Status s = link::readParameters(*link_, count, words.words, &mask); !link::ok(s)) {
            // The unit may have answered and cleared its mask all the same.
            // Edits made from here on are newer than what the read missed;
            // nothing is pushed before a poll has made up for it.
            if (!changesUnread_) currentAtLostRead_ = current();
            changesUnread_ = true;
            awaitingPoll_.store(true);
            if (unitTraceOn()) unitTrace(unitIndex_, "poll changed-words read failed: " + std::to_string(static_cast<int>(s)));
            return s;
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
                    const bool newerEdit = changesUnread_ && current_[w] != currentAtLostRead_[w];
                    if (!ours && !newerEdit) current_[w] = words[w];
                    if (unitTraceOn() && (words[w] != sent_[w] || where.wordCount == 1))
                        trace += " " + tracedWords(w, std::span(words.words).subspan(w, 1)) + (ours ? " ours" : newerEdit ? " kept newer edit" : " taken");
                    sent_[w] = words[w];
                }
            }
            ++generation_;
        }
        if (unitTraceOn()) unitTrace(unitIndex_, "poll changed words, mask " + std::to_string(mask) + ":" + trace);
        takenSinceReport_ = 0;
        changeMask_ = mask;
        unitChanged_ = true;
    }

    // After a changed-words read that failed, the changes it carried are
    // found by comparing the whole image with what we last knew.
    if (changesUnread_) {
        std::array<std::uint32_t, kImageWords> words{};
        if (link::Status s = readAllWordsLocked(words); !link::ok(s)) return s;
        {
            std::lock_guard g(imageMutex_);
            // A word a write of unknown outcome changed and that reads as
            // before: with the change report lost, a write that never
            // arrived cannot be told from the unit setting it back. The
            // unit's word is kept (unless an edit came after that write):
            // nothing is written over a change made on the unit.
            if (unconfirmed_)
                for (std::size_t w = 0; w < kImageWords; ++w)
                    if ((*unconfirmed_)[w] != sent_[w] && words[w] == sent_[w] &&
                        current_[w] == (*unconfirmed_)[w])
                        current_[w] = words[w];
            takeUnitWordsLocked(words, &currentAtLostRead_, "poll read after a lost changed-words read");
            takenSinceReport_ = 0;
        }
        changesUnread_ = false;
        unitChanged_ = true;
    }

    // The unit's changes are in: a push held back for them may write. What
    // a write of unknown outcome left as before never arrived.
    if (awaitingPoll_.exchange(false)) unconfirmed_.reset();

    const ParameterImage image = current();
    const std::uint32_t now = platform::low32(context_.clock.nowMicros());
    for (int c = 0; c < kChannels; ++c) {
        pollChannel(c, poll, image, now);
        if (unitChanged_) refreshChangedChannel(c, image);
    }
    if (unitChanged_) {
        // What the unit changed reaches the plug-ins; the bridge passes on
        // only what differs from what it last sent.
        for (int c = 0; c < kChannels; ++c)
            postChannelState(context_.messages, globalChannel(c), false);
        views_->redrawPanel();
        panelShown_ = image;
        unitChanged_ = false;
    }
    return link::Status::Ok;
}

void UnitController::pollChannel(int c, const link::PollResult& poll, const ParameterImage& image,
                                 std::uint32_t now) {
    const auto i = static_cast<std::size_t>(c);
    ChannelIndicators& ind = indicators_[i];

    // Meter: a falling level decays at a fixed rate (it may undershoot the
    // new level); a rising one jumps.
    const double level = poll.level[i];
    if (ind.meter > level) {
        const std::uint32_t ms = (now - ind.lastMeterUpdate) / 1000u;
        ind.meter = std::max(0.0, ind.meter - kMeterDecayPerMs * static_cast<double>(ms));
    } else {
        ind.meter = level;
    }
    views_->showMeter(c, ind.meter);
    postEvent(event::kMeter, c);
    ind.lastMeterUpdate = now;

    // Clip: red while reported and for a second after; then amber until
    // clicked. Every change to red (from dark or from amber) is a new clip
    // the plug-in hears of.
    if (poll.clip[i]) {
        if (ind.clip != ClipState::Red) {
            ind.clip = ClipState::Red;
            views_->showClip(c, ind.clip);
            postEvent(event::kClip, c);
        }
        ind.lastClipReport = now;
    } else if (ind.clip == ClipState::Red && now - ind.lastClipReport > kClipHoldDelay) {
        ind.clip = ClipState::Held;
        views_->showClip(c, ind.clip);
    }

    // Session-saver indicator.
    auto setSaver = [&](bool lit) {
        if (ind.sessionSaverLit == lit) return;
        ind.sessionSaverLit = lit;
        views_->showSessionSaverIndicator(c, lit);
        postEvent(event::kSessionSaverIndicator, c);
    };
    if (image.sessionSaverByte(c) == 0 && ind.sessionSaverLit) setSaver(false);
    if (poll.sessionSaver[i])
        setSaver(true);
    else if (!channel_word::flag(image.channelWord(c), bit::kSessionSaver))
        setSaver(false);

    views_->showModelLabel(
        c, channel_word::input(image.channelWord(c)) == Input::Line ? "FLAT" : image.modelLabel(c));
}

// After a changed-words read: redraw what changed and tell the channel's
// link bus.
void UnitController::refreshChangedChannel(int c, const ParameterImage& image) {
    const std::size_t channelWord = word::channel(c);
    const std::size_t modelSlot = word::modelName(c);
    const std::size_t nameSlot = word::channelName(c);
    if (wordsDiffer(image, stripShown_, channelWord, 1) ||
        wordsDiffer(image, stripShown_, modelSlot, 4)) {
        views_->redrawStrip(c);
        copyWords(image, stripShown_, channelWord, 1);
        copyWords(image, stripShown_, modelSlot, 4);
        const int global = globalChannel(c);
        const int bus = context_.busOf ? context_.busOf(global) : 0;
        if (bus >= 1 && bus <= 8)
            context_.messages.post(msg::kAbsoluteLinkChange, global, bus);
        else if (bus >= 9 && bus <= 16)
            context_.messages.post(msg::kRelativeLinkChange, global, bus);
    }
    if (wordsDiffer(image, stripShown_, nameSlot, 3)) {
        views_->relabelChannel(c, image.channelName(c));
        copyWords(image, stripShown_, nameSlot, 3);
    }
}

void UnitController::postEvent(std::int64_t code, int channel) {
    context_.messages.post(msg::kChannelChanged, code, globalChannel(channel));
}

}  // namespace quadrel::units
