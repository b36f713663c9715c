#include "maintenance/job_questions.h"

namespace quadrel::maintenance {

units::Answer JobQuestionBox::ask(const units::MessageBox& box) {
    std::unique_lock lock(mutex_);
    if (abandoned_) return *abandoned_;
    question_ = box;
    answer_.reset();
    changed_.wait(lock, [&] { return answer_.has_value() || abandoned_.has_value(); });
    question_.reset();
    const units::Answer a = answer_ ? *answer_ : *abandoned_;
    answer_.reset();
    return a;
}

bool JobQuestionBox::answerPending(units::Shell& shell) {
    units::MessageBox box;
    {
        std::lock_guard g(mutex_);
        if (!question_ || answer_ || abandoned_ || showing_) return false;
        box = *question_;
        showing_ = true;
    }
    // Shown without the lock: the shell may run the event loop meanwhile.
    const units::Answer a = shell.ask(box);
    {
        std::lock_guard g(mutex_);
        showing_ = false;
        if (!question_ || abandoned_) return false;
        answer_ = a;
    }
    changed_.notify_all();
    return true;
}

bool JobQuestionBox::pending() const {
    std::lock_guard g(mutex_);
    return question_.has_value() && !answer_ && !abandoned_;
}

void JobQuestionBox::abandon(units::Answer answer) {
    {
        std::lock_guard g(mutex_);
        if (!abandoned_) abandoned_ = answer;
    }
    changed_.notify_all();
}

}  // namespace quadrel::maintenance
