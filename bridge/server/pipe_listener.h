// The pipe thread: serves one plug-in client at a time on the pipe socket.
// It only accepts, reads and hands each 3-byte message on (packed as
// byte 0 + byte 1 * 256 + byte 2 * 65536); it touches nothing else. A read of
// any other length is dropped; a message longer than 4 bytes ends that
// connection and the next client is served. While a client is connected no
// other can connect.
//
// Writes never wait (pipe_outbox.h): what the client's socket cannot take yet
// waits, in order, and the pipe thread sends it as the client reads. A client
// that takes nothing for a second while messages wait for it (or falls far
// behind) is disconnected as if it had left, and the next client is served.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bridge/pipe_endpoint.h"

namespace quadrel::bridge {

class PipeListener final : public PipeEndpoint {
public:
    using OnMessage = std::function<void(std::uint32_t packedBytes)>;  // called on the pipe thread

    PipeListener();
    ~PipeListener() override;  // stops
    PipeListener(const PipeListener&) = delete;
    PipeListener& operator=(const PipeListener&) = delete;

    // Creates the socket at `path` (its folder must be the user's own, mode
    // 0700; a stale socket file is replaced) and starts the thread. False,
    // with a one-line reason in `error`, when it cannot serve.
    bool start(const std::string& path, OnMessage onMessage, std::string& error);
    // Ends the thread in order, closes the connection and removes the socket
    // file. Safe to call twice.
    void stop();

    bool connected() const override;
    // Any thread (the UI thread in the program; the pipe thread may too,
    // from OnMessage). Returns without waiting for the client.
    void write(std::span<const std::uint8_t> message) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quadrel::bridge
