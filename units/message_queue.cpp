/*
 * Holds messages in a mutex-guarded FIFO: any thread may post, which appends a message, and take
 * removes the oldest.
 */
#include "units/message_queue.h"

namespace quadrel::units {

void MessageQueue::post(std::uint32_t id, std::int64_t first, std::int64_t second) {
    std::function<void()> wakeup;
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(Message{id, first, second});
        // The callback is copied under the lock and called after the lock is released, so a
        // wake-up that re-enters post or take cannot deadlock on the mutex.
        wakeup = wakeup_;
    }
    if (wakeup) wakeup();
}

std::optional<Message> MessageQueue::take() {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) return std::nullopt;
    Message m = messages_.front();
    messages_.pop_front();
    return m;
}

std::size_t MessageQueue::size() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void MessageQueue::setWakeup(std::function<void()> wakeup) {
    std::lock_guard lock(mutex_);
    wakeup_ = std::move(wakeup);
}

}  // namespace quadrel::units
