// OscRemote: the remote control's logic, without the socket. It takes the
// messages the server thread received from allowed senders, applies
// settings to the active units on the same road as an edit on the panel
// (the edit rules of quadrelctl edit, the redraws, the plug-in pipe's
// channel events, linking across units; the unit's EDITED indicator follows
// from the edit), answers queries and refusals, keeps the subscribers, and
// after each poll tick sends them every setting that changed since the last
// tick (whatever road changed it: panel, front panel, plug-in, settings
// file, OSC), the meters and clips, and unit status changes.
//
// Thread: everything here runs on the UI thread. Datagrams leave through an
// OscOutbox, which only queues them: nothing here waits on the network.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bridge/osc/osc_address.h"
#include "bridge/osc/osc_message.h"
#include "bridge/osc/osc_subscribers.h"
#include "bridge/osc/osc_values.h"
#include "bridge/server/pipe_surface.h"
#include "platform/clock.h"
#include "platform/datagram_socket.h"
#include "units/active_units.h"
#include "units/linking.h"
#include "units/message_queue.h"

namespace quadrel::osc {

// Where the remote control's datagrams go. Never blocks: the server thread
// sends them.
class OscOutbox {
public:
    virtual ~OscOutbox() = default;
    virtual void send(const platform::SocketAddress& to, std::vector<std::uint8_t> packet) = 0;
};

// What the remote control works on; the application's, outliving it.
struct OscContext {
    units::ActiveUnits& units;
    units::Linking& linking;
    units::MessageQueue& queue;  // the main window's queue
    bridge::PipeSurface& surface;
    platform::Clock& clock;
    OscOutbox& outbox;
};

class OscRemote {
public:
    explicit OscRemote(OscContext context);

    // One datagram from `from`: decoded, and each message handled. A
    // malformed datagram is dropped whole; false then.
    bool received(const platform::SocketAddress& from, std::span<const std::uint8_t> bytes);
    // One message from `from`.
    void handle(const platform::SocketAddress& from, const OscMessage& message);
    // After each poll tick.
    void pollTicked();

    const Subscribers& subscribers() const { return subscribers_; }
    // Messages refused since the start (answered with /quadrel/error).
    std::uint64_t refusals() const { return refusals_; }

private:
    UnitSnapshot snapshot(int unit);
    void reply(const platform::SocketAddress& to, OscMessage message);
    void refuse(const platform::SocketAddress& to, const std::string& path, const std::string& why);
    void sendToSubscribers(std::span<const OscMessage> messages);
    // The changes since the last announcement (every unit when there was
    // none), made the new announced state; appended to `out`.
    void collectChanges(std::vector<OscMessage>& out);
    void subscribe(const platform::SocketAddress& from, const OscMessage& message);

    // Applying (osc_apply.cpp): an error text, or nothing when applied.
    std::optional<std::string> apply(const Target& target, const OscArg& value);
    std::optional<std::string> applyEdit(int unit, std::vector<std::string> args);
    void refresh(int unit, bool forget);
    void postAbsoluteLink(int globalChannel);
    void postLink(int globalChannel);

    OscContext context_;
    Subscribers subscribers_;
    // What subscribers last heard of each unit; empty while nobody listens.
    std::vector<UnitSnapshot> announced_;
    std::uint64_t refusals_ = 0;
};

}  // namespace quadrel::osc
