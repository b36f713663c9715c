// What the plug-in bridge costs, against simulated units on the test network
// and a real pipe client:
//   - plug-in change to unit: from a gain value message written by the
//     plug-in until the simulated unit holds the new gain; floor 1 ms (the
//     edit wakes the unit's idle worker at once, which waits 1 ms before
//     every send), 11 ms when the worker is in its 10 ms period because an
//     earlier push is still being repeated;
//   - the meter stream: the main thread's work for one poll's meter events
//     of 32 units x 4 channels (128 value messages written to the pipe),
//     next to the 100 ms poll period it has to fit in.
// Runs only in the private network (scripts/checks/bench.sh, scripts/run/isolated).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/pipe_protocol.h"
#include "bridge/server/pipe_listener.h"
#include "bridge/server/pipe_server.h"
#include "bridge/server/pipe_surface.h"
#include "link/udp_transport.h"
#include "platform/micro_clock.h"
#include "platform/pipe_socket.h"
#include "platform/posix_network.h"
#include "sim/sim_server.h"
#include "bench/percentile.h"
#include "tests/support/scripted_shell.h"
#include "units/link_messages.h"
#include "units/messages.h"
#include "units/parameter_image.h"
#include "units/roster.h"
#include "units/unit_session.h"

namespace {

using namespace quadrel;
using Clock = std::chrono::steady_clock;

constexpr int kUnits = 32;

platform::Ipv4Address unitAddress(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

using bench::percentile;

struct NoSurface final : bridge::PipeSurface {
    void redrawMaster(int) override {}
    void redrawStrip(int, int) override {}
    void redrawGainKnob(int, int) override {}
    void showLinkLabel(int, int, int) override {}
    void redrawClip(int, int) override {}
};

// Orvalink's side (units, server, pipe thread) and a plug-in client that
// reads everything on a thread of its own.
struct World {
    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    std::unique_ptr<sim::SimServer> sim;
    test::ScriptedShell shell;
    std::unique_ptr<units::UnitSession> session;
    NoSurface surface;
    bridge::PipeListener listener;
    std::unique_ptr<bridge::PipeServer> server;
    std::string folder;
    std::unique_ptr<platform::PipeClient> client;
    std::thread reader;
    std::atomic<std::uint64_t> received{0};

    World() {
        sim = std::make_unique<sim::SimServer>(sim::SimServer::Options{});
        for (int i = 0; i < kUnits; ++i) sim->addUnit(unitAddress(i));
        std::string error;
        if (!sim->start(error)) std::fprintf(stderr, "simulator: %s\n", error.c_str());
        (void)transport.startNetwork();
        session = std::make_unique<units::UnitSession>(units::SessionSetup{
            .transport = transport, .clock = platform::MicroClock::process(), .shell = shell});
        units::Roster roster;
        for (int i = 0; i < kUnits; ++i) {
            units::UnitRecord r;
            r.address = unitAddress(i);
            (void)roster.persistent().active.append(r);
        }
        roster.resetWorking();
        (void)session->active().applyActiveList(roster);
        server = std::make_unique<bridge::PipeServer>(bridge::PipeServerContext{
            session->active(), session->linking(), session->messages(), listener, surface});

        char name[] = "/tmp/pipe-bench-XXXXXX";
        folder = ::mkdtemp(name) ? name : "";
        units::MessageQueue& queue = session->messages();
        if (!listener.start(folder + "/Orvalink",
                            [&queue](std::uint32_t p) { queue.post(units::msg::kPipeInput, p, 0); },
                            error))
            std::fprintf(stderr, "pipe: %s\n", error.c_str());
        server->markStarted();
        for (int tries = 0; !client && tries < 100; ++tries) {
            client = platform::PipeClient::connect(folder + "/Orvalink", error);
            if (!client) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!client) std::fprintf(stderr, "client: %s\n", error.c_str());
        reader = std::thread([this] {
            std::array<std::uint8_t, 512> buffer{};
            std::size_t length = 0;
            while (client->receive(buffer, length, -1) == platform::PipeClient::ReadStatus::Chunk)
                received.fetch_add(1);
        });
        fromPlugin(0, 0, bridge::param::kPresence, bridge::presence::kHello);
    }
    ~World() {
        listener.stop();  // ends the client's reads
        if (reader.joinable()) reader.join();
        client.reset();
        server.reset();
        session.reset();
        std::filesystem::remove_all(folder);
    }
    // The main window's message handling, until the queue is empty.
    void pump() {
        while (auto m = session->messages().take()) {
            if (server->handle(*m)) continue;
            (void)units::handleLinkMessage(*m, session->linking());
        }
    }
    void fromPlugin(int unit, int channel, int parameter, int value) {
        const bridge::ValueBytes b = bridge::encodeValueMessage(unit, channel, parameter, value);
        (void)client->send(b);
    }
};

World& world() {
    static World w;
    return w;
}

// A gain from the plug-in, through the pipe and the main thread's handling,
// until the simulated unit's channel word holds it.
void BM_PluginChangeToUnit(benchmark::State& state) {
    World& w = world();
    std::vector<double> ms;
    int wire = 38;
    for (auto _ : state) {
        wire = wire == 100 ? 38 : wire + 1;
        const auto start = Clock::now();
        w.fromPlugin(0, 0, bridge::param::kGain, wire);
        const auto code = static_cast<std::uint32_t>(wire - bridge::kMicGainOffset);
        bool held = false;
        while (!held) {
            w.pump();
            w.sim->withUnit(unitAddress(0), [&](sim::SimUnit& u) {
                held = units::channel_word::micCode(u.parameters()[units::word::channel(0)]) == code;
            });
            if (!held) std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1e3);
        // Spread the changes over the sync period, as automation's would be.
        std::this_thread::sleep_for(std::chrono::microseconds(3'000 + 1'700 * (ms.size() % 7)));
    }
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["floor_ms"] = link::kMinPreSendWait / 1000.0;
    state.counters["floor_busy_ms"] = static_cast<double>(units::kWorkerPushRetry.count()) + link::kMinPreSendWait / 1000.0;
}
BENCHMARK(BM_PluginChangeToUnit)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// One poll's meter events for every channel of 32 units, handled and
// written to the pipe.
void BM_MeterStream32Units(benchmark::State& state) {
    World& w = world();
    w.pump();
    std::vector<double> us;
    const std::uint64_t before = w.received.load();
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int g = 0; g < kUnits * 4; ++g)
            w.session->messages().post(units::msg::kChannelChanged, bridge::param::kMeter, g);
        w.pump();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Every meter value reached the client.
    const std::uint64_t want = before + static_cast<std::uint64_t>(state.iterations()) * kUnits * 4;
    for (int i = 0; i < 500 && w.received.load() < want; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (w.received.load() < want) state.SkipWithError("meter messages were lost");
    state.counters["messages_per_poll"] = kUnits * 4;
    state.counters["p50_us"] = percentile(us, 0.50);
    state.counters["p99_us"] = percentile(us, 0.99);
    state.counters["share_of_100ms_pct"] = percentile(us, 0.50) / 1000.0;
}
BENCHMARK(BM_MeterStream32Units)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
