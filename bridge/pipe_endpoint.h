// Where the server's messages go: the connected plug-in client, if any.
// Writes happen on the main thread and never wait for the client: what its
// pipe cannot take yet is kept, in order, until it reads, and a client that
// stops reading is let go. With no client connected the message is lost.
#pragma once

#include <cstdint>
#include <span>

namespace quadrel::bridge {

class PipeEndpoint {
public:
    virtual ~PipeEndpoint() = default;
    virtual bool connected() const = 0;
    // One message per call. Does nothing without a client.
    virtual void write(std::span<const std::uint8_t> message) = 0;
};

}  // namespace quadrel::bridge
