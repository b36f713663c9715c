// Questions a job thread puts to the user. The Shell belongs to the UI
// thread, so a job thread cannot show a box itself: it hands the box to a
// JobQuestions, which has it answered on the UI thread and blocks the job
// thread until then.
//
// JobQuestionBox is the ready-made hand-over: the job thread's ask() waits;
// the UI thread calls answerPending(shell) from its event loop (the dialog's
// progress timer, or the loop it runs while it waits for the thread after
// Cancel), which shows the box and passes the answer back. A front-end that
// can answer on any thread (a terminal tool) implements JobQuestions itself.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "units/shell.h"

namespace quadrel::maintenance {

class JobQuestions {
public:
    virtual ~JobQuestions() = default;
    // Job thread: shows `box` to the user and returns the answer. Blocks.
    virtual units::Answer ask(const units::MessageBox& box) = 0;
};

class JobQuestionBox final : public JobQuestions {
public:
    // Job thread: waits until the UI thread answered, or until abandon().
    units::Answer ask(const units::MessageBox& box) override;

    // UI thread: shows the waiting question, if any, through `shell` and
    // hands the answer back. True when a question was answered. A call made
    // while the box is still up (from an event loop the shell runs) does
    // nothing.
    bool answerPending(units::Shell& shell);
    // Any thread: whether a question waits.
    bool pending() const;
    // Any thread: the waiting question and every later one get `answer`
    // without being shown (the dialog is going away). Cannot be undone.
    void abandon(units::Answer answer);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<units::MessageBox> question_;
    std::optional<units::Answer> answer_;
    std::optional<units::Answer> abandoned_;
    bool showing_ = false;
};

}  // namespace quadrel::maintenance
