// The plug-in's end of the pipe: connects once, then a reader thread reads
// chunks of at most 512 bytes and passes each to the receive step, which
// keeps what arrives in the given store. When a read fails (Orvalink went
// away) the reader ends and the pipe counts as closed for good: later sends
// are dropped. Any host thread may send; each send is one whole message and
// returns once the pipe has taken it.
//
// No host thread is held for long by an Orvalink that is stopped or stalled:
// the connect gives up after about a second when Orvalink takes no clients,
// and so does a send it has no room for; such a send counts as Orvalink
// gone, as above.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "bridge/pipe_client_receiver.h"
#include "platform/pipe_socket.h"

namespace quadrel::plugin {

class PipeReader {
public:
    explicit PipeReader(bridge::ReceivedStore& store) : receiver_(store) {}
    ~PipeReader();  // close()
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Connects to the socket at `path` and starts the reader. False when no
    // server answers there (the plug-in works on without one); only the
    // first call may connect.
    bool open(const std::string& path);
    // True from a successful open until a read or a send fails, or close().
    bool isOpen() const { return open_.load(std::memory_order_acquire); }
    // One message; dropped while the pipe is not open. A send that fails
    // (Orvalink gone, or taking nothing for about a second) closes the pipe.
    void send(std::span<const std::uint8_t> message);
    // Ends the reader (it notices within one read wait) and closes the pipe,
    // after a send under way on another thread has ended (at most about a
    // second); sends after it are dropped.
    void close();

private:
    void run();

    bridge::PipeClientReceiver receiver_;  // the reader thread's
    // Sends hold it while they use the client; close() takes it before the
    // client goes, so no send meets a freed client.
    std::mutex sendMutex_;
    std::unique_ptr<platform::PipeClient> client_;
    std::thread thread_;
    std::atomic<bool> open_{false};
    std::atomic<bool> stopping_{false};
    bool opened_ = false;
};

}  // namespace quadrel::plugin
