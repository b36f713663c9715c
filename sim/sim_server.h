// SimServer: runs any number of simulated units in one process. Each unit
// listens on its own ADDRESS:6060; one shared socket on the broadcast
// address hands a broadcast Identify to every unit, and each answers from
// its own socket. One server thread polls all sockets (and the control
// channel), applies faults (including delayed replies, kept in a queue
// rather than slept on) and writes changed state back to the state folder
// every 200 ms and when it stops.
//
// Threads: the owner calls addUnit, start and stop; command() and withUnit()
// may be called from any thread while the server runs. Units are only
// touched under the server's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ipv4.h"
#include "sim/sim_unit.h"

namespace quadrel::sim {

struct SimOptions {
    std::uint64_t seed = 0;      // faults' random choices
    std::string stateFolder;     // empty: nothing is kept across restarts
    std::string controlPath;     // empty: no control socket
    bool verbose = false;        // trace requests on standard error
};

class SimServer {
public:
    using Options = SimOptions;

    explicit SimServer(SimOptions options);
    ~SimServer();  // stops the server
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Adds a unit before start(); its stored state is loaded now when a state
    // folder is set (warnings go to standard error). Name defaults to
    // "QUADREL n" (n = its position), the identifier to one derived from the
    // address. False (with the reason in *error when given) for a duplicate
    // address, a name over 15 characters, or a running server.
    bool addUnit(platform::Ipv4Address address, std::optional<std::string> name = std::nullopt,
                 std::optional<std::uint32_t> identifier = std::nullopt,
                 std::string* error = nullptr);

    // Binds the sockets (and the control socket) and starts the server
    // thread. False with the reason in `error` when a socket cannot be bound.
    [[nodiscard]] bool start(std::string& error);
    // Stops the thread, writes back state and closes the sockets. Idempotent.
    void stop();

    // One control command line; returns the reply line ("ok ..." / "error: ...").
    std::string command(std::string_view line);

    // Runs `f` on the unit under the server's lock; false when there is no
    // such unit. `f` must not call back into the server.
    bool withUnit(platform::Ipv4Address address, const std::function<void(SimUnit&)>& f);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quadrel::sim
