// PipeService: the plug-in bridge as the main window sees it. At start-up
// it is started, and starting it connects every active unit; the main window
// hands it the channel events (msg::kChannelChanged) and the pipe's own messages (msg::kPipeInput,
// msg::kModelListRequest); at shut-down it stops before the units go.
//
// The program serves plug-ins with PluginPipe; tests and tools that serve
// none use UnitsOnlyPipe, which only connects the units and drops every
// message meant for plug-ins.
// UI thread only.
#pragma once

#include <cstdint>

#include "bridge/server/pipe_surface.h"
#include "units/active_units.h"
#include "units/linking.h"
#include "units/message_queue.h"
#include "units/roster_host.h"

namespace quadrel::app {

// What the bridge works on; the application's, outliving the service.
struct PipeContext {
    units::RosterHost& host;
    units::ActiveUnits& units;
    units::Linking& linking;
    units::MessageQueue& queue;  // where the pipe thread posts msg::kPipeInput
    bridge::PipeSurface& surface;
};

class PipeService {
public:
    virtual ~PipeService() = default;
    // Connects every active unit of the roster (host.applyActiveList()),
    // then starts serving plug-ins.
    virtual void start(const PipeContext& context) = 0;
    virtual void stop() = 0;
    // A channel parameter changed (msg::kChannelChanged: event code, global channel).
    virtual void channelChanged(std::int64_t code, std::int64_t globalChannel) = 0;
    // msg::kPipeInput and msg::kModelListRequest, posted by the pipe's own thread.
    virtual void pipeMessage(const units::Message& message) = 0;
};

class UnitsOnlyPipe final : public PipeService {
public:
    void start(const PipeContext& context) override { (void)context.host.applyActiveList(); }
    void stop() override {}
    void channelChanged(std::int64_t, std::int64_t) override {}
    void pipeMessage(const units::Message&) override {}
};

}  // namespace quadrel::app
