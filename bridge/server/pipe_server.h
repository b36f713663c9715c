// PipeServer: Orvalink's end of the plug-in pipe, without the pipe itself.
// It takes what the pipe thread received (msg::kPipeInput), applies plug-in
// values to the active units the way the surface's own edits do, and sends
// the plug-in channel values, meters, indicators and emulation name lists
// when the application announces a change (msg::kChannelChanged) or the
// plug-in asks (msg::kModelListRequest).
//
// Thread: everything here runs on the UI thread, in the order the main
// window's messages arrive. The pipe thread never calls in; it posts
// msg::kPipeInput.
//
// What it keeps:
//   - the started flag: until the bridge is started every message is
//     dropped;
//   - the plug-in presence: entered by a hello, left by a goodbye only (a
//     client that goes away without one leaves it set). Without it nothing
//     is sent and changes, requests and identify are ignored;
//   - the last-sent table, which keeps unchanged values off the pipe (the
//     meter is exempt: it goes out on every poll);
//   - per unit, the emulation page and the emulation name list the plug-in
//     was given (emulation_names.h): a catalogue longer than a plug-in holds
//     is given cut, with the models the unit's channels have kept in it, and
//     every emulation position sent or taken indexes that list. A channel
//     whose model the list does not hold (taken after the list was given) is
//     not announced until the next list request lists it.
//
// Addressing limits: the pipe carries 5 bits of unit index and the client
// keeps 128 channels, so units 32 and beyond are never addressed (nothing is
// sent for them) and the unit-count reply counts at most 32 units.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/pipe_endpoint.h"
#include "bridge/server/last_sent_table.h"
#include "bridge/server/pipe_surface.h"
#include "units/active_units.h"
#include "units/linking.h"
#include "units/message_queue.h"

namespace quadrel::bridge {

// What the server works on. Everything outlives the server.
struct PipeServerContext {
    units::ActiveUnits& units;
    units::Linking& linking;
    units::MessageQueue& queue;  // the main window's queue
    PipeEndpoint& endpoint;
    PipeSurface& surface;
};

class PipeServer {
public:
    explicit PipeServer(PipeServerContext context);

    // Start-up, once the active units are connected: messages count from now.
    void markStarted() { started_ = true; }
    bool started() const { return started_; }
    bool presence() const { return presence_; }

    // msg::kChannelChanged, msg::kPipeInput and msg::kModelListRequest; true
    // when `message` was one of them.
    bool handle(const units::Message& message);

    // msg::kChannelChanged: `code` is a pipe parameter 0-15, 100 (forget the channel's
    // last-sent values) or 7 (answer a hello).
    void channelChanged(std::int64_t code, std::int64_t globalChannel);
    // msg::kPipeInput: the three received bytes, byte 0 + byte 1 * 256 + byte 2 * 65536.
    void pipeInput(std::uint32_t packedBytes);
    // msg::kModelListRequest: the unit's emulation name list for the channel that asked.
    void modelListRequest(std::int64_t unit, std::int64_t channel);

    const LastSentTable& lastSent() const { return lastSent_; }
    int emulationPage(int unit);
    // The unit's emulation name list as the plug-in was last given it
    // (empty: not yet built).
    const std::vector<std::string>& emulationNames(int unit);

private:
    struct UnitState {
        const units::UnitController* owner = nullptr;
        std::uint32_t identifier = 0;
        int page = 0;
        std::vector<std::string> names;
    };

    // The controller at roster position `unit` that the pipe can address.
    units::UnitController* addressable(int unit);
    // The unit's page and list, started afresh when another unit took its place.
    UnitState& state(int unit, units::UnitController& controller);
    // The list the plug-in was last given (built first when there is none):
    // every emulation position sent or taken indexes it.
    const std::vector<std::string>& namesOf(int unit, units::UnitController& controller);
    // The list to give the plug-in now (emulation_names.h): the names it
    // holds already keep their positions.
    void buildNames(UnitState& s, units::UnitController& controller);

    // Sending, for pipe-addressable units only.
    void sendValue(int unit, int channel, int parameter, int wire);
    void sendSwitchesFollowUp(int unit, int channel, const units::ParameterImage& image);
    void sendPresenceReplies();
    void sendMeter(int globalChannel);
    void sendIfChanged(int globalChannel, int parameter);
    // The decoded value of `parameter` for the channel, or -1 when there is
    // none to send.
    std::int32_t readDecoded(int unit, int channel, int parameter);

    // Plug-in values (pipe_apply.cpp).
    void apply(int unit, int channel, int parameter, int decoded, int wire);
    void applyModel(int unit, int channel, int value);
    void applyGain(int unit, int channel, int wire);
    void applyInput(int unit, int channel, int value);
    void applySwitches(int unit, int channel, int bits);
    void applySessionSaver(int unit, int channel, bool on);
    // Sets the dirty flag, redraws the master section and every strip, and
    // announces each of the unit's channels.
    void refresh(int unit, bool forget);
    void postAbsoluteLink(int globalChannel);
    void postLink(int globalChannel);

    PipeServerContext context_;
    bool started_ = false;
    bool presence_ = false;
    LastSentTable lastSent_;
    std::array<UnitState, kMaxUnits> units_{};
};

}  // namespace quadrel::bridge
