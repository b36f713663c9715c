/*
 * Implements the datagram-socket interface over a POSIX IPv4 UDP socket and turns errno values
 * into SocketError. PosixNetwork::openDatagramSocket creates the descriptor and hands it to a
 * PosixDatagramSocket, which owns it and closes it on destruction; every other call works on that
 * one descriptor. The usual order is waitReadable, then receive. Because receive never blocks, a
 * wakeup that finds nothing yields nothingQueued rather than a stalled thread.
 */
#include "platform/posix_network.h"

#include "platform/posix_address.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quadrel::platform {
namespace {

class PosixDatagramSocket final : public DatagramSocket {
public:
    explicit PosixDatagramSocket(int fd) : fd_(fd) {}
    ~PosixDatagramSocket() override { ::close(fd_); }
    PosixDatagramSocket(const PosixDatagramSocket&) = delete;
    PosixDatagramSocket& operator=(const PosixDatagramSocket&) = delete;

    SocketError enableBroadcast() override {
        int on = 1;
        if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            return socketErrorFromErrno(errno);
        return SocketError::None;
    }

    // Address 0 and port 0 mean the kernel binds to every local interface and picks a free port,
    // which localAddress() then reads back.
    SocketError bindAnyEphemeral() override {
        sockaddr_in sa = toSockaddr(SocketAddress{Ipv4Address{0}, 0});
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
            return socketErrorFromErrno(errno);
        return SocketError::None;
    }

    bool localAddress(SocketAddress& out) override {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
        out = fromSockaddr(sa);
        return true;
    }

    SendResult sendTo(std::span<const std::uint8_t> bytes, SocketAddress to) override {
        sockaddr_in sa = toSockaddr(to);
        ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), 0,
                             reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        if (n < 0) return SendResult{-1, socketErrorFromErrno(errno)};
        return SendResult{static_cast<long>(n), SocketError::None};
    }

    // The time-out splits into seconds and nanoseconds: 2'500'000 µs gives 2 s and 500'000'000 ns.
    // An interrupted ppoll counts as Failed, and so does an event without POLLIN, such as an error
    // alone.
    WaitResult waitReadable(std::uint32_t timeoutMicros) override {
        // ppoll rather than select: no FD_SETSIZE limit on the descriptor.
        pollfd pfd{fd_, POLLIN, 0};
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(timeoutMicros / 1'000'000u);
        ts.tv_nsec = static_cast<long>(timeoutMicros % 1'000'000u) * 1000L;
        int n = ::ppoll(&pfd, 1, &ts, nullptr);
        if (n == 0) return WaitResult::TimedOut;
        if (n < 0 || (pfd.revents & POLLIN) == 0) return WaitResult::Failed;
        return WaitResult::Readable;
    }

    ReceiveResult receive(std::span<std::uint8_t> buffer) override {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        // Never blocks: a datagram that made the socket readable can still be
        // dropped before this read (bad UDP checksum, see select(2)), and a
        // blocking read would then hold the thread until another one arrives.
        ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&sa), &len);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            ReceiveResult nothing;
            nothing.nothingQueued = true;
            return nothing;
        }
        // The sender is left empty on failure; it is filled only for a datagram that was actually
        // read.
        if (n < 0) return ReceiveResult{-1, socketErrorFromErrno(errno), {}};
        return ReceiveResult{static_cast<long>(n), SocketError::None, fromSockaddr(sa)};
    }

private:
    int fd_;
};

}  // namespace

// Any errno value not listed here falls to Other, and two different unreachable causes share
// HostUnreachable.
SocketError socketErrorFromErrno(int error) {
    switch (error) {
    case EACCES: return SocketError::AccessDenied;
    case EFAULT: return SocketError::BadAddress;
    case EADDRNOTAVAIL: return SocketError::AddressNotAvailable;
    case ECONNREFUSED: return SocketError::ConnectionRefused;
    case EHOSTUNREACH:
    case ENETUNREACH: return SocketError::HostUnreachable;
    case EAGAIN: return SocketError::TryAgain;
    default: return SocketError::Other;
    }
}

std::unique_ptr<DatagramSocket> PosixNetwork::openDatagramSocket() {
    // The socket is blocking by default; receive() avoids waiting by passing MSG_DONTWAIT on each
    // call. On failure errno is left as it is for the caller, and nothing is mapped.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixDatagramSocket>(fd);
}

}  // namespace quadrel::platform
