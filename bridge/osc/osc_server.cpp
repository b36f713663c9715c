/*
 * Runs the remote control's socket on its own thread. start binds the socket and launches run. run
 * waits on the socket, sends whatever send queued, then drains every waiting datagram: it checks
 * the sender, the size and the decoding before queueing a request for take. The inbox and the
 * outbox each have their own mutex and bound, and stop clears both after the thread ends.
 */
#include "bridge/osc/osc_server.h"

#include <array>

namespace quadrel::osc {

namespace {
// The thread also wakes this often when nothing happens, to see whether it
// is to stop even if a wake was lost.
constexpr int kIdleWaitMs = 500;
}  // namespace

OscServer::~OscServer() { stop(); }

bool OscServer::start(platform::SocketAddress listen, AllowedSenders allowed, std::function<void()> notify,
                      std::string& error) {
    // Any running thread is ended first, so a second start never leaves two threads on one server.
    stop();
    socket_ = platform::BoundUdpSocket::open(listen, error);
    if (!socket_) return false;
    allowed_ = std::move(allowed);
    notify_ = std::move(notify);
    stopping_ = false;
    // The thread starts only after every member run reads has been set.
    thread_ = std::thread([this] { run(); });
    return true;
}

void OscServer::stop() {
    if (!socket_) return;
    stopping_ = true;
    // Wakes a blocked wait so the loop sees stopping_ at once rather than after up to kIdleWaitMs.
    socket_->wake();
    if (thread_.joinable()) thread_.join();
    // Reset only after the join, because run uses the socket until it returns.
    socket_.reset();
    std::scoped_lock lock(inboxMutex_, outboxMutex_);
    inbox_.clear();
    outbox_.clear();
}

std::vector<OscRequest> OscServer::take() {
    std::lock_guard lock(inboxMutex_);
    std::vector<OscRequest> out(std::make_move_iterator(inbox_.begin()), std::make_move_iterator(inbox_.end()));
    inbox_.clear();
    return out;
}

void OscServer::send(const platform::SocketAddress& to, std::vector<std::uint8_t> packet) {
    {
        std::lock_guard lock(outboxMutex_);
        if (outbox_.size() >= kMaxWaitingPackets) {
            ++droppedSends_;
            return;
        }
        outbox_.emplace_back(to, std::move(packet));
    }
    if (socket_) socket_->wake();
}

void OscServer::sendQueued() {
    std::deque<std::pair<platform::SocketAddress, std::vector<std::uint8_t>>> batch;
    {
        std::lock_guard lock(outboxMutex_);
        // The swap takes the whole queue under the lock, so the network sends below hold no lock
        // and send is never kept waiting.
        batch.swap(outbox_);
    }
    for (const auto& [to, packet] : batch) {
        if (socket_->sendTo(packet, to))
            ++packetsSent_;
        else
            ++droppedSends_;
    }
}

void OscServer::run() {
    // One byte more than the largest packet, so a longer datagram shows a length above
    // kMaxPacketBytes and is refused below.
    std::vector<std::uint8_t> buffer(kMaxPacketBytes + 1);
    while (!stopping_) {
        const platform::BoundUdpSocket::Wait w = socket_->wait(kIdleWaitMs);
        sendQueued();
        if (w != platform::BoundUdpSocket::Wait::Readable) continue;
        for (;;) {
            const platform::ReceiveResult r = socket_->receive(buffer);
            if (r.nothingQueued || r.length < 0) break;
            if (!allowed_.allows(r.sender.address)) {
                ++refusedSenders_;
                continue;
            }
            if (static_cast<std::size_t>(r.length) > kMaxPacketBytes) {
                ++malformed_;
                continue;
            }
            DecodeResult d = decodePacket(std::span(buffer.data(), static_cast<std::size_t>(r.length)));
            if (!d.ok) {
                ++malformed_;
                continue;
            }
            bool first = false;
            {
                std::lock_guard lock(inboxMutex_);
                // When the inbox is full the request is dropped without being counted.
                if (inbox_.size() >= kMaxWaitingRequests) continue;
                first = inbox_.empty();
                inbox_.push_back(OscRequest{r.sender, std::move(d.messages)});
            }
            // Notifying only on an empty inbox posts once per batch; take empties it, so the next
            // request notifies again.
            if (first && notify_) notify_();
        }
    }
}

}  // namespace quadrel::osc
