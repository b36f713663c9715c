// A scripted datagram world for link tests without sockets. Every socket the
// code under test opens shares it. A responder turns each sent datagram into
// replies that arrive at chosen times; waits advance the fake clock to the
// next arrival or by the whole time-out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/datagram_socket.h"
#include "tests/support/fake_clock.h"

namespace quadrel::test {

struct Datagram {
    std::uint64_t arrival = 0;  // fake-clock time it becomes readable
    std::vector<std::uint8_t> bytes;
    platform::SocketAddress from;
    // Makes the socket readable on arrival but is dropped when read, as the
    // kernel drops a datagram whose UDP checksum is bad: the read finds nothing.
    bool droppedOnRead = false;
};

struct SentDatagram {
    std::uint64_t at = 0;
    platform::SocketAddress to;
    std::vector<std::uint8_t> bytes;
};

class FakeNetwork;

class FakeSocket final : public platform::DatagramSocket {
public:
    explicit FakeSocket(FakeNetwork& net) : net_(net) {}
    ~FakeSocket() override;
    FakeSocket(const FakeSocket&) = delete;
    FakeSocket& operator=(const FakeSocket&) = delete;
    platform::SocketError enableBroadcast() override;
    platform::SocketError bindAnyEphemeral() override;
    bool localAddress(platform::SocketAddress& out) override;
    platform::SendResult sendTo(std::span<const std::uint8_t> bytes,
                                platform::SocketAddress to) override;
    platform::WaitResult waitReadable(std::uint32_t timeoutMicros) override;
    platform::ReceiveResult receive(std::span<std::uint8_t> buffer) override;

    void deliver(Datagram d);
    bool broadcastEnabled = false;
    std::deque<Datagram> inbox;  // kept in arrival order

private:
    FakeNetwork& net_;
};

class FakeNetwork final : public platform::Network {
public:
    explicit FakeNetwork(FakeClock& c) : clock(c) {}

    std::unique_ptr<platform::DatagramSocket> openDatagramSocket() override;

    // Replies to one sent datagram; each delivered `delay` µs after the send.
    struct Response {
        std::uint64_t delay = 0;
        std::vector<std::uint8_t> bytes;
        platform::SocketAddress from{};  // defaults to the datagram's destination
        bool droppedOnRead = false;
    };
    std::function<std::vector<Response>(const SentDatagram&)> responder;

    FakeClock& clock;
    std::vector<SentDatagram> sent;          // every datagram that went out
    std::vector<std::uint32_t> waits;        // every readable-wait's time-out
    std::vector<FakeSocket*> sockets;        // sockets still open, newest last
    int socketsOpened = 0;
    bool refuseSockets = false;
    platform::SocketError bindError = platform::SocketError::None;
    int truncateSends = 0;                   // this many sends go out short
    int failSends = 0;                       // this many sends fail with sendError
    platform::SocketError sendError = platform::SocketError::Other;
    int sendAttempts = 0;

    void forget(FakeSocket* s);
};

}  // namespace quadrel::test
