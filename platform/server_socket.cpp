/*
 * Provides the server-side sockets: a UDP socket bound to a fixed address, a ppoll set over
 * several descriptors, and a Unix stream connection with its listener. Each factory puts a new
 * descriptor into its owning object straight away. When a later step fails, the factory returns
 * nullptr with one line in `error`, and the object's destructor closes the descriptor.
 * PollSet::wait refreshes the stored results that readable() then reads, by the index add()
 * returned. Reads here never wait; waiting is done first through PollSet or waitReadable.
 */
#include "platform/server_socket.h"

#include "platform/posix_address.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quadrel::platform {
namespace {

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool makeUnixAddress(const std::string& path, sockaddr_un& out) {
    out = sockaddr_un{};
    out.sun_family = AF_UNIX;
    // The copy below includes the terminating NUL, so a path must be shorter than sun_path.
    if (path.empty() || path.size() >= sizeof out.sun_path) return false;
    std::memcpy(out.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// For example, 1'500'000 µs gives 1 s and 500'000'000 ns.
timespec toTimespec(std::uint64_t micros) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(micros / 1'000'000u);
    ts.tv_nsec = static_cast<long>(micros % 1'000'000u) * 1000L;
    return ts;
}

}  // namespace

std::unique_ptr<UdpServerSocket> UdpServerSocket::bind(SocketAddress local, std::string& error) {
    const std::string where = local.address.toString() + ":" + std::to_string(local.port);
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (fd < 0) {
        error = errnoText("cannot create a socket for " + where);
        return nullptr;
    }
    // The object owns the descriptor before the next steps, so each early return below closes it
    // through the destructor.
    auto socket = std::make_unique<UdpServerSocket>(fd, Passkey{});
    int on = 1;
    // SO_REUSEADDR lets another socket that also sets it bind the same address and port.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        error = errnoText("cannot share " + where);
        return nullptr;
    }
    sockaddr_in sa = toSockaddr(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = errnoText("cannot bind " + where);
        return nullptr;
    }
    return socket;
}

UdpServerSocket::~UdpServerSocket() { ::close(fd_); }

std::optional<std::size_t> UdpServerSocket::receive(std::span<std::uint8_t> buffer,
                                                    SocketAddress& sender) {
    for (;;) {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        // The socket is non-blocking, so with nothing queued this returns nullopt rather than
        // waiting. A datagram longer than the buffer is cut to buffer.size() bytes, and the count
        // is what was copied. A count of 0 is an empty datagram, not a failure.
        ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&sa), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        sender = fromSockaddr(sa);
        return static_cast<std::size_t>(n);
    }
}

bool UdpServerSocket::sendTo(std::span<const std::uint8_t> bytes, SocketAddress to) {
    sockaddr_in sa = toSockaddr(to);
    ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), 0,
                         reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    return n == static_cast<ssize_t>(bytes.size());
}

std::size_t PollSet::add(int handle) {
    entries_.push_back(Entry{handle, 0});
    return entries_.size() - 1;
}

// A fresh pollfd array is built on each call from the stored handles. After a time-out or a
// failure every stored result is zero, so readable() reports nothing. An interrupted wait still
// returns true.
bool PollSet::wait(std::uint64_t timeoutMicros) {
    std::vector<pollfd> fds;
    fds.reserve(entries_.size());
    for (const Entry& e : entries_) fds.push_back(pollfd{e.fd, POLLIN, 0});
    const timespec ts = toTimespec(timeoutMicros);
    int n = ::ppoll(fds.data(), static_cast<nfds_t>(fds.size()), &ts, nullptr);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i].revents = n > 0 ? fds[i].revents : 0;
    return n >= 0 || errno == EINTR;
}

bool PollSet::readable(std::size_t index) const {
    // Hang-up and error count as readable too, so the caller's read finds out what happened. An
    // index never returned by add() reads false.
    return index < entries_.size() && (entries_[index].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::unique_ptr<UnixStream> UnixStream::connect(const std::string& path, std::string& error) {
    sockaddr_un sa{};
    if (!makeUnixAddress(path, sa)) {
        error = "control path is empty or too long: " + path;
        return nullptr;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errnoText("cannot create a socket");
        return nullptr;
    }
    auto stream = std::make_unique<UnixStream>(fd, Passkey{});
    // This connect blocks, since the socket is blocking; the stream's reads still never wait,
    // because they pass MSG_DONTWAIT.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = errnoText("cannot connect to " + path);
        return nullptr;
    }
    return stream;
}

UnixStream::~UnixStream() { ::close(fd_); }

UnixStream::ReadStatus UnixStream::receive(std::span<char> buffer, std::size_t& count) {
    for (;;) {
        ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            count = static_cast<std::size_t>(n);
            return ReadStatus::Data;
        }
        // A read of 0 bytes means the peer closed its end.
        if (n == 0) return ReadStatus::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadStatus::WouldBlock;
        return ReadStatus::Closed;
    }
}

bool UnixStream::sendAll(std::span<const char> bytes) {
    std::size_t done = 0;
    int waits = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The count of waits runs across the whole call, not per stall: at most 10 waits of up to
        // 100 ms each, about a second in all. The 11th refusal fails, and part of the bytes may
        // already have been sent.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits++ < 10) {
            pollfd pfd{fd_, POLLOUT, 0};
            const timespec ts = toTimespec(100'000);
            ::ppoll(&pfd, 1, &ts, nullptr);
            continue;
        }
        return false;
    }
    return true;
}

bool UnixStream::waitReadable(std::uint64_t timeoutMicros) {
    pollfd pfd{fd_, POLLIN, 0};
    const timespec ts = toTimespec(timeoutMicros);
    return ::ppoll(&pfd, 1, &ts, nullptr) > 0;
}

std::unique_ptr<UnixStreamListener> UnixStreamListener::listen(const std::string& path,
                                                               std::string& error) {
    sockaddr_un sa{};
    if (!makeUnixAddress(path, sa)) {
        error = "control path is empty or too long: " + path;
        return nullptr;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errnoText("cannot create the control socket");
        return nullptr;
    }
    // A socket file left behind by an earlier run would make bind fail.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(fd, 8) != 0) {
        // errnoText reads errno before close() can change it.
        error = errnoText("cannot listen on " + path);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<UnixStreamListener>(fd, path, Passkey{});
}

UnixStreamListener::~UnixStreamListener() {
    ::close(fd_);
    ::unlink(path_.c_str());
}

std::unique_ptr<UnixStream> UnixStreamListener::accept() {
    for (;;) {
        // The listener is non-blocking, so with no client queued this returns nullptr; the
        // accepted stream is non-blocking too.
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) return std::make_unique<UnixStream>(fd, UnixStream::Passkey{});
        if (errno == EINTR) continue;
        return nullptr;
    }
}

}  // namespace quadrel::platform
