// The platform's IPv4 datagram facility, as narrow as the unit transport needs:
// create, broadcast option, ephemeral bind, send-to, readable-wait with a
// microsecond time-out, receive-from. The transport above takes a `Network`
// so tests can replace the real sockets with a scripted fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/ipv4.h"

namespace quadrel::platform {

// Platform socket failures, already reduced to the kinds the transport reports.
enum class SocketError {
    None,
    AccessDenied,
    BadAddress,
    AddressNotAvailable,
    ConnectionRefused,
    HostUnreachable,
    HostNotFound,
    TryAgain,
    Other,
};

struct SocketAddress {
    Ipv4Address address;
    std::uint16_t port = 0;  // host byte order
};

struct SendResult {
    long sent = -1;  // bytes handed to the network, -1 on failure
    SocketError error = SocketError::None;
};

enum class WaitResult { Readable, TimedOut, Failed };

struct ReceiveResult {
    long length = -1;  // datagram length, -1 when nothing was read
    SocketError error = SocketError::None;
    SocketAddress sender;
    // Nothing was queued. Not a failure: a readable-wait can report a datagram
    // that is gone by the time it is read (Linux may drop one with a bad UDP
    // checksum only then), and the read itself never waits.
    bool nothingQueued = false;
};

// One datagram socket. Used by one thread at a time.
class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;
    virtual SocketError enableBroadcast() = 0;
    virtual SocketError bindAnyEphemeral() = 0;
    virtual bool localAddress(SocketAddress& out) = 0;
    virtual SendResult sendTo(std::span<const std::uint8_t> bytes, SocketAddress to) = 0;
    virtual WaitResult waitReadable(std::uint32_t timeoutMicros) = 0;
    // Reads one queued datagram, or returns at once with `nothingQueued`:
    // only `waitReadable` waits, so a vanished datagram cannot hold the
    // caller until some other datagram happens to arrive.
    virtual ReceiveResult receive(std::span<std::uint8_t> buffer) = 0;
};

// Creates sockets. Thread-safe.
class Network {
public:
    virtual ~Network() = default;
    // Returns nullptr when the platform refuses to create a socket.
    virtual std::unique_ptr<DatagramSocket> openDatagramSocket() = 0;
};

}  // namespace quadrel::platform
