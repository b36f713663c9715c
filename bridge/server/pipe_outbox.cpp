#include "bridge/server/pipe_outbox.h"

namespace quadrel::bridge {

PipeOutbox::Written PipeOutbox::write(std::span<const std::uint8_t> message, std::uint64_t nowMicros,
                                      const TrySend& send) {
    // What waits goes first, as far as the client has made room for it; a
    // message never overtakes an earlier one.
    flush(nowMicros, send);
    if (gone_ || overflowed_) return Written::Dropped;
    if (queue_.empty()) {
        switch (send(message)) {
        case platform::PipeSend::Sent: return Written::Sent;
        case platform::PipeSend::Gone:
            gone_ = true;
            return Written::Dropped;
        case platform::PipeSend::Full:
            // The socket is full: the client has taken nothing since now.
            lastTakenMicros_ = nowMicros;
            break;
        }
    }
    if (queue_.size() >= kMaxMessages || bytes_ + message.size() > kMaxBytes) {
        overflowed_ = true;
        drop();
        return Written::Dropped;
    }
    queue_.emplace_back(message.begin(), message.end());
    bytes_ += message.size();
    return Written::Queued;
}

void PipeOutbox::flush(std::uint64_t nowMicros, const TrySend& send) {
    while (!queue_.empty() && !gone_ && !overflowed_) {
        switch (send(queue_.front())) {
        case platform::PipeSend::Full: return;
        case platform::PipeSend::Gone:
            gone_ = true;
            drop();
            return;
        case platform::PipeSend::Sent:
            // Room for it means the client has read.
            lastTakenMicros_ = nowMicros;
            bytes_ -= queue_.front().size();
            queue_.pop_front();
            break;
        }
    }
}

bool PipeOutbox::givenUp(std::uint64_t nowMicros) const {
    return overflowed_ || (pending() && nowMicros - lastTakenMicros_ >= kStallMicros);
}

std::uint64_t PipeOutbox::microsLeft(std::uint64_t nowMicros) const {
    if (givenUp(nowMicros)) return 0;
    if (!pending()) return kStallMicros;
    return kStallMicros - (nowMicros - lastTakenMicros_);
}

void PipeOutbox::reset() {
    drop();
    gone_ = false;
    overflowed_ = false;
}

void PipeOutbox::drop() {
    queue_.clear();
    bytes_ = 0;
}

}  // namespace quadrel::bridge
