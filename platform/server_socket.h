// Server-side sockets, as the simulated unit needs them: UDP sockets bound to
// a fixed address and port (including the limited broadcast address, so one
// process hears every broadcast Identify), a readiness poll over many
// descriptors with a microsecond time-out, and Unix stream sockets for the
// line-based control channel (listener, accepted connections, client).
// Every object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/datagram_socket.h"

namespace quadrel::platform {

// A non-blocking UDP socket bound to one local address and port.
class UdpServerSocket {
public:
    // Binds with SO_REUSEADDR so that several sockets (and processes) can share
    // the broadcast address and port. Returns nullptr and an error text on failure.
    static std::unique_ptr<UdpServerSocket> bind(SocketAddress local, std::string& error);
    ~UdpServerSocket();
    UdpServerSocket(const UdpServerSocket&) = delete;
    UdpServerSocket& operator=(const UdpServerSocket&) = delete;

    int handle() const { return fd_; }
    // One waiting datagram (truncated to the buffer) or nullopt when none waits.
    std::optional<std::size_t> receive(std::span<std::uint8_t> buffer, SocketAddress& sender);
    bool sendTo(std::span<const std::uint8_t> bytes, SocketAddress to);

    // Built only by bind(); public so that std::make_unique can reach it.
    class Passkey {
        friend class UdpServerSocket;
        Passkey() = default;
    };
    UdpServerSocket(int fd, Passkey) : fd_(fd) {}

private:
    int fd_;
};

// Readiness of a set of descriptors, rebuilt before each wait.
class PollSet {
public:
    void clear() { entries_.clear(); }
    // Returns the entry's index for readable().
    std::size_t add(int handle);
    // Waits until an entry is readable or the time-out passes. An interrupted
    // wait counts as a time-out; returns false only on a real failure.
    bool wait(std::uint64_t timeoutMicros);
    // Readable, or closed/failed (so that the owner reads and sees why).
    bool readable(std::size_t index) const;

private:
    struct Entry {
        int fd;
        short revents;
    };
    std::vector<Entry> entries_;
};

// One end of a connected Unix stream socket.
class UnixStream {
public:
    // Blocking connect to a listening path (client side).
    static std::unique_ptr<UnixStream> connect(const std::string& path, std::string& error);
    ~UnixStream();
    UnixStream(const UnixStream&) = delete;
    UnixStream& operator=(const UnixStream&) = delete;

    int handle() const { return fd_; }
    enum class ReadStatus { Data, WouldBlock, Closed };
    // Reads what is waiting; `count` is set for Data.
    ReadStatus receive(std::span<char> buffer, std::size_t& count);
    // Sends everything, waiting up to about a second for a slow reader.
    bool sendAll(std::span<const char> bytes);
    // Waits for input (client side).
    bool waitReadable(std::uint64_t timeoutMicros);

    // Built only by connect() and UnixStreamListener::accept().
    class Passkey {
        friend class UnixStream;
        friend class UnixStreamListener;
        Passkey() = default;
    };
    UnixStream(int fd, Passkey) : fd_(fd) {}

private:
    int fd_;
};

// A listening Unix stream socket at a file-system path (removed again on destruction).
class UnixStreamListener {
public:
    // A stale socket file at the path is replaced.
    static std::unique_ptr<UnixStreamListener> listen(const std::string& path, std::string& error);
    ~UnixStreamListener();
    UnixStreamListener(const UnixStreamListener&) = delete;
    UnixStreamListener& operator=(const UnixStreamListener&) = delete;

    int handle() const { return fd_; }
    // A pending connection (non-blocking), or nullptr when none waits.
    std::unique_ptr<UnixStream> accept();

    // Built only by listen().
    class Passkey {
        friend class UnixStreamListener;
        Passkey() = default;
    };
    UnixStreamListener(int fd, std::string path, Passkey) : fd_(fd), path_(std::move(path)) {}

private:
    int fd_;
    std::string path_;
};

}  // namespace quadrel::platform
