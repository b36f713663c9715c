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
#include <memory>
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

    JobQuestionBox() = default;
    // Abandons (Yes) whatever is still asked. A box being shown keeps what
    // it needs alive: when the shell's event loop destroyed this box while
    // the question was up, answerPending returns without touching it.
    ~JobQuestionBox() override;
    JobQuestionBox(const JobQuestionBox&) = delete;
    JobQuestionBox& operator=(const JobQuestionBox&) = delete;

    // UI thread: shows the waiting question, if any, through `shell` and
    // hands the answer back. True when a question was answered. A call made
    // while the box is still up (from an event loop the shell runs) does
    // nothing. The box may be destroyed while `shell` shows the question.
    bool answerPending(units::Shell& shell);
    // Any thread: whether a question waits.
    bool pending() const;
    // Any thread: whether answerPending is showing a question right now
    // (on the UI thread: in a frame further out).
    bool showing() const;
    // Any thread: the waiting question and every later one get `answer`
    // without being shown (the dialog is going away). Cannot be undone.
    void abandon(units::Answer answer);

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::optional<units::MessageBox> question;
        std::optional<units::Answer> answer;
        std::optional<units::Answer> abandoned;
        bool showing = false;
    };
    // Shared with a shell.ask in progress, which may outlive the box.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quadrel::maintenance
