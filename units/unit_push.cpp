// The sync thread and the push: the application's edits to the unit.
#include <algorithm>
#include <chrono>

#include "units/unit_controller.h"

namespace quadrel::units {

namespace {

// Words 1 to 41 are what a settings file keeps of a unit.
constexpr std::size_t kEditedFirst = 1, kEditedLast = 41;

}  // namespace

void UnitController::startSyncThread() {
    syncThread_ = std::thread([this] { syncLoop(); });
}

void UnitController::stopSyncThread() {
    if (!syncThread_.joinable()) return;
    {
        std::lock_guard g(syncMutex_);
        stop_.store(true);
    }
    syncWake_.notify_all();
    for (int i = 0; i < kStopWaitRounds && !stopped_.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSyncPeriodMs));
    // A push still in flight ends within its time-outs.
    syncThread_.join();
}

// Every 10 ms while the dirty flag is set (a push to make, or to repeat
// after a failure or a busy unit lock); otherwise asleep until an edit or
// the stop wakes it: an idle unit costs no wake-ups.
void UnitController::syncLoop() {
    std::unique_lock wait(syncMutex_);
    while (!stop_.load()) {
        wait.unlock();
        syncRounds_.fetch_add(1);
        syncRound();
        wait.lock();
        if (dirty_.load())
            syncWake_.wait_for(wait, std::chrono::milliseconds(kSyncPeriodMs),
                               [this] { return stop_.load(); });
        else
            syncWake_.wait(wait, [this] { return stop_.load() || dirty_.load(); });
    }
    stopped_.store(true);
}

// The flag is set before the lock is taken, so the thread either sees it
// when it looks or is already waiting when told.
void UnitController::wakeSync() {
    { std::lock_guard g(syncMutex_); }
    syncWake_.notify_one();
}

void UnitController::syncRound() {
    if (!dirty_.load() || error_.load()) return;
    UnitLockGuard lock(UnitLock::process(), UnitLockGuard::tryOnly);
    if (!lock.owns()) return;  // another unit's poll or push: next round
    if (!link::ok(pushChanges())) return;  // stays dirty: repeated next round
    std::lock_guard g(imageMutex_);
    // An edit made after the push took its snapshot keeps the flag set.
    if (generation_ == pushedGeneration_) dirty_.store(false);
}

link::Status UnitController::pushChanges() {
    // Edits made while the unit is not connected are not sent: the full read
    // at the next connection replaces them.
    const bool connected = status() == unit_status::kAvailable;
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
    if (!connected) return link::Status::Ok;
    if (!link_) return link::Status::Ok;
    // Never the default image over the unit's settings: the poll reads them first.
    if (!imageRead_.load()) return kImageNotRead;

    // At most once a second, learn what the unit really holds; and always
    // after a write whose outcome is unknown, before anything is written again.
    const std::uint32_t now = platform::low32(context_.clock.nowMicros());
    if (unconfirmed_ || now - lastFullRead_.load() > kFullReadInterval) {
        lastFullRead_.store(now);
        std::array<std::uint32_t, kImageWords> words{};
        const link::Status s = readAllWordsLocked(words);
        if (link::ok(s)) {
            std::lock_guard g(imageMutex_);
            if (takeUnitWordsLocked(words, false)) adoptedFromUnit_.store(true);
        } else if (unconfirmed_) {
            return s;  // stays dirty: read again next round
        }
    }

    ParameterImage snapshot;
    ParameterImage sentNow;
    {
        std::lock_guard g(imageMutex_);
        snapshot = current_;
        sentNow = sent_;
        pushedGeneration_ = generation_;
    }
    std::size_t first = kImageWords, last = 0;
    for (std::size_t w = 0; w < kImageWords; ++w) {
        if (snapshot[w] == sentNow[w]) continue;
        first = std::min(first, w);
        last = w;
    }
    if (first == kImageWords) return link::Status::Ok;

    const std::size_t count = last - first + 1;
    if (link::Status s = link::writeParameters(
            *link_, count, std::span(snapshot.words).subspan(first, count), first);
        !link::ok(s)) {
        unconfirmed_ = snapshot;
        return s;
    }
    std::lock_guard g(imageMutex_);
    sent_ = snapshot;
    return link::Status::Ok;
}

bool UnitController::takeUnitWordsLocked(const std::array<std::uint32_t, kImageWords>& words,
                                         bool unitWins) {
    bool taken = false;
    for (std::size_t w = 0; w < kImageWords; ++w) {
        // What the unit holds when nothing but our own writes touched it.
        // (A change on the unit back to exactly what we last knew cannot be
        // told from a write that never arrived; it is taken as the latter.)
        const std::uint32_t ours = unconfirmed_ ? (*unconfirmed_)[w] : sent_[w];
        if (words[w] == sent_[w] || words[w] == ours) continue;
        // Only the words with an edit of ours waiting are the application's
        // to write; the others take the unit's change.
        if (unitWins || current_[w] == ours) {
            current_[w] = words[w];
            taken = true;
        }
    }
    sent_.words = words;
    unconfirmed_.reset();
    if (taken) ++generation_;
    return taken;
}

}  // namespace quadrel::units
