// The one job thread of a long flash job (restore all, load single, the
// firmware update) and the stop and cancel requests it reads.
//
// The UI thread starts the thread, sets the requests and joins; the job
// thread reads the requests where a job may end (before a unit, at a link's
// opening, before an emulation transfer's first change of the flash). A cancel request is
// confirmed with the user first ("Are you sure you want stop?"); a stop
// request (the dialog is going away) ends the job without asking.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "units/shell.h"

namespace quadrel::maintenance {

struct JobRequests {
    std::atomic<bool> stop{false};    // the dialog is going away
    std::atomic<bool> cancel{false};  // the user pressed Cancel
};

// Asks the user a question and returns the answer, on the thread it is
// called on (a Shell on the UI thread, a JobQuestions on the job thread).
using AskUser = std::function<units::Answer(const units::MessageBox&)>;

// Whether the job must end here: the stop request is set, or the cancel
// request is set and the user answers Yes to "Are you sure you want stop?"
// under `caption`. A No leaves the cancel request set.
[[nodiscard]] bool shouldStop(const JobRequests& requests, const AskUser& ask,
                              const char* caption);

class JobThread {
public:
    JobThread() = default;
    ~JobThread() { join(); }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // UI thread: runs `body` on a new thread. False when no thread could be
    // started (the caller shows "Problem running update thread...").
    [[nodiscard]] bool start(std::function<void()> body);
    // Any thread: started and not yet at the end of its body.
    bool running() const { return running_.load(); }
    // UI thread: waits for the body to end. Safe to call twice.
    void join();

    // Tests: the next start fails as if the system had no thread to give.
    static void failNextStartForTest();

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace quadrel::maintenance
