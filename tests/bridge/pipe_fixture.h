// A private folder for a pipe socket, what a listener's pipe thread hands on,
// a server that takes nothing, and a watchdog that turns a hang into a failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/pipe_socket.h"

namespace quadrel::test {

// A fresh folder of this user's with mode 0700 (mkdtemp makes it so); removed afterwards.
class PipeFolder {
public:
    PipeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pipe-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~PipeFolder() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    PipeFolder(const PipeFolder&) = delete;
    PipeFolder& operator=(const PipeFolder&) = delete;
    const std::string& folder() const { return folder_; }
    std::string path() const { return folder_ + "/Orvalink"; }

private:
    std::string folder_;
};

// Messages the pipe thread hands on, for the test's thread to wait for.
class Inbox {
public:
    void add(std::uint32_t packed) {
        std::lock_guard lock(mutex_);
        messages_.push_back(packed);
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }
    // Waits until `count` messages are in (a generous limit keeps a fault
    // from hanging the run; it is not a time measurement).
    std::vector<std::uint32_t> waitFor(std::size_t count,
                                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return messages_.size() >= count; });
        return messages_;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    std::function<void(std::uint32_t)> sink() {
        return [this](std::uint32_t packed) { add(packed); };
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint32_t> messages_;
    std::vector<std::thread::id> threads_;
};

// Polls `condition` until it holds or ten seconds pass.
inline bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Connects once the server listens again (it does so after its last client left).
inline std::unique_ptr<platform::PipeClient> connectWhenServed(const std::string& path) {
    std::unique_ptr<platform::PipeClient> client;
    std::string error;
    eventually([&] { return (client = platform::PipeClient::connect(path, error)) != nullptr; });
    return client;
}

// Listens at a path and then does nothing: it never accepts and never reads,
// which is how an Orvalink that is stopped (SIGSTOP) or stalled looks to a
// client. With a backlog of 0 its queue is full once one client waits in it.
class SilentServer {
public:
    SilentServer(const std::string& path, int backlog)
        : fd_(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)) {
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        path.copy(sa.sun_path, sizeof sa.sun_path - 1);
        ::unlink(path.c_str());
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 &&
                     ::listen(fd_, backlog) == 0;
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    bool listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

// Ends the test program, saying what hung, when the scope it guards has not
// ended within `limit`: a call that would wait for ever fails its test
// instead of hanging the run. (Generous: it bounds a hang, it does not time.)
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(30))
        : what_(std::move(what)), thread_([this, limit] { watch(limit); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
        std::fprintf(stderr, "watchdog: %s did not return within %lld s\n", what_.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace quadrel::test
