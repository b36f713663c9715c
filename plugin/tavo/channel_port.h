// What a Tavo instance needs of the pipe to Orvalink for its one unit
// channel. The process group implements it (it is the pipe client and keeps
// the channel state records and the units' emulation name lists); an instance
// claims its channel through ChannelPorts when it is initialised and releases
// it by destroying the port. Tests put a fake in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/pipe_client_receiver.h"

namespace quadrel::plugin {

// A unit's emulation names, line-feed separated, and how many there are
// (0 when no list arrived).
struct EmulationList {
    std::string text;
    int count = 0;
};

class ChannelPort {
public:
    virtual ~ChannelPort() = default;  // releases the channel

    // Orvalink was reached when the module started (sends go somewhere).
    virtual bool bound() const = 0;
    // Orvalink can answer now: bound, and not gone since. Nothing waits for
    // an answer while it cannot.
    virtual bool pipeOpen() const { return bound(); }
    // Sends a pipe parameter's wire value for this channel and stores it into
    // the channel's record as a received value would be stored, without
    // marking it received. Dropped silently while the pipe is closed.
    virtual void sendAndStore(int parameter, int wire) = 0;
    // The channel's record as it stands (the reader thread keeps writing it).
    virtual bridge::ChannelRecord record() const = 0;
    // Clears bits of the channel's received mask (bit p: parameter p).
    virtual void clearReceived(std::uint32_t bits) = 0;
    // The emulation name list of the channel's unit.
    virtual EmulationList emulationList() const = 0;
};

// Implemented by the process group next to the framework's Group.
class ChannelPorts {
public:
    virtual ~ChannelPorts() = default;
    // Claims the channel (global channel index 0-127) for an instance, waiting
    // for Orvalink's answer as the claim does; nullptr when the index is out
    // of range.
    virtual std::unique_ptr<ChannelPort> claimChannel(int globalChannel) = 0;
};

}  // namespace quadrel::plugin
