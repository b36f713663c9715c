/*
 * Wraps one non-blocking IPv4 UDP socket together with an eventfd that serves as its wake channel.
 * open creates the socket, binds it, reads back the port actually bound and then creates the
 * eventfd; any failure closes what was made and returns null with the errno text. wait polls both
 * descriptors, so a wake() from any thread ends a wait early. receive and sendTo never block, and
 * interfaceSubnets lists the up IPv4 interfaces with their prefix lengths.
 */
#include "platform/bound_udp_socket.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/posix_address.h"
#include "platform/posix_network.h"

namespace quadrel::platform {

std::unique_ptr<BoundUdpSocket> BoundUdpSocket::open(SocketAddress local, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    const sockaddr_in sa = toSockaddr(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<BoundUdpSocket>(new BoundUdpSocket(fd, wakeFd, ntohs(bound.sin_port)));
}

BoundUdpSocket::~BoundUdpSocket() {
    ::close(fd_);
    ::close(wakeFd_);
}

BoundUdpSocket::Wait BoundUdpSocket::wait(int timeoutMs) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int n = ::poll(fds, 2, timeoutMs);
    // A signal that interrupts poll is reported as TimedOut rather than Failed, so the caller
    // simply waits again.
    if (n < 0) return errno == EINTR ? Wait::TimedOut : Wait::Failed;
    if (n == 0) return Wait::TimedOut;
    // The wake descriptor is checked before the socket, so when both are ready Woken is returned
    // and the datagram stays queued for the next wait; reading the eventfd resets its counter, so
    // several wake() calls before one wait yield a single Woken.
    if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        (void)!::read(wakeFd_, &count, sizeof count);
        return Wait::Woken;
    }
    return Wait::Readable;
}

void BoundUdpSocket::wake() {
    // The eventfd adds this value to its counter; being non-blocking, the write returns at once
    // instead of waiting.
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

ReceiveResult BoundUdpSocket::receive(std::span<std::uint8_t> buffer) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    // MSG_TRUNC makes recvfrom return the datagram's full length even when the buffer is smaller,
    // so a length above buffer.size() means the copy was cut short.
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sa), &length);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        ReceiveResult r;
        r.nothingQueued = true;
        return r;
    }
    if (n < 0) return ReceiveResult{-1, socketErrorFromErrno(errno), {}};
    return ReceiveResult{static_cast<long>(n), SocketError::None, fromSockaddr(sa)};
}

bool BoundUdpSocket::sendTo(std::span<const std::uint8_t> bytes, SocketAddress to) {
    const sockaddr_in sa = toSockaddr(to);
    // True only when the whole datagram was accepted; with MSG_DONTWAIT a full send buffer fails
    // at once, and MSG_NOSIGNAL keeps a send error from raising a signal.
    return ::sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == static_cast<ssize_t>(bytes.size());
}

std::vector<InterfaceSubnet> interfaceSubnets() {
    std::vector<InterfaceSubnet> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_netmask == nullptr || i->ifa_addr->sa_family != AF_INET ||
            !(i->ifa_flags & IFF_UP))
            continue;
        sockaddr_in address{};
        sockaddr_in mask{};
        std::memcpy(&address, i->ifa_addr, sizeof address);
        std::memcpy(&mask, i->ifa_netmask, sizeof mask);
        out.push_back({Ipv4Address{address.sin_addr.s_addr}, std::popcount(mask.sin_addr.s_addr)});
    }
    ::freeifaddrs(list);
    return out;
}

}  // namespace quadrel::platform
