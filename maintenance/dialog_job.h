// What the two dialog jobs (EmulationUpdate, FirmwareUpdate) share: the job
// thread, its stop and cancel requests, the questions it hands to the UI
// thread, and the closing message it leaves for the dialog to show once it
// has ended.
//
// Threads: start, stop, requestCancel, poll and waitUntilEnded run on the UI
// thread; shouldStop and finish on the job thread; running and questions on
// any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "maintenance/job_questions.h"
#include "maintenance/job_thread.h"
#include "units/shell.h"

namespace quadrel::maintenance {

class DialogJob {
public:
    // `shell` shows the questions and the closing message; it outlives this.
    explicit DialogJob(units::Shell& shell) : shell_(shell) {}
    // Stops (see stop()). Safe while poll() shows a question further out
    // on the stack: that poll() notices and returns without touching this.
    ~DialogJob() {
        *alive_ = false;
        stop();
    }
    DialogJob(const DialogJob&) = delete;
    DialogJob& operator=(const DialogJob&) = delete;

    // UI thread: runs `body` on the job thread. False when no thread could be
    // started.
    [[nodiscard]] bool start(std::function<void()> body) { return thread_.start(std::move(body)); }
    // UI thread: the dialog is going away. Sets the stop request, answers a
    // waiting question (and every later one) Yes, and waits for the thread.
    void stop();
    // UI thread: Cancel pressed; the job thread asks "Are you sure you want
    // stop?" at its next check.
    void requestCancel() { requests_.cancel.store(true); }
    // UI thread, from the dialog's timer: shows a question the job thread
    // waits on and, once the thread has ended, the closing message. True when
    // anything was shown.
    bool poll();
    // UI thread: pumps `pumpEvents` (may be empty) and answers questions until
    // the thread has ended, then shows the closing message. Called while a
    // question of this job is up in a frame further out (the user pressed
    // Cancel over it), that question is answered Yes: its own answer could
    // only arrive after this returns. Returns at once when `pumpEvents` or a
    // box destroyed the job.
    void waitUntilEnded(const std::function<void()>& pumpEvents);

    // Any thread.
    bool running() const { return thread_.running(); }
    JobQuestionBox& questions() { return questions_; }

    // Job thread: whether the job must end here (see maintenance::shouldStop).
    [[nodiscard]] bool shouldStop(const char* caption);
    // Job thread: the message poll() shows once the thread has ended.
    void finish(units::MessageBox closing);

private:
    units::Shell& shell_;
    // False once the destructor has begun; read by the UI thread's frames
    // that called out (a box, pumpEvents) while this may have gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    JobRequests requests_;
    JobQuestionBox questions_;
    std::mutex resultMutex_;
    std::optional<units::MessageBox> result_;
    JobThread thread_;  // last: joined before the rest goes
};

}  // namespace quadrel::maintenance
