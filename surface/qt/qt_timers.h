// The UI thread's timers (the poll timer 116) as Qt timers, and the message
// pump that hands the main window's queue to the application on the UI
// thread, whichever thread posted. Both hold back while the UI thread is
// busy (UiBusy): a tick is skipped, the pump tries again shortly.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "units/message_queue.h"

namespace quadrel::qt {

class QtTimers final : public units::UiTimers {
public:
    // `tick` runs on the UI thread with the timer's id.
    explicit QtTimers(std::function<void(int id)> tick) : tick_(std::move(tick)) {}
    void setTick(std::function<void(int id)> tick) { tick_ = std::move(tick); }

    void start(int id, int periodMs) override;
    void stop(int id) override;
    bool running(int id) const override;

private:
    std::function<void(int id)> tick_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};

class MessagePump final : public QObject {
    Q_OBJECT
public:
    // Installs itself as `queue`'s wake-up; `handle` takes and handles
    // everything queued. Both outlive the pump, which must be created on the
    // UI thread.
    MessagePump(units::MessageQueue& queue, std::function<void()> handle);
    ~MessagePump() override;

    // Any thread: have the queue handled on the UI thread soon.
    void schedule();

private:
    void pump();

    units::MessageQueue& queue_;
    std::function<void()> handle_;
    std::atomic<bool> scheduled_{false};
};

}  // namespace quadrel::qt
