// OscServer: the remote control's socket and its thread. The thread waits
// for datagrams, drops those of senders that are not allowed (they get
// nothing) and those that are malformed, and hands the decoded messages to
// the UI thread: it keeps them and calls `notify` (which posts to the main
// window's queue) when the first is waiting. It also sends what the UI
// thread queued: send() only queues and wakes the thread, so the UI thread
// never waits on the network.
//
// Threads: start, stop and take on the UI thread; send from any thread;
// notify runs on the server's thread. Both queues are bounded: what does not
// fit is dropped and counted (a subscriber that cannot keep up loses
// meters, the window goes on).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/osc/osc_allowed.h"
#include "bridge/osc/osc_message.h"
#include "bridge/osc/osc_remote.h"
#include "platform/bound_udp_socket.h"

namespace quadrel::osc {

inline constexpr std::size_t kMaxWaitingRequests = 1024;
inline constexpr std::size_t kMaxWaitingPackets = 4096;

struct OscRequest {
    platform::SocketAddress from;
    std::vector<OscMessage> messages;
};

class OscServer final : public OscOutbox {
public:
    OscServer() = default;
    ~OscServer() override;
    OscServer(const OscServer&) = delete;
    OscServer& operator=(const OscServer&) = delete;

    // Binds `listen` and starts the thread; false with `error` when the
    // socket cannot be bound.
    bool start(platform::SocketAddress listen, AllowedSenders allowed, std::function<void()> notify,
               std::string& error);
    // Ends the thread; what was queued and not sent is dropped.
    void stop();
    bool running() const { return socket_ != nullptr; }
    std::uint16_t port() const { return socket_ ? socket_->port() : 0; }

    // UI thread: the requests received since the last call, in order.
    std::vector<OscRequest> take();
    void send(const platform::SocketAddress& to, std::vector<std::uint8_t> packet) override;

    // Counters, any thread.
    std::uint64_t refusedSenders() const { return refusedSenders_.load(); }
    std::uint64_t malformed() const { return malformed_.load(); }
    std::uint64_t droppedSends() const { return droppedSends_.load(); }
    std::uint64_t packetsSent() const { return packetsSent_.load(); }

private:
    void run();
    void sendQueued();

    std::unique_ptr<platform::BoundUdpSocket> socket_;
    AllowedSenders allowed_;
    std::function<void()> notify_;
    std::atomic<bool> stopping_{false};

    std::mutex inboxMutex_;
    std::deque<OscRequest> inbox_;
    std::mutex outboxMutex_;
    std::deque<std::pair<platform::SocketAddress, std::vector<std::uint8_t>>> outbox_;

    std::atomic<std::uint64_t> refusedSenders_{0};
    std::atomic<std::uint64_t> malformed_{0};
    std::atomic<std::uint64_t> droppedSends_{0};
    std::atomic<std::uint64_t> packetsSent_{0};
    // Last: it runs the members above.
    std::thread thread_;
};

}  // namespace quadrel::osc
