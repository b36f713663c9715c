#include "plugin/tavo/pipe_reader.h"

#include <array>

namespace quadrel::plugin {

namespace {
// How long one read waits before the reader looks whether it should end.
constexpr std::int64_t kReadWaitMicros = 100'000;
}  // namespace

PipeReader::~PipeReader() { close(); }

bool PipeReader::open(const std::string& path) {
    if (opened_) return false;
    opened_ = true;
    std::string error;
    client_ = platform::PipeClient::connect(path, error);
    if (!client_) return false;
    open_.store(true, std::memory_order_release);
    thread_ = std::thread([this] { run(); });
    return true;
}

void PipeReader::run() {
    std::array<std::uint8_t, bridge::kReadChunk> buffer{};
    while (!stopping_.load(std::memory_order_acquire)) {
        std::size_t length = 0;
        switch (client_->receive(buffer, length, kReadWaitMicros)) {
        case platform::PipeClient::ReadStatus::Chunk:
            receiver_.receive(std::span<const std::uint8_t>(buffer.data(), length));
            break;
        case platform::PipeClient::ReadStatus::Timeout: break;
        case platform::PipeClient::ReadStatus::Closed:
            // The server went away: nothing more is sent or received. The
            // socket itself stays until close(), so that a send under way
            // on another thread never meets a closed descriptor.
            open_.store(false, std::memory_order_release);
            return;
        }
    }
}

void PipeReader::send(std::span<const std::uint8_t> message) {
    std::lock_guard g(sendMutex_);
    if (!isOpen() || !client_) return;
    // A failed send means Orvalink is gone, or took nothing for so long that
    // it counts as gone (the client has ended the connection). The reader
    // sees the end soon; sends and waits from now on need not wait for it.
    if (!client_->send(message)) open_.store(false, std::memory_order_release);
}

void PipeReader::close() {
    stopping_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
    std::lock_guard g(sendMutex_);
    open_.store(false, std::memory_order_release);
    client_.reset();
}

}  // namespace quadrel::plugin
