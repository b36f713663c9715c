/*
 * Hands a question from the job thread to the UI thread through one shared State. ask() stores the
 * box and waits on the condition variable. answerPending() shows the box through the shell and
 * stores the answer. abandon() settles the current question and every later one at once.
 */
#include "maintenance/job_questions.h"

namespace quadrel::maintenance {

// Gives Yes so that a job thread still waiting is released when the box goes away.
JobQuestionBox::~JobQuestionBox() { abandon(units::Answer::Yes); }

units::Answer JobQuestionBox::ask(const units::MessageBox& box) {
    State& st = *state_;
    std::unique_lock lock(st.mutex);
    // After an abandon, a question returns the abandoned answer at once and is never posted.
    if (st.abandoned) return *st.abandoned;
    st.question = box;
    st.answer.reset();
    st.changed.wait(lock, [&] { return st.answer.has_value() || st.abandoned.has_value(); });
    st.question.reset();
    // An answer that arrived is preferred over an abandon that came after it.
    const units::Answer a = st.answer ? *st.answer : *st.abandoned;
    st.answer.reset();
    return a;
}

bool JobQuestionBox::answerPending(units::Shell& shell) {
    // Held here, not through `this`: the shell may destroy the box meanwhile.
    const std::shared_ptr<State> st = state_;
    units::MessageBox box;
    {
        std::lock_guard g(st->mutex);
        if (!st->question || st->answer || st->abandoned || st->showing) return false;
        box = *st->question;
        // The showing flag makes nested event-loop calls return false instead of showing the same
        // question twice.
        st->showing = true;
    }
    // Shown without the lock: the shell may run the event loop meanwhile.
    const units::Answer a = shell.ask(box);
    {
        std::lock_guard g(st->mutex);
        st->showing = false;
        // If the question was abandoned while it was shown, the user's answer is dropped.
        if (!st->question || st->abandoned) return false;
        st->answer = a;
    }
    st->changed.notify_all();
    return true;
}

bool JobQuestionBox::pending() const {
    std::lock_guard g(state_->mutex);
    return state_->question.has_value() && !state_->answer && !state_->abandoned;
}

bool JobQuestionBox::showing() const {
    std::lock_guard g(state_->mutex);
    return state_->showing;
}

void JobQuestionBox::abandon(units::Answer answer) {
    {
        std::lock_guard g(state_->mutex);
        if (!state_->abandoned) state_->abandoned = answer;
    }
    state_->changed.notify_all();
}

}  // namespace quadrel::maintenance
