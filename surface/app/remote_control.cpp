/*
 * Takes the OSC options from the command line and merges them with the stored choice into a
 * RemoteControlConfig. It then runs the OSC remote: start checks the allowed-senders list, builds
 * the remote over the shared context, and starts the server, whose thread posts kOscInput to the
 * queue. received drains the server's requests into the remote on the UI thread. A failed start is
 * reported through refuse and leaves no remote, so received and pollTicked then do nothing.
 */
#include "surface/app/remote_control.h"

#include <cstdio>

#include "platform/bound_udp_socket.h"
#include "platform/number_text.h"

namespace quadrel::app {

namespace {

// The listen address used unless --osc-listen or the stored all-interfaces choice applies.
constexpr platform::Ipv4Address kLoopback = platform::Ipv4Address::fromOctets(127, 0, 0, 1);

// Every local interface as a subnet, passed to parseAllowed along with the allowed-senders text.
std::vector<osc::Subnet> localSubnets() {
    std::vector<osc::Subnet> out;
    for (const platform::InterfaceSubnet& s : platform::interfaceSubnets())
        out.push_back(osc::subnetOf(s.address, s.prefixLength));
    return out;
}

// Reports a failed start twice: one line on standard error and a warning box with only OK, whose
// answer is ignored.
void refuse(units::Shell& shell, const std::string& where, const std::string& why) {
    std::fprintf(stderr, "orvalink: no OSC remote control on %s: %s\n", where.c_str(), why.c_str());
    (void)shell.ask(units::MessageBox{"Orvalink cannot serve OSC on " + where + ": " + why +
                                          ".\nThe remote control is off for this run; Quadrel > Remote "
                                          "Control... chooses another port.",
                                      std::string(kRemoteControlCaption), units::Icon::Warning,
                                      units::Buttons::Ok});
}

}  // namespace

std::optional<RemoteControlOptions> takeRemoteControlOptions(std::vector<std::string>& args,
                                                             std::string& error) {
    RemoteControlOptions options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // "--osc-port=8000" splits into the name "--osc-port" and the value "8000". Only arguments
        // starting with --osc- are split, and an unknown one such as --osc-foo=1 is put back whole
        // from args[i], not from the cut name.
        if (const std::size_t eq = name.find('='); eq != std::string::npos && name.rfind("--osc-", 0) == 0) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name != "--osc-port" && name != "--osc-listen") {
            rest.push_back(args[i]);
            continue;
        }
        // In the separate form the next argument is the value and is consumed, so "--osc-port
        // 9000" takes two slots. A trailing option with no value fails.
        if (!value) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            value = args[++i];
        }
        if (name == "--osc-port") {
            // "0" or "70000" fails the range check. Any value that passes fits in uint16_t, so the
            // cast below is exact.
            const auto port = platform::parseNumber<int>(*value);
            if (!port || *port < 1 || *port > 65535) {
                error = "--osc-port: '" + *value + "' is not a port (1-65535)";
                return std::nullopt;
            }
            options.port = static_cast<std::uint16_t>(*port);
        } else {
            // The address is only validated here. The text is kept and parsed again by
            // resolveRemoteControl, which dereferences that result on the strength of this check.
            if (!platform::Ipv4Address::parse(*value)) {
                error = "--osc-listen: '" + *value + "' is not an IPv4 address";
                return std::nullopt;
            }
            // A repeated option overwrites the earlier value, so the last one wins.
            options.listen = *value;
        }
    }
    // args keeps only the unrecognised arguments, in their original order. On error it was left
    // untouched, since every failure returns before this move.
    args = std::move(rest);
    return options;
}

RemoteControlConfig resolveRemoteControl(const persist::RemoteControlChoice& stored,
                                         const RemoteControlOptions& options) {
    RemoteControlConfig config;
    config.allowed = stored.allowed;
    // Either option alone turns the server on, even when the stored choice is off.
    config.on = stored.on || options.port || options.listen;
    config.listen.port = options.port.value_or(stored.port);
    if (options.listen)
        config.listen.address = *platform::Ipv4Address::parse(*options.listen);
    else if (stored.allInterfaces && !options.port)
        config.listen.address = platform::Ipv4Address{0};
    else
        config.listen.address = kLoopback;
    return config;
}

RemoteControl::~RemoteControl() { stop(); }

void RemoteControl::start(const RemoteControlContext& context) {
    // When off, nothing starts, so serving() stays false and describe() gives "no OSC".
    if (!config_.on) return;
    const std::string where = config_.listen.address.toString() + ":" + std::to_string(config_.listen.port);
    // On loopback nobody else can reach the socket: the list is not needed.
    const bool loopback = config_.listen.address.octet(0) == 127;
    // A list that fails to parse refuses the start before any remote or socket exists.
    const osc::ParsedAllowed allowed = osc::parseAllowed(loopback ? "" : config_.allowed, localSubnets());
    if (!allowed.allowed) return refuse(context.shell, where, "the allowed senders: " + allowed.error);
    // The remote is handed a reference to server_. If the server then fails to start, the remote
    // is discarded again.
    remote_ = std::make_unique<osc::OscRemote>(
        osc::OscContext{context.units, context.linking, context.queue, context.surface, context.clock, server_});
    units::MessageQueue& queue = context.queue;
    std::string error;
    // The callback posts only a bare kOscInput. What arrived is fetched later by received()
    // through take().
    if (!server_.start(config_.listen, *allowed.allowed, [&queue] { queue.post(kOscInput, 0, 0); }, error)) {
        remote_.reset();
        refuse(context.shell, where, error);
    }
}

std::string RemoteControl::describe() const {
    // The serving branch reports the server's own port(); the failure branch reports the
    // configured one.
    if (serving()) return "serving OSC on " + config_.listen.address.toString() + ":" + std::to_string(port());
    if (config_.on) return "OSC could not be served on port " + std::to_string(config_.listen.port);
    return "no OSC";
}

void RemoteControl::stop() {
    // The server is stopped before the remote it was given is destroyed. The destructor also runs
    // this.
    server_.stop();
    remote_.reset();
}

void RemoteControl::received() {
    if (!remote_) return;
    // Each request carries its sender and possibly several messages, and every message is handled
    // with that sender.
    for (const osc::OscRequest& request : server_.take())
        for (const osc::OscMessage& m : request.messages) remote_->handle(request.from, m);
}

void RemoteControl::pollTicked() {
    if (remote_) remote_->pollTicked();
}

}  // namespace quadrel::app
