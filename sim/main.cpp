// quadrel-sim: simulated Quadrel units for trying the application and for
// integration tests without hardware.
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/server_socket.h"
#include "sim/command_line.h"
#include "sim/sim_server.h"

namespace {

// This is the only state the signal handlers touch. volatile sig_atomic_t is the type a handler
// may write, and the main loop polls it.
volatile std::sig_atomic_t gStop = 0;

extern "C" void onSignal(int) { gStop = 1; }

// Client mode: one command line out, one reply line back.
int sendCommand(const std::string& path, const std::string& line) {
    std::string error;
    auto stream = quadrel::platform::UnixStream::connect(path, error);
    if (!stream) {
        std::fprintf(stderr, "quadrel-sim: %s\n", error.c_str());
        return 1;
    }
    const std::string out = line + "\n";
    if (!stream->sendAll(out)) {
        std::fprintf(stderr, "quadrel-sim: cannot send to %s\n", path.c_str());
        return 1;
    }
    std::string reply;
    // Reads until a newline arrives. Each wait is bounded separately, so a reply that trickles in
    // can take longer in total than one wait.
    while (reply.find('\n') == std::string::npos) {
        if (!stream->waitReadable(5'000'000)) {
            std::fprintf(stderr, "quadrel-sim: no reply from %s\n", path.c_str());
            return 1;
        }
        std::array<char, 4096> chunk{};
        std::size_t count = 0;
        const auto rs = stream->receive(chunk, count);
        // When the peer closes, whatever arrived is used. Without a newline, find returns npos and
        // substr keeps the whole text.
        if (rs == quadrel::platform::UnixStream::ReadStatus::Closed) break;
        if (rs == quadrel::platform::UnixStream::ReadStatus::Data) reply.append(chunk.data(), count);
    }
    reply = reply.substr(0, reply.find('\n'));
    std::printf("%s\n", reply.c_str());
    // The exit status is 0 only for a reply that begins with ok.
    return reply.rfind("ok", 0) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quadrel::sim;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --version is recognised only as the sole argument; combined with others, it goes to the
    // parser.
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("quadrel-sim %s\n", QUADREL_VERSION);
        return 0;
    }
    std::string error;
    const auto cl = parseCommandLine(args, error);
    if (!cl) {
        std::fprintf(stderr, "quadrel-sim: %s\n", error.c_str());
        // The exit status is 2 for bad arguments or failed setup, and 1 for a failure to start the
        // server.
        return 2;
    }
    if (cl->help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (cl->send) return sendCommand(cl->options.controlPath, *cl->send);

    SimServer server(cl->options);
    // Units are added before the control commands run, so those commands can refer to them. Any
    // command reply not starting with ok aborts before the server starts.
    for (const UnitOption& u : cl->units) {
        if (!server.addUnit(u.address, u.name, u.identifier, &error)) {
            std::fprintf(stderr, "quadrel-sim: %s\n", error.c_str());
            return 2;
        }
    }
    for (const std::string& c : cl->controlCommands) {
        const std::string reply = server.command(c);
        if (reply.rfind("ok", 0) != 0) {
            std::fprintf(stderr, "quadrel-sim: %s: %s\n", c.c_str(), reply.c_str());
            return 2;
        }
    }
    // The handlers are installed before the server starts, so an early SIGINT or SIGTERM still
    // ends in server.stop().
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (!server.start(error)) {
        std::fprintf(stderr, "quadrel-sim: %s\n", error.c_str());
        return 1;
    }
    // The control channel's unit list, one unit per line.
    std::string list = server.command("units");
    if (list.rfind("ok ", 0) == 0) list.erase(0, 3);
    // Turns the "; "-separated list into indented lines. The search resumes at the replacement,
    // which contains no "; ". For example, "a; b" becomes a, a newline, two blanks and b.
    for (std::size_t at = list.find("; "); at != std::string::npos; at = list.find("; ", at))
        list.replace(at, 2, "\n  ");
    std::fprintf(stderr, "quadrel-sim: running %s\n", list.c_str());
    while (gStop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Reached only once a signal has set gStop.
    server.stop();
    return 0;
}
