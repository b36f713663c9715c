// What the unit controllers cost against simulated units on the test
// network, each next to its floor:
//   - edit to wire: from an edit of the current image until the unit holds
//     it; floor 1 ms (the edit wakes the unit's worker, which waits 1 ms
//     before every send), 11 ms at worst while an earlier push is repeated;
//   - one poll round made by the caller's thread, as the tools poll (no
//     worker threads), for 1, 8 and 32 units; floor 1 ms per unit (the wait
//     before every send). What the program's UI thread costs with workers
//     is unit_workers_bench's.
// Runs only in the private network (scripts/checks/bench.sh, scripts/run/isolated).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "link/udp_transport.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "sim/sim_server.h"
#include "bench/percentile.h"
#include "tests/support/scripted_shell.h"
#include "units/active_entry.h"
#include "units/edits.h"
#include "units/message_queue.h"
#include "units/poll_driver.h"
#include "units/unit_controller.h"

namespace {

using namespace quadrel;
using Clock = std::chrono::steady_clock;

constexpr int kMaxUnits = 32;

platform::Ipv4Address unitAddress(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

struct World {
    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    std::unique_ptr<sim::SimServer> server;
    units::MessageQueue messages;
    test::ScriptedShell shell;
    units::VersionNotices notices;
    units::ControllerContext context{transport, platform::MicroClock::process(),
                                     messages,  shell,
                                     notices,   nullptr,
                                     nullptr,   nullptr};

    World() {
        server = std::make_unique<sim::SimServer>(sim::SimServer::Options{});
        for (int i = 0; i < kMaxUnits; ++i) server->addUnit(unitAddress(i));
        std::string error;
        if (!server->start(error)) std::fprintf(stderr, "simulator: %s\n", error.c_str());
        (void)transport.startNetwork();
    }
    void drainMessages() {
        while (messages.take()) {
        }
    }
};

World& world() {
    static World w;
    return w;
}

// Fills the table with `count` connected units.
void activate(units::ActiveTable& table, int count) {
    for (int i = 0; i < count; ++i) {
        units::ActiveEntry& e = table[static_cast<std::size_t>(i)];
        e.record.address = unitAddress(i);
        e.record.status = units::UnitStatus::Available;
        e.controller = units::UnitController::create(world().context, e.record, i);
    }
    table.count = static_cast<std::size_t>(count);
}

using bench::percentile;

// An edit on the UI thread until the simulated unit's parameter block holds it.
void BM_EditToWire(benchmark::State& state) {
    units::ActiveTable table;
    activate(table, 1);
    units::UnitController& c = *table[0].controller;
    std::vector<double> ms;
    int gain = 14;
    for (auto _ : state) {
        gain = gain == 60 ? 14 : gain + 1;
        const auto start = Clock::now();
        (void)c.edit([gain](units::ParameterImage& image) {
            return units::setGain(image, 0, gain, units::GainSource::Knob);
        });
        const std::uint32_t expected = c.current()[5];
        bool held = false;
        while (!held) {
            world().server->withUnit(unitAddress(0), [&](sim::SimUnit& u) {
                held = u.parameters()[5] == expected;
            });
            if (!held) std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1e3);
        // Spread the edits over the sync period, as a user's would be.
        std::this_thread::sleep_for(std::chrono::microseconds(3'000 + 1'700 * (ms.size() % 7)));
    }
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["floor_worst_ms"] = static_cast<double>(units::kWorkerPushRetry.count()) + link::kMinPreSendWait / 1000.0;
    table.clear();
    world().drainMessages();
}
BENCHMARK(BM_EditToWire)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// One poll round made by the caller's thread, as a tool without worker
// threads makes it: a StatusPoll per unit and the indicator work that
// follows it.
void BM_PollTick(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    units::ActiveTable table;
    world().context.runWorker = false;
    activate(table, count);
    world().context.runWorker = true;
    units::PollDriver driver(table, nullptr);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        driver.tick();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        world().drainMessages();
    }
    for (int i = 0; i < count; ++i)
        if (table[static_cast<std::size_t>(i)].record.status != units::UnitStatus::Available)
            state.SkipWithError("a unit stopped answering");
    state.counters["units"] = count;
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["floor_ms"] = count * (link::kMinPreSendWait / 1000.0);
    table.clear();
}
BENCHMARK(BM_PollTick)->Arg(1)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
