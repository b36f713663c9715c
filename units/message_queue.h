// The user-interface thread's message queue and timers. Any thread may post;
// only the UI thread takes. The real program lets Qt deliver what is posted
// (it installs a wake-up callback); tests pump the queue and fire timers by
// hand.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace quadrel::units {

struct Message {
    std::uint32_t id = 0;
    std::int64_t first = 0;
    std::int64_t second = 0;
    bool operator==(const Message&) const = default;
};

class MessageQueue {
public:
    // Any thread. Calls the wake-up callback (if any) after queueing.
    void post(std::uint32_t id, std::int64_t first, std::int64_t second);
    // UI thread: the oldest message, if any.
    std::optional<Message> take();
    std::size_t size() const;
    // Called on the posting thread after each post; the real program uses it
    // to wake its event loop.
    void setWakeup(std::function<void()> wakeup);

private:
    mutable std::mutex mutex_;
    std::deque<Message> messages_;
    std::function<void()> wakeup_;
};

// Periodic timers of the UI thread, by id. UI thread only.
class UiTimers {
public:
    virtual ~UiTimers() = default;
    // Starts (or restarts) timer `id` with the given period.
    virtual void start(int id, int periodMs) = 0;
    virtual void stop(int id) = 0;
    virtual bool running(int id) const = 0;
};

// Timers that tick only when a test says so.
class ManualTimers final : public UiTimers {
public:
    void start(int id, int periodMs) override { periods_[id] = periodMs; }
    void stop(int id) override { periods_.erase(id); }
    bool running(int id) const override { return periods_.count(id) != 0; }

private:
    std::map<int, int> periods_;
};

}  // namespace quadrel::units
