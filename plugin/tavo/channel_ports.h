// What a Tavo instance needs of the pipe to Orvalink for its one unit
// channel, and how the process group offers it. The group is the pipe client
// and keeps every channel's record as Orvalink reports it and every unit's
// emulation names, with one GroupPort per global channel index (found
// through GroupPorts). An instance claims its channel through ChannelPorts
// when it is initialised and releases it by destroying the ChannelPort it
// got. Both speak of the same record and the same names; tests put fakes in
// place of either.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/pipe_client_receiver.h"
#include "platform/clock.h"

namespace quadrel::plugin {

// A unit's emulation names, line-feed separated, and how many there are
// (0 when no list arrived). A copy: the reader thread keeps writing the
// group's.
struct UnitNamesText {
    std::string text;
    int names = 0;
};

// The group's side of one channel: the channel's record, the unit's names,
// and a way to send a value (which the group also stores as if it had been
// received, without marking it received).
class GroupPort {
public:
    virtual ~GroupPort() = default;

    virtual int globalChannel() const = 0;
    // Claims the channel for the instance (sends the claim, asks for the
    // unit's list and the channel's state and waits for them, at most about
    // ten seconds) and releases it again. Without Orvalink neither does anything.
    virtual void claim() = 0;
    virtual void release() = 0;
    // Sends a pipe parameter's wire value for this channel and stores it in
    // the channel's record (the received mask is left alone).
    virtual void sendAndStore(int parameter, int wireValue) = 0;
    // A copy of the channel's record.
    virtual bridge::ChannelRecord state() const = 0;
    // Clears one parameter's bit of the received mask (to wait for the next value).
    virtual void clearReceived(int parameter) = 0;
    virtual UnitNamesText unitNames() const = 0;
    // The clock the group waits with; waits of the instance use it too.
    virtual platform::Clock& clock() const = 0;
};

// Implemented by the group: the port of a global channel index 0-127.
class GroupPorts {
public:
    virtual ~GroupPorts() = default;
    virtual GroupPort& groupPort(int globalChannel) = 0;
};

// An instance's hold on its channel.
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
    // The emulation names of the channel's unit.
    virtual UnitNamesText emulationList() const = 0;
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
