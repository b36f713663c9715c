// A private folder for a pipe socket, and what a listener's pipe thread hands on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

}  // namespace quadrel::test
