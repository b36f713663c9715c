// UnitLink: the transaction context of one conversation with a unit. A
// transaction sends one request frame and waits for exactly one reply frame;
// the link's time-out adapts to the unit (5 % shorter per fast reply, double
// per loss, kept between 50 ms and 4 s). There are no sequence numbers: a
// reply belongs to the request it follows, and late strays are removed by the
// transport's late-reply window.
//
// A link is used by one thread at a time and carries one request at a time;
// its owner serialises access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "protocol/protocol.h"
#include "protocol/status.h"
#include "link/udp_transport.h"

namespace quadrel::link {

inline constexpr std::uint32_t kInitialLinkTimeout = 1'000'000;
inline constexpr std::uint32_t kMinLinkTimeout = 50'000;
inline constexpr std::uint32_t kMaxLinkTimeout = 4'000'000;

// The link time-out after a receive that ended with `receiveStatus`, `elapsed`
// µs after the send.
std::uint32_t adaptLinkTimeout(std::uint32_t linkTimeout, Status receiveStatus,
                               std::uint32_t elapsed);

struct Reply {
    std::array<std::uint8_t, kMaxFrame> bytes{};
    std::size_t length = 0;
    std::span<const std::uint8_t> view() const { return std::span(bytes).first(length); }
};

class UnitLink {
public:
    UnitLink() = default;
    ~UnitLink() { close(); }
    UnitLink(const UnitLink&) = delete;
    UnitLink& operator=(const UnitLink&) = delete;

    // Allocates the endpoint (receive time-out 4 s) and opens it to `address`.
    // Some callers ignore a failure and learn of it from the first transaction.
    Status open(UdpTransport& transport, Ipv4Address address);
    // Closes the socket and frees the endpoint; safe to call twice.
    void close();

    // One transaction: frame, send, receive one reply, adapt, check.
    // `expectedOverride` replaces the opcode's table length when not 0.
    // The reply bytes are filled whenever a datagram arrived.
    Status transact(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                    std::uint32_t commandExtra, int expectedOverride, Reply& reply);
    // The same, with the command extra of the opcode's table row.
    Status transact(Opcode op, std::span<const std::uint8_t> payload, int expectedOverride,
                    Reply& reply) {
        return transact(byte(op), payload, extraMicros(op), expectedOverride, reply);
    }

    // The two halves of a transaction, for commands that collect several
    // replies to one request (discovery).
    Status sendRequest(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                       std::uint32_t commandExtra);
    Status receiveReply(std::uint8_t opcode, int expectedOverride, Reply& reply,
                        platform::SocketAddress* sender = nullptr);

    bool hasEndpoint() const { return endpoint_ != nullptr; }
    Ipv4Address address() const { return address_; }
    std::uint32_t linkTimeout() const { return linkTimeout_; }
    void setLinkTimeout(std::uint32_t micros) { linkTimeout_ = micros; }
    std::uint8_t lastUnitStatus() const { return lastUnitStatus_; }
    std::uint32_t commandExtra() const { return commandExtra_; }
    std::uint32_t sendTime() const { return sendTime_; }
    const UdpEndpoint* endpoint() const { return endpoint_.get(); }
    UdpTransport* transport() const { return transport_; }

private:
    UdpTransport* transport_ = nullptr;
    std::unique_ptr<UdpEndpoint> endpoint_;
    Ipv4Address address_;
    std::uint32_t sendTime_ = 0;
    std::uint32_t commandExtra_ = 0;
    std::uint32_t linkTimeout_ = kInitialLinkTimeout;
    std::uint8_t lastUnitStatus_ = 0;
};

}  // namespace quadrel::link
