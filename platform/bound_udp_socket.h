// A UDP socket bound to one local address and port, for a server that
// answers whoever sent to it: receive with the sender's address, send
// without ever waiting, and a wait for the next datagram that another thread
// can cut short (wake). Also the subnets of the machine's own interfaces.
//
// Threads: one thread waits and receives; send and wake may be called from
// any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/datagram_socket.h"

namespace quadrel::platform {

class BoundUdpSocket {
public:
    // Null, with `error` saying why (e.g. the port is taken), when the
    // socket cannot be bound.
    static std::unique_ptr<BoundUdpSocket> open(SocketAddress local, std::string& error);
    ~BoundUdpSocket();
    BoundUdpSocket(const BoundUdpSocket&) = delete;
    BoundUdpSocket& operator=(const BoundUdpSocket&) = delete;

    enum class Wait { Readable, Woken, TimedOut, Failed };
    // Until a datagram is queued, wake() is called, or `timeoutMs` passed.
    Wait wait(int timeoutMs);
    // Any thread: the waiting thread returns (now or at its next wait).
    void wake();
    // One queued datagram, or nothingQueued at once.
    ReceiveResult receive(std::span<std::uint8_t> buffer);
    // Any thread; never waits: a datagram the system has no room for is dropped.
    bool sendTo(std::span<const std::uint8_t> bytes, SocketAddress to);
    std::uint16_t port() const { return port_; }

private:
    BoundUdpSocket(int fd, int wakeFd, std::uint16_t port) : fd_(fd), wakeFd_(wakeFd), port_(port) {}
    int fd_;
    int wakeFd_;
    std::uint16_t port_;
};

struct InterfaceSubnet {
    Ipv4Address address;
    int prefixLength = 0;
};
// The IPv4 addresses of the machine's interfaces that are up, with their
// prefix lengths.
std::vector<InterfaceSubnet> interfaceSubnets();

}  // namespace quadrel::platform
