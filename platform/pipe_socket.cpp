#include "platform/pipe_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace quadrel::platform {
namespace {

// Beside the socket: the lock its serving program holds.
constexpr const char* kOwnerLockSuffix = ".owner";

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeAddress(const std::string& path, sockaddr_un& out, std::string& error) {
    out = sockaddr_un{};
    out.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof out.sun_path) {
        error = "pipe path is empty or too long: " + path;
        return false;
    }
    std::memcpy(out.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int newSocket(int flags) {
    return ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | flags, 0);
}

bool connectTo(int fd, const sockaddr_un& sa) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
        if (errno != EINTR) return false;
    }
}

std::int64_t monotonicMicros() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// ppoll with a time-out in µs (negative: without limit).
int pollFor(pollfd* fds, nfds_t count, std::int64_t timeoutMicros) {
    timespec ts{};
    if (timeoutMicros >= 0) {
        ts.tv_sec = static_cast<time_t>(timeoutMicros / 1'000'000);
        ts.tv_nsec = static_cast<long>(timeoutMicros % 1'000'000) * 1000;
    }
    return ::ppoll(fds, count, timeoutMicros >= 0 ? &ts : nullptr, nullptr);
}

bool refusedForNow(int error) {
    // ENOBUFS/ENOMEM: the kernel is short of memory for the message; like a
    // full buffer, it may pass.
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == ENOMEM;
}

// Waits for `fd` to become readable (or to close) unless `wake` fires first.
PipeWait waitFor(int fd, const WakeSignal& wake) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake.handle(), POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return PipeWait::Failed;
        if (fds[1].revents != 0) return PipeWait::Woken;
        if (fds[0].revents & POLLNVAL) return PipeWait::Failed;
        return PipeWait::Ready;
    }
}

// After a read of 0 bytes: did the peer leave, or was that an empty message?
// A peer that left leaves the socket hung up for good; an empty message with
// nothing behind it leaves nothing to report at all.
bool peerLeft(int fd) {
    pollfd pfd{fd, POLLIN | POLLRDHUP, 0};
    const int n = ::poll(&pfd, 1, 0);
    return n < 0 || (n == 1 && (pfd.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0);
}

}  // namespace

std::string privateFolderProblem(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return errnoText("cannot use the pipe folder " + folder);
    if (S_ISLNK(st.st_mode)) return "the pipe folder " + folder + " is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "the pipe folder " + folder + " is not a folder";
    if (st.st_uid != ::geteuid())
        return "the pipe folder " + folder + " belongs to another user (uid " +
               std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "the pipe folder " + folder + " has mode " + mode + ", not 0700";
    }
    return {};
}

WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void WakeSignal::signal() {
    const std::uint64_t one = 1;
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeSignal::clear() {
    std::uint64_t count = 0;
    while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

// --- Server ------------------------------------------------------------------

PipeConnection::~PipeConnection() { ::close(fd_); }

PipeEvents PipeConnection::wait(const WakeSignal& wake, WakeSignal& nudge, bool writable,
                                std::int64_t timeoutMicros) {
    const short socketEvents = static_cast<short>(POLLIN | (writable ? POLLOUT : 0));
    pollfd fds[3] = {{fd_, socketEvents, 0}, {wake.handle(), POLLIN, 0}, {nudge.handle(), POLLIN, 0}};
    PipeEvents events;
    const int n = pollFor(fds, 3, timeoutMicros);
    if (n < 0) {
        events.failed = errno != EINTR;
        return events;
    }
    events.woken = fds[1].revents != 0;
    if (fds[2].revents != 0) {
        nudge.clear();
        events.nudged = true;
    }
    const short got = fds[0].revents;
    events.failed = (got & POLLNVAL) != 0;
    events.writable = (got & POLLOUT) != 0;
    // A hang-up or an error counts as readable: the read then tells what it was.
    events.readable = (got & ~POLLOUT & ~POLLNVAL) != 0;
    return events;
}

PipeConnection::ReadStatus PipeConnection::receive(std::span<std::uint8_t> buffer,
                                                   std::size_t& length) {
    bool reset = false;
    for (;;) {
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        // MSG_TRUNC: the result is the message's real length.
        const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0 && errno == EINTR) continue;
        // A client that leaves with messages of ours unread resets the
        // connection, and the reset is reported before the messages it sent
        // last: they are still queued, and are read before it counts as gone.
        if (n < 0 && errno == ECONNRESET && !reset) {
            reset = true;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (reset) return ReadStatus::Closed;
            length = 0;
            return ReadStatus::Message;  // nothing after all: an empty read, dropped
        }
        if (n < 0) return ReadStatus::Closed;
        if (n == 0 && peerLeft(fd_)) return ReadStatus::Closed;
        if ((msg.msg_flags & MSG_TRUNC) != 0 || static_cast<std::size_t>(n) > buffer.size())
            return ReadStatus::TooLong;
        length = static_cast<std::size_t>(n);
        return ReadStatus::Message;
    }
}

PipeSend PipeConnection::trySend(std::span<const std::uint8_t> message) {
    for (;;) {
        const ssize_t n = ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && refusedForNow(errno)) return PipeSend::Full;
        // A message is taken whole or not at all on this socket type.
        return n == static_cast<ssize_t>(message.size()) ? PipeSend::Sent : PipeSend::Gone;
    }
}

void PipeConnection::shutdown() { ::shutdown(fd_, SHUT_RDWR); }

std::unique_ptr<PipeServer> PipeServer::open(const std::string& path, std::string& error) {
    sockaddr_un sa{};
    if (!makeAddress(path, sa, error)) return nullptr;
    if (std::string problem = privateFolderProblem(folderOf(path)); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    // One server per pipe: a server that serves a client listens nowhere, so
    // the probe below could not tell it from a dead one; its lock can.
    auto server = std::make_unique<PipeServer>(path, Passkey{});
    switch (server->owner_.acquire(path + kOwnerLockSuffix)) {
    case InstanceLock::Result::Acquired: break;
    case InstanceLock::Result::HeldElsewhere:
        error = "another Orvalink serves the pipe at " + path;
        return nullptr;
    case InstanceLock::Result::Failed:
        error = errnoText("cannot lock " + path + kOwnerLockSuffix);
        return nullptr;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return nullptr;
        }
        // A socket file nobody answers at is left over from a program that
        // ended without removing it.
        // (Without waiting: a server whose queue is full counts as one.)
        const int probe = newSocket(SOCK_NONBLOCK);
        if (probe < 0) {
            error = errnoText("cannot create a socket");
            return nullptr;
        }
        const bool answered = connectTo(probe, sa) || errno == EAGAIN;
        ::close(probe);
        if (answered) {
            error = "another program serves the pipe at " + path;
            return nullptr;
        }
        ::unlink(path.c_str());
    }
    if (!server->bindAndListen(error)) return nullptr;
    return server;
}

bool PipeServer::bindAndListen(std::string& error) {
    sockaddr_un sa{};
    if (!makeAddress(path_, sa, error)) return false;
    const int fd = newSocket(SOCK_NONBLOCK);
    if (fd < 0) {
        error = errnoText("cannot create the pipe socket");
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = errnoText("cannot create the pipe at " + path_);
        ::close(fd);
        return false;
    }
    // Nobody can connect before listen(), so the mode is set in time.
    if (::chmod(path_.c_str(), 0600) != 0 || ::listen(fd, 1) != 0) {
        error = errnoText("cannot listen on " + path_);
        ::close(fd);
        ::unlink(path_.c_str());
        return false;
    }
    fd_ = fd;
    return true;
}

PipeServer::~PipeServer() {
    if (fd_ >= 0) ::close(fd_);
    // Only the owner's socket file is removed: a server refused at open()
    // never touches the one that serves.
    if (owner_.held()) ::unlink(path_.c_str());
}

PipeWait PipeServer::waitForClient(const WakeSignal& wake) {
    if (fd_ < 0) return PipeWait::Failed;
    return waitFor(fd_, wake);
}

std::unique_ptr<PipeConnection> PipeServer::accept() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0) return nullptr;
        // Not listening while a client is served: another connect is refused
        // at once (the socket file stays, but nobody listens behind it).
        ::close(fd_);
        fd_ = -1;
        return std::make_unique<PipeConnection>(fd, PipeConnection::Passkey{});
    }
}

bool PipeServer::listenAgain(std::string& error) {
    if (fd_ >= 0) return true;
    ::unlink(path_.c_str());
    return bindAndListen(error);
}

// --- Client ------------------------------------------------------------------

std::unique_ptr<PipeClient> PipeClient::connect(const std::string& path, std::string& error) {
    sockaddr_un sa{};
    if (!makeAddress(path, sa, error)) return nullptr;
    if (std::string problem = privateFolderProblem(folderOf(path)); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    // Non-blocking: a blocking connect to a server whose queue of waiting
    // clients is full (one that is stopped, or stalled) waits until it
    // accepts, for ever if it never does. This one tries again now and then,
    // for a bounded time. Reads and sends wait with poll either way.
    const int fd = newSocket(SOCK_NONBLOCK);
    if (fd < 0) {
        error = errnoText("cannot create a socket");
        return nullptr;
    }
    auto client = std::make_unique<PipeClient>(fd, Passkey{});
    const std::int64_t deadline = monotonicMicros() + kPipeClientWaitMicros;
    constexpr std::int64_t kRetryMicros = 10'000;
    while (!connectTo(fd, sa)) {
        if (errno != EAGAIN) {
            error = errnoText("cannot connect to " + path);
            return nullptr;
        }
        const std::int64_t left = deadline - monotonicMicros();
        if (left <= 0) {
            error = "cannot connect to " + path + ": the server takes no clients";
            return nullptr;
        }
        pollFor(nullptr, 0, std::min(kRetryMicros, left));
    }
    return client;
}

PipeClient::~PipeClient() { ::close(fd_); }

bool PipeClient::send(std::span<const std::uint8_t> message) {
    const std::int64_t deadline = monotonicMicros() + kPipeClientWaitMicros;
    for (;;) {
        const ssize_t n = ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return n == static_cast<ssize_t>(message.size());
        if (errno == EINTR) continue;
        if (!refusedForNow(errno)) return false;
        const std::int64_t left = deadline - monotonicMicros();
        if (left <= 0) {
            // The server has read nothing for as long as a caller may be
            // held: it counts as gone. Ending the connection makes it so for
            // every thread alike (the reader sees the end, other sends fail
            // at once), and a server that comes back sees this client leave.
            ::shutdown(fd_, SHUT_RDWR);
            return false;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        pollFor(&pfd, 1, left);
    }
}

PipeClient::ReadStatus PipeClient::receive(std::span<std::uint8_t> buffer, std::size_t& length,
                                           std::int64_t timeoutMicros) {
    if (handedOut_ >= message_.size()) {
        pollfd pfd{fd_, POLLIN, 0};
        const int timeout = timeoutMicros < 0 ? -1 : static_cast<int>(timeoutMicros / 1000);
        int n;
        while ((n = ::poll(&pfd, 1, timeout)) < 0 && errno == EINTR) {
        }
        if (n < 0) return ReadStatus::Closed;
        if (n == 0) return ReadStatus::Timeout;
        // The whole message, however long, so that none of it is lost.
        ssize_t size;
        while ((size = ::recv(fd_, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT)) < 0 &&
               errno == EINTR) {
        }
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadStatus::Timeout;
        if (size < 0 || (size == 0 && peerLeft(fd_))) return ReadStatus::Closed;
        message_.resize(static_cast<std::size_t>(size));
        ssize_t got;
        while ((got = ::recv(fd_, message_.data(), message_.size(), MSG_DONTWAIT)) < 0 &&
               errno == EINTR) {
        }
        if (got != size) return ReadStatus::Closed;
        handedOut_ = 0;
        if (size == 0) {
            length = 0;
            return ReadStatus::Chunk;
        }
    }
    length = std::min(buffer.size(), message_.size() - handedOut_);
    std::memcpy(buffer.data(), message_.data() + handedOut_, length);
    handedOut_ += length;
    return ReadStatus::Chunk;
}

}  // namespace quadrel::platform
