// RemoteControl: Orvalink's OSC remote control as the main window runs it -
// the server's socket and thread, and the remote control's logic on the UI
// thread. The main window starts it once the active units are connected,
// hands it the server's message (kOscInput) and each poll tick, and stops
// it before the units go. A port that cannot be bound is said once, in a
// message box and on standard error, and the program runs on without it.
//
// What it serves comes from the stored choice and the command line
// (--osc-port PORT, --osc-listen ADDRESS), the command line winning for the
// run: resolveRemoteControl.
//
// UI thread only (the server's thread touches nothing here but the queue).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/osc/osc_remote.h"
#include "bridge/osc/osc_server.h"
#include "persist/store/remote_control_value.h"
#include "platform/clock.h"
#include "units/message_queue.h"
#include "units/messages.h"
#include "units/shell.h"

namespace quadrel::app {

using units::msg::kOscInput;
inline constexpr std::string_view kRemoteControlCaption = "Remote Control";

// What this run serves.
struct RemoteControlConfig {
    bool on = false;
    platform::SocketAddress listen;
    std::string allowed = "local";  // used beyond loopback
};

struct RemoteControlOptions {
    std::optional<std::uint16_t> port;  // --osc-port
    std::optional<std::string> listen;  // --osc-listen
};

// Takes --osc-port PORT and --osc-listen ADDRESS (also as --opt=value) out
// of `args`, leaving the rest. nullopt with `error` for a bad value or a
// missing one.
std::optional<RemoteControlOptions> takeRemoteControlOptions(std::vector<std::string>& args,
                                                             std::string& error);

// The command line wins over the stored choice: either option turns the
// server on for this run (on 127.0.0.1 unless --osc-listen says where, on the
// stored port unless --osc-port says which).
RemoteControlConfig resolveRemoteControl(const persist::RemoteControlChoice& stored,
                                         const RemoteControlOptions& options);

struct RemoteControlContext {
    units::ActiveUnits& units;
    units::Linking& linking;
    units::MessageQueue& queue;
    bridge::PipeSurface& surface;
    platform::Clock& clock;
    units::Shell& shell;  // says when the server cannot start
};

class RemoteControl {
public:
    explicit RemoteControl(RemoteControlConfig config) : config_(std::move(config)) {}
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    void start(const RemoteControlContext& context);
    void stop();
    // kOscInput: handles what the server received.
    void received();
    void pollTicked();

    bool serving() const { return server_.running(); }
    // What this run serves, in a few words.
    std::string describe() const;
    std::uint16_t port() const { return server_.port(); }
    const osc::OscRemote* remote() const { return remote_.get(); }

private:
    RemoteControlConfig config_;
    osc::OscServer server_;
    std::unique_ptr<osc::OscRemote> remote_;
};

}  // namespace quadrel::app
