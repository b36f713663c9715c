// What a plug-in instance needs of the group for its one unit channel: the
// channel's state as Orvalink reports it, the unit's emulation names, and a
// way to send a value (which the group also stores as if it had been
// received, without marking it received). The group keeps one port per
// global channel index; an instance finds them through GroupPorts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace quadrel::plugin {

// A copy of one channel's record: the 14 wire-value bytes (see the record
// column of the pipe parameters) and the mask of parameters received.
struct ChannelState {
    std::array<std::uint8_t, 14> bytes{};
    std::uint32_t receivedMask = 0;
};

// A unit's emulation names: line feeds between names, and their number
// (0 when no list arrived).
struct UnitNamesText {
    std::string text;
    int names = 0;
};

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
    virtual ChannelState state() const = 0;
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

}  // namespace quadrel::plugin
