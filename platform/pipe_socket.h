// The plug-in pipe on Linux: a Unix SOCK_SEQPACKET socket (it keeps message
// boundaries) in a folder of the user's own. The server serves one client at
// a time: while one is connected it does not listen, so a second client's
// connect is refused at once. Its reads take at most a few bytes and tell a
// longer message apart (the rest of it is lost); its sends never wait (the
// caller keeps what the socket has no room for). The client reads a message
// in chunks of a given size, in order, as a message-mode pipe hands them out;
// its connect and its sends wait at most kPipeClientWaitMicros for a server
// that takes nothing (stopped or stalled), so no caller is held for longer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/instance_lock.h"

namespace quadrel::platform {

// Empty when `folder` is a folder (not a symbolic link) that belongs to this
// user and has mode 0700; otherwise one line saying what is wrong.
std::string privateFolderProblem(const std::string& folder);

// How long the client's connect, and each of its sends, waits for a server
// that does not take it.
inline constexpr std::int64_t kPipeClientWaitMicros = 1'000'000;

// Wakes a thread that waits in PipeServer::waitForClient() or
// PipeConnection::wait(). Any thread may signal it; once signalled it stays
// so until clear().
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    bool valid() const { return fd_ >= 0; }
    void signal();
    // For the waiting thread: takes the signal back.
    void clear();
    int handle() const { return fd_; }

private:
    int fd_;
};

enum class PipeWait { Ready, Woken, Failed };

// What a send that does not wait made of a message: taken whole, refused
// for now (the client has not read enough to make room), or refused for
// good (the client is gone).
enum class PipeSend { Sent, Full, Gone };

// What ended a PipeConnection::wait(); more than one may hold.
struct PipeEvents {
    bool readable = false;  // a message waits, or the client left
    bool writable = false;  // room for more, when asked for
    bool woken = false;     // the wake signal fired
    bool nudged = false;    // the nudge signal fired (it is cleared)
    bool failed = false;    // the socket cannot be waited on
};

// One connection as the server sees it. wait() and receive() are for the
// thread that reads; trySend() may run on another thread at the same time;
// shutdown() ends both.
class PipeConnection {
public:
    ~PipeConnection();
    PipeConnection(const PipeConnection&) = delete;
    PipeConnection& operator=(const PipeConnection&) = delete;

    // Waits until the socket is readable (or closed), or writable when
    // `writable` is asked for, or `wake` or `nudge` fires, or `timeoutMicros`
    // pass (negative: without limit). The socket says it is writable only
    // once most of its buffer is free; a send may find room before that. An
    // interrupted wait reports nothing.
    PipeEvents wait(const WakeSignal& wake, WakeSignal& nudge, bool writable,
                    std::int64_t timeoutMicros);

    enum class ReadStatus { Message, TooLong, Closed };
    // One waiting message into `buffer`; TooLong when it was longer than the
    // buffer (the message is gone), Closed when the client left or the read
    // failed. `length` is set for Message.
    ReadStatus receive(std::span<std::uint8_t> buffer, std::size_t& length);
    // One message, whole, without waiting.
    [[nodiscard]] PipeSend trySend(std::span<const std::uint8_t> message);
    void shutdown();

    class Passkey {
        friend class PipeServer;
        Passkey() = default;
    };
    PipeConnection(int fd, Passkey) : fd_(fd) {}

private:
    int fd_;
};

// The listening end at a path. Used by one thread (besides the constructor).
class PipeServer {
public:
    // Takes the pipe's owner lock (a lock file beside the socket, held for
    // the server's life; the kernel drops it when the process ends): a
    // second server is refused even while the first serves a client and
    // listens nowhere. Checks the path's folder (privateFolderProblem),
    // replaces a stale
    // socket file (refuses when a server answers there, or the name is taken
    // by something that is not a socket), binds with mode 0600 and listens.
    static std::unique_ptr<PipeServer> open(const std::string& path, std::string& error);
    ~PipeServer();  // closes and removes the socket file
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    const std::string& path() const { return path_; }
    PipeWait waitForClient(const WakeSignal& wake);
    // The waiting client, after which the server stops listening (until
    // listenAgain()). Nullptr when none waits after all.
    std::unique_ptr<PipeConnection> accept();
    // Listens at the path again, after the client left.
    bool listenAgain(std::string& error);

    class Passkey {
        friend class PipeServer;
        Passkey() = default;
    };
    PipeServer(std::string path, Passkey) : path_(std::move(path)) {}

private:
    bool bindAndListen(std::string& error);
    std::string path_;
    int fd_ = -1;
    InstanceLock owner_;
};

// The client's end. One thread reads (receive()); any thread may send.
class PipeClient {
public:
    // Refuses a folder that is not the user's own (as the server does);
    // otherwise the error says why no server could be reached. A server whose
    // queue of waiting clients stays full (it does not accept) counts as
    // none after kPipeClientWaitMicros.
    static std::unique_ptr<PipeClient> connect(const std::string& path, std::string& error);
    ~PipeClient();
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    // One message per call, waiting at most kPipeClientWaitMicros for room.
    // False when the server is gone, or took nothing for that long: then
    // the connection is ended, as if the server had left (later sends fail
    // at once, and receive() reports Closed once it has handed out what
    // arrived before).
    [[nodiscard]] bool send(std::span<const std::uint8_t> message);

    enum class ReadStatus { Chunk, Timeout, Closed };
    // The next chunk (at most buffer.size() bytes) of the message being read,
    // or of the next message, waiting at most `timeoutMicros` (negative:
    // without limit). `length` is set for Chunk.
    ReadStatus receive(std::span<std::uint8_t> buffer, std::size_t& length,
                       std::int64_t timeoutMicros);

    class Passkey {
        friend class PipeClient;
        Passkey() = default;
    };
    PipeClient(int fd, Passkey) : fd_(fd) {}

private:
    int fd_;
    std::vector<std::uint8_t> message_;  // the message being handed out
    std::size_t handedOut_ = 0;
};

}  // namespace quadrel::platform
