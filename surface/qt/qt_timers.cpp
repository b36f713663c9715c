/*
 * Runs UI-thread timers as one Qt precise timer per id, created on first start and reused after
 * that, whose timeouts reach the tick only while UiBusy is off. The pump turns the queue's
 * wake-ups into one queued call at a time on the UI thread, and while UiBusy is on it retries on a
 * 20 ms single shot.
 */
#include "surface/qt/qt_timers.h"

#include "surface/qt/ui_busy.h"

namespace quadrel::qt {

void QtTimers::start(int id, int periodMs) {
    std::unique_ptr<QTimer>& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
            if (!UiBusy::on() && tick_) tick_(id);
        });
    }
    timer->start(periodMs);
}

void QtTimers::stop(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}

bool QtTimers::running(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

MessagePump::MessagePump(units::MessageQueue& queue, std::function<void()> handle)
    : queue_(queue), handle_(std::move(handle)) {
    queue_.setWakeup([this] { schedule(); });
}

MessagePump::~MessagePump() { queue_.setWakeup(nullptr); }

void MessagePump::schedule() {
    // The old value of the flag decides: only the first caller since the last pump posts a queued
    // call.
    if (scheduled_.exchange(true)) return;
    QMetaObject::invokeMethod(this, &MessagePump::pump, Qt::QueuedConnection);
}

void MessagePump::pump() {
    scheduled_.store(false);
    if (UiBusy::on()) {
        // Whatever came in while the UI thread waits is handled afterwards.
        if (!scheduled_.exchange(true))
            QTimer::singleShot(20, this, [this] {
                scheduled_.store(false);
                pump();
            });
        return;
    }
    if (handle_) handle_();
}

}  // namespace quadrel::qt
