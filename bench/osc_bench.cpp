// What the OSC remote control costs, against 32 simulated units on the test
// network, through the real server thread and loopback sockets:
//   - OSC message to unit: from a gain message sent by a client until the
//     simulated unit holds the new gain, next to the same gain set on the
//     unit's current image as a panel edit does (the same floor: the edit
//     wakes the unit's idle worker, which waits 1 ms before every send);
//   - feeding eight subscribers: one poll tick's work for 32 units (every
//     unit compared with what the subscribers last heard, 128 meters and
//     128 clip states encoded once and sent to each subscriber), as the
//     process's CPU time (UI thread and server thread) per tick and as the
//     UI thread's share alone, next to the 100 ms poll period.
// Runs only in the private network (scripts/checks/bench.sh, scripts/run/isolated).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/percentile.h"
#include "bridge/osc/osc_remote.h"
#include "bridge/osc/osc_server.h"
#include "bridge/server/pipe_surface.h"
#include "link/udp_transport.h"
#include "platform/bound_udp_socket.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "sim/sim_server.h"
#include "tests/support/scripted_shell.h"
#include "units/edits.h"
#include "units/link_messages.h"
#include "units/parameter_image.h"
#include "units/roster.h"
#include "units/unit_session.h"

namespace {

using namespace quadrel;
using Clock = std::chrono::steady_clock;
using bench::percentile;

constexpr int kUnits = 32;
constexpr int kSubscribers = 8;
constexpr platform::Ipv4Address kLoopback = platform::Ipv4Address::fromOctets(127, 0, 0, 1);

platform::Ipv4Address unitAddress(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Orvalink's side (units with their workers, the remote control, its server
// thread) and OSC clients on loopback sockets of their own.
struct World {
    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    std::unique_ptr<sim::SimServer> sim;
    test::ScriptedShell shell;
    std::unique_ptr<units::UnitSession> session;
    bridge::NoPipeSurface surface;
    osc::OscServer server;
    std::unique_ptr<osc::OscRemote> remote;
    std::unique_ptr<platform::BoundUdpSocket> client;
    std::vector<std::unique_ptr<platform::BoundUdpSocket>> subscribers;
    platform::SocketAddress serverAddress;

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
        remote = std::make_unique<osc::OscRemote>(osc::OscContext{session->active(), session->linking(),
                                                                  session->messages(), surface,
                                                                  platform::MicroClock::process(), server});
        osc::AllowedSenders loopbackOnly;
        if (!server.start({kLoopback, 0}, loopbackOnly, [] {}, error))
            std::fprintf(stderr, "server: %s\n", error.c_str());
        serverAddress = {kLoopback, server.port()};
        client = platform::BoundUdpSocket::open({kLoopback, 0}, error);
        for (int i = 0; i < kSubscribers; ++i)
            subscribers.push_back(platform::BoundUdpSocket::open({kLoopback, 0}, error));
    }
    ~World() {
        server.stop();
        remote.reset();
        session.reset();
    }
    // The main window's handling of what the server received and of the
    // queue, until both are empty.
    void pump() {
        for (const osc::OscRequest& r : server.take())
            for (const osc::OscMessage& m : r.messages) remote->handle(r.from, m);
        while (auto m = session->messages().take()) (void)units::handleLinkMessage(*m, session->linking());
    }
    bool unitHoldsGain(int db) {
        bool held = false;
        sim->withUnit(unitAddress(0), [&](sim::SimUnit& u) {
            held = units::channel_word::gainDb(u.parameters()[units::word::channel(0)]) == db;
        });
        return held;
    }
    // Every datagram waiting at a socket; the messages in them.
    static std::size_t drain(platform::BoundUdpSocket& s) {
        std::vector<std::uint8_t> buffer(65536);
        std::size_t messages = 0;
        for (;;) {
            const platform::ReceiveResult r = s.receive(buffer);
            if (r.nothingQueued || r.length < 0) return messages;
            messages += osc::decodePacket(std::span(buffer.data(), static_cast<std::size_t>(r.length))).messages.size();
        }
    }
};

World& world() {
    static World w;
    return w;
}

template <class Change>
void changeToUnit(benchmark::State& state, Change&& change) {
    World& w = world();
    std::vector<double> ms;
    int db = 20;
    for (auto _ : state) {
        db = db == 70 ? 20 : db + 1;
        const auto start = Clock::now();
        change(w, db);
        while (true) {
            w.pump();
            if (w.unitHoldsGain(db)) break;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1e3);
        std::this_thread::sleep_for(std::chrono::microseconds(3'000 + 1'700 * (ms.size() % 7)));
    }
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}

// A gain message from an OSC client, through the server thread and the main
// thread's handling, until the simulated unit's channel word holds it.
void BM_OscChangeToUnit(benchmark::State& state) {
    changeToUnit(state, [](World& w, int db) {
        const std::vector<std::uint8_t> m = osc::encodeMessage({"/quadrel/1/1/gain", {osc::OscArg::integer(db)}});
        (void)w.client->sendTo(m, w.serverAddress);
    });
}
BENCHMARK(BM_OscChangeToUnit)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The same gain as a panel edit makes it: on the current image, at once.
void BM_PanelEditToUnit(benchmark::State& state) {
    changeToUnit(state, [](World& w, int db) {
        (void)w.session->active().controller(0)->edit([db](units::ParameterImage& im) {
            (void)units::setGain(im, 0, db, units::GainSource::Knob);
            return true;
        });
    });
}
BENCHMARK(BM_PanelEditToUnit)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// One poll tick for eight subscribers of 32 units: the tick's work on the UI
// thread and the server thread's sends, as process CPU time.
void BM_FeedEightSubscribers32Units(benchmark::State& state) {
    World& w = world();
    w.pump();
    for (auto& s : w.subscribers) {
        const std::vector<std::uint8_t> m = osc::encodeMessage({"/quadrel/subscribe", {}});
        (void)s->sendTo(m, w.serverAddress);
    }
    while (w.remote->subscribers().list().size() < kSubscribers) {
        w.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto& s : w.subscribers) (void)World::drain(*s);
    std::vector<double> cpuUs, uiUs;
    std::size_t delivered = 0;
    for (auto _ : state) {
        const std::uint64_t sentBefore = w.server.packetsSent() + w.server.droppedSends();
        const double cpu0 = processCpuSeconds();
        const auto start = Clock::now();
        w.remote->pollTicked();
        uiUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Until the server thread has sent the tick's datagrams.
        std::uint64_t queued = 0;
        for (int i = 0; i < 2000; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            const std::uint64_t now = w.server.packetsSent() + w.server.droppedSends();
            if (now == queued && now > sentBefore) break;
            queued = now;
        }
        cpuUs.push_back((processCpuSeconds() - cpu0) * 1e6);
        state.PauseTiming();
        for (auto& s : w.subscribers) delivered += World::drain(*s);
        state.ResumeTiming();
    }
    const double perTick = static_cast<double>(delivered) / static_cast<double>(state.iterations() * kSubscribers);
    if (perTick < kUnits * 4 * 2) state.SkipWithError("subscribers missed meters or clips");
    state.counters["messages_per_subscriber_tick"] = perTick;
    state.counters["cpu_p50_us"] = percentile(cpuUs, 0.50);
    state.counters["cpu_p99_us"] = percentile(cpuUs, 0.99);
    state.counters["ui_p50_us"] = percentile(uiUs, 0.50);
    state.counters["ui_p99_us"] = percentile(uiUs, 0.99);
    state.counters["cpu_share_of_one_core_pct"] = percentile(cpuUs, 0.50) / 1000.0;
    state.counters["dropped_sends"] = static_cast<double>(w.server.droppedSends());
}
BENCHMARK(BM_FeedEightSubscribers32Units)->Iterations(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
