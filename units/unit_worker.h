// UnitWorker: the one thread that makes all of a unit's requests. It polls
// every 100 ms while polling is on, pushes the application's edits (at once
// when one is made, then every 10 ms while some are left to send), and runs
// the one-off requests the UI thread hands it (connect, set-up reads,
// rename, identify, suspend for a flash job) in the order they were asked,
// between two polls or pushes, never inside one. So the unit hears exactly
// the conversations it heard when one thread did all of it, and a unit
// that does not answer makes only its own worker wait.
//
// Without a thread (tools and tests that drive a unit by hand) nothing runs
// on its own: requests run at once on the caller's thread, and the caller
// polls and pushes itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace quadrel::units {

inline constexpr std::chrono::milliseconds kWorkerPollPeriod{100};
inline constexpr std::chrono::milliseconds kWorkerPushRetry{10};

class UnitWorker {
public:
    struct Jobs {
        std::function<void()> poll;       // one poll turn
        std::function<void()> push;       // one push round
        std::function<bool()> wantsPush;  // edits wait and may be sent now
        std::function<bool()> stillDirty; // after a push: repeat it 10 ms later
    };

    // `threaded` false: no thread; see above.
    UnitWorker(Jobs jobs, bool threaded);
    // Stops the thread after the request or turn in hand.
    ~UnitWorker();
    UnitWorker(const UnitWorker&) = delete;
    UnitWorker& operator=(const UnitWorker&) = delete;

    // Any thread. Runs `task` on the worker after what was asked before it;
    // the future is ready when it has run (at once without a thread). A
    // request still waiting when the worker stops is dropped, its future
    // ready all the same.
    std::future<void> request(std::function<void()> task);
    // UI thread: the 100 ms poll on or off (the poll timer's state).
    void setPolling(bool on);
    bool polling() const { return polling_.load(); }
    // Any thread: an edit was made; a push may be due.
    void wake();
    // Ends the thread (after the request or turn in hand) and joins it.
    void stop();

    bool threaded() const { return threaded_; }
    // Worker thread: waits `micros` of real time, or less when the worker is
    // stopping; false then.
    bool pause(std::uint64_t micros);
    // Rounds of work the thread made (polls, pushes, requests); diagnostics.
    std::uint64_t rounds() const { return rounds_.load(); }

private:
    void loop();

    Jobs jobs_;
    const bool threaded_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::function<void()>, std::promise<void>>> requests_;
    std::atomic<bool> polling_{false};
    // When the last edit woke the worker (steady clock ticks).
    std::atomic<std::int64_t> lastWake_{0};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> rounds_{0};
    std::thread thread_;
};

}  // namespace quadrel::units
