/*
 * Runs a flash job's body on one thread, and decides at each stopping point whether the job must
 * end, asking the user first for a cancel.
 */
#include "maintenance/job_thread.h"

#include <system_error>

#include "maintenance/job_texts.h"

namespace quadrel::maintenance {

namespace {
// A test hook shared by every JobThread; the exchange in start clears it, so only one start fails.
std::atomic<bool> failNextStart{false};
}

bool shouldStop(const JobRequests& requests, const AskUser& ask, const char* caption) {
    // A stop ends the job without asking; a No to the cancel question leaves the cancel flag set,
    // so the next check asks again.
    if (requests.stop.load()) return true;
    if (!requests.cancel.load()) return false;
    units::MessageBox box;
    box.text = texts::kStopQuestion;
    box.caption = caption;
    box.icon = units::Icon::Question;
    box.buttons = units::Buttons::YesNo;
    box.owner = units::Owner::None;
    return ask(box) == units::Answer::Yes;
}

bool JobThread::start(std::function<void()> body) {
    // Joins any earlier thread first, because assigning to a joinable std::thread would call
    // std::terminate.
    join();
    if (failNextStart.exchange(false)) return false;
    running_.store(true);
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            body();
            // running_ clears as the body returns; join clears it as well.
            running_.store(false);
        });
    } catch (const std::system_error&) {
        running_.store(false);
        return false;
    }
    return true;
}

void JobThread::join() {
    if (thread_.joinable()) thread_.join();
    running_.store(false);
}

void JobThread::failNextStartForTest() { failNextStart.store(true); }

}  // namespace quadrel::maintenance
