// The lowest layer of the unit link: one datagram socket per conversation
// (a unit, or the broadcast address for discovery), the send with its
// late-reply window and 11 attempts, the receive with its microsecond
// readable-wait, and the mapping of socket failures onto numbered statuses.
// It knows nothing of frame contents.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "protocol/status.h"
#include "platform/clock.h"
#include "platform/datagram_socket.h"
#include "platform/ipv4.h"

namespace quadrel::link {

using platform::Ipv4Address;

inline constexpr int kSendAttempts = 11;
inline constexpr std::uint32_t kLateReplyWindow = 500'000;  // µs after a receive time-out
inline constexpr std::uint32_t kMinPreSendWait = 1'000;      // µs before every send
inline constexpr std::uint32_t kInitialReceiveTimeout = 4'000'000;

// One open conversation. Owned by its UnitLink; used by one thread at a time.
struct UdpEndpoint {
    std::unique_ptr<platform::DatagramSocket> socket;
    platform::SocketAddress remote;
    platform::SocketAddress local;
    std::uint16_t requestedLocalPort = 0;
    std::uint32_t receiveTimeout = kInitialReceiveTimeout;
    std::uint32_t lastTimeoutTime = 0;  // low 32 bits of the clock at the last receive time-out
    std::array<std::uint8_t, 4> remoteBytes{};
};

Status mapSocketError(platform::SocketError error);

// The "socket library" of the process: started once, then shared by every
// link. Its functions may be called from any thread, each endpoint from one
// thread at a time.
class UdpTransport {
public:
    UdpTransport(platform::Network& network, platform::Clock& clock)
        : network_(network), clock_(clock) {}

    // Starts the library on the first call; later calls return Ok at once.
    Status startNetwork();
    bool started() const { return started_.load(); }

    // Fills `endpoint`: remote = address:6060, broadcast option for
    // 255.255.255.255, ephemeral bind, local address read back.
    Status openEndpoint(Ipv4Address address, UdpEndpoint& endpoint);
    // The late-reply window, then up to 11 immediate attempts.
    Status udpSend(UdpEndpoint& endpoint, std::span<const std::uint8_t> bytes);
    // Waits up to the endpoint's receive time-out for one datagram. On entry
    // `length` is ignored (the buffer's size is the limit); on success it is
    // the datagram's length, on a failed read -1. A datagram that made the
    // socket readable but was gone when read counts as a time-out.
    Status udpReceive(UdpEndpoint& endpoint, std::span<std::uint8_t> buffer, long& length,
                      platform::SocketAddress* sender = nullptr);
    // Gives a late reply to the previous request time to arrive, and discards it.
    void udpDrain(UdpEndpoint& endpoint);
    void closeEndpoint(UdpEndpoint& endpoint);

    platform::Clock& clock() { return clock_; }
    std::uint32_t now32() { return platform::low32(clock_.nowMicros()); }

private:
    // Starts the late-reply window of a receive that got no datagram.
    Status timedOut(UdpEndpoint& endpoint);

    platform::Network& network_;
    platform::Clock& clock_;
    std::atomic<bool> started_{false};
};

}  // namespace quadrel::link
