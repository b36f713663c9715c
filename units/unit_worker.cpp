#include "units/unit_worker.h"

#include <algorithm>
#include <utility>

namespace quadrel::units {

using Clock = std::chrono::steady_clock;

UnitWorker::UnitWorker(Jobs jobs, bool threaded) : jobs_(std::move(jobs)), threaded_(threaded) {
    if (threaded_) thread_ = std::thread([this] { loop(); });
}

UnitWorker::~UnitWorker() { stop(); }

void UnitWorker::stop() {
    {
        std::lock_guard g(mutex_);
        stop_.store(true);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Whoever still waits for a request that never ran is let go.
    std::lock_guard g(mutex_);
    for (auto& r : requests_) r.second.set_value();
    requests_.clear();
}

std::future<void> UnitWorker::request(std::function<void()> task) {
    std::promise<void> done;
    std::future<void> future = done.get_future();
    if (!threaded_) {
        task();
        done.set_value();
        return future;
    }
    {
        std::lock_guard g(mutex_);
        if (stop_.load()) {
            done.set_value();
            return future;
        }
        requests_.emplace_back(std::move(task), std::move(done));
    }
    wake_.notify_all();
    return future;
}

void UnitWorker::setPolling(bool on) {
    {
        std::lock_guard g(mutex_);
        polling_.store(on);
    }
    wake_.notify_all();
}

// The flag an edit sets is set before this lock is taken, so the thread
// either sees it when it looks or is already waiting when told.
void UnitWorker::wake() {
    lastWake_.store(Clock::now().time_since_epoch().count());
    { std::lock_guard g(mutex_); }
    wake_.notify_all();
}

bool UnitWorker::pause(std::uint64_t micros) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::microseconds(micros), [this] { return stop_.load(); });
}

void UnitWorker::loop() {
    std::unique_lock lock(mutex_);
    Clock::time_point nextPoll = Clock::now();
    Clock::time_point nextPush = Clock::now();
    // Whether the last round was a poll and nothing came after it, not even
    // a wait, and when that poll began: a push goes out right behind a poll
    // that began after the edits it sends were made.
    bool justPolled = false;
    std::int64_t pollBegan = 0;
    while (!stop_.load()) {
        if (!requests_.empty()) {
            auto [task, done] = std::move(requests_.front());
            requests_.pop_front();
            lock.unlock();
            rounds_.fetch_add(1);
            task();
            done.set_value();
            lock.lock();
            justPolled = false;
            continue;
        }
        Clock::time_point now = Clock::now();
        // A push writes whole words; a setting changed on the unit's front
        // panel since the last poll would be written over by our copy of
        // its word. So while polling, the unit's change report is read just
        // before each push (the poll merges the change with our edits
        // setting by setting) and counts as the period's poll. Only a
        // change made in the moment between that poll and the write can
        // still be missed: no request of the protocol closes that gap.
        const bool pushDue = jobs_.wantsPush() && now >= nextPush;
        // A poll that was under way when the edit came may have read the
        // unit before a change made since (a slow answer, a busy machine).
        const bool polledSinceEdit = justPolled && pollBegan >= lastWake_.load();
        if (polling_.load() && (now >= nextPoll || (pushDue && !polledSinceEdit))) {
            pollBegan = Clock::now().time_since_epoch().count();
            lock.unlock();
            rounds_.fetch_add(1);
            jobs_.poll();
            lock.lock();
            // Keeps the period. A poll that started a period late or more
            // (polling was off, a request or a lost reply's time-out ran
            // before it) sets the period anew from its start: the next one
            // follows at once only when this one overran, never in a burst.
            if (now >= nextPoll) {
                nextPoll += kWorkerPollPeriod;
                if (nextPoll < now) nextPoll = now + kWorkerPollPeriod;
            } else {
                nextPoll = now + kWorkerPollPeriod;
            }
            justPolled = true;
            continue;
        }
        if (pushDue) {
            lock.unlock();
            rounds_.fetch_add(1);
            jobs_.push();
            lock.lock();
            justPolled = false;
            // A push that left edits unsent is repeated 10 ms later; a new
            // edit after a clean push goes out at once.
            nextPush = jobs_.stillDirty() ? Clock::now() + kWorkerPushRetry : Clock::now();
            continue;
        }
        // Asleep until the next turn is due, a request comes, or polling or
        // the edits waiting change.
        justPolled = false;
        const bool pollingNow = polling_.load();
        const bool pushNow = jobs_.wantsPush();
        Clock::time_point until = Clock::time_point::max();
        if (pollingNow) until = nextPoll;
        if (pushNow) until = std::min(until, nextPush);
        auto changed = [&] {
            return stop_.load() || !requests_.empty() || polling_.load() != pollingNow ||
                   jobs_.wantsPush() != pushNow;
        };
        if (until == Clock::time_point::max())
            wake_.wait(lock, changed);
        else
            wake_.wait_until(lock, until, changed);
    }
}

}  // namespace quadrel::units
