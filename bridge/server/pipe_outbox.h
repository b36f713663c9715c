// PipeOutbox: what Orvalink has written to its pipe client and the client's
// socket has not taken yet, and since when the client has taken nothing.
//
// Writes never wait, so that a client that stops reading cannot hold the
// application's window. A message goes out at once when nothing waits before
// it and the socket has room; otherwise it waits here, in order, and the pipe
// thread sends it once the client has read. A client that reads gets every
// message in order, exactly as if the writes had waited for it.
//
// A client that takes nothing for kStallMicros while messages wait, or lets
// more pile up than the outbox keeps, has stopped reading: it is given up
// (what waits and whatever is written after is dropped) and the pipe thread
// ends its connection, as if it had left; its messages would be lost anyway.
// A client that has gone is not given up here: the pipe thread still reads
// what it sent last and sees it leave; until then writes are dropped.
//
// No lock and no clock of its own: the listener calls it under its lock and
// passes the time, so its rules are tested with made-up times and sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "platform/pipe_socket.h"

namespace quadrel::bridge {

class PipeOutbox {
public:
    // Hands one message to the client's socket without waiting.
    using TrySend = std::function<platform::PipeSend(std::span<const std::uint8_t>)>;

    // How long a client may take nothing while messages wait for it.
    static constexpr std::uint64_t kStallMicros = 1'000'000;
    // What is kept for a client that is behind, by count and by bytes: far
    // more than the server writes in a burst (every value of all 128
    // channels, 1.5 k messages, with every unit's name list, 64 KiB).
    static constexpr std::size_t kMaxMessages = 8192;
    static constexpr std::size_t kMaxBytes = 256 * 1024;

    // One message: what waits goes out first, as far as the socket takes it.
    enum class Written {
        Sent,     // the socket took it
        Queued,   // it waits behind others, or for room
        Dropped,  // the client is gone or given up
    };
    [[nodiscard]] Written write(std::span<const std::uint8_t> message, std::uint64_t nowMicros,
                                const TrySend& send);
    // Sends what waits, oldest first, until the socket refuses or nothing is
    // left. Each message the socket takes counts as the client reading.
    void flush(std::uint64_t nowMicros, const TrySend& send);

    bool pending() const { return !queue_.empty(); }
    // True once the client let more pile up than is kept, or took nothing
    // for kStallMicros while messages waited.
    bool givenUp(std::uint64_t nowMicros) const;
    // While messages wait: how long from `nowMicros` until a client that
    // takes nothing more is given up (0: it is).
    std::uint64_t microsLeft(std::uint64_t nowMicros) const;
    // Empty again, for the next client.
    void reset();

private:
    void drop();

    std::deque<std::vector<std::uint8_t>> queue_;
    std::size_t bytes_ = 0;
    std::uint64_t lastTakenMicros_ = 0;  // while messages wait: the client's last read (or the first refusal)
    bool gone_ = false;
    bool overflowed_ = false;
};

}  // namespace quadrel::bridge
