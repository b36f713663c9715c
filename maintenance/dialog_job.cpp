#include "maintenance/dialog_job.h"

#include <chrono>
#include <thread>

namespace quadrel::maintenance {

void DialogJob::stop() {
    requests_.stop.store(true);
    questions_.abandon(units::Answer::Yes);
    thread_.join();
}

bool DialogJob::poll() {
    const std::shared_ptr<bool> alive = alive_;
    bool shown = questions_.answerPending(shell_);
    if (!*alive) return true;  // destroyed while its question was up
    std::optional<units::MessageBox> result;
    if (!running()) {
        std::lock_guard g(resultMutex_);
        result.swap(result_);
    }
    if (result) {
        shell_.ask(*result);
        shown = true;
    }
    return shown;
}

void DialogJob::waitUntilEnded(const std::function<void()>& pumpEvents) {
    const std::shared_ptr<bool> alive = alive_;
    while (running()) {
        // A question shown further out cannot be answered before this
        // returns, and the thread waits for it: the user is stopping, so Yes.
        if (questions_.showing()) questions_.abandon(units::Answer::Yes);
        if (pumpEvents) {
            pumpEvents();
            if (!*alive) return;
        }
        const bool shown = poll();
        if (!*alive) return;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread_.join();
    poll();
}

bool DialogJob::shouldStop(const char* caption) {
    return maintenance::shouldStop(
        requests_, [this](const units::MessageBox& b) { return questions_.ask(b); }, caption);
}

void DialogJob::finish(units::MessageBox closing) {
    std::lock_guard g(resultMutex_);
    result_ = std::move(closing);
}

}  // namespace quadrel::maintenance
