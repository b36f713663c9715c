// What a unit that stops answering costs everything else, with the units
// driven the way the program drives them: a unit session with the poll
// timer running and a UI loop on the benchmark's main thread that ticks the
// poll driver every 100 ms and runs a 5 ms heartbeat.
//
// BM_SilentUnit: 8 simulated units; after a 10 s warm-up unit 2 stops
// answering altogether and unit 3 loses 30 % of its requests (the
// simulator's own faults), and for 60 s (UNIT_WORKERS_SECONDS) the loop
// also makes an edit to one of the six healthy units about every 250 ms.
// It reports
//   - ui_late_*: how late each 5 ms heartbeat ran against its due time
//     (every due time counts, also those passed while the loop was held);
//     ui_busy_max_ms, the longest the loop's own work held it in one turn,
//     tells the program's holds from a thread the system woke late;
//   - poll_period_*: the time between two StatusPoll requests to the same
//     healthy unit, as they left for the wire;
//   - edit_*: from an edit on the UI thread until the simulated unit holds it;
//   - muted_failed_polls: the failed polls counted when the silent unit was
//     marked not responding (the rule says the 11th), muted_declared_s when
//     (-1: not within the run).
// BM_PollRound32: 32 healthy units, the poll timer started from stopped:
// round_* is the wall time until every unit has answered one poll, apply_*
// the UI thread's tick that then shows the 32 reports.
//
// Runs only in the private network (scripts/checks/bench.sh, scripts/run/isolated).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/percentile.h"
#include "protocol/protocol.h"
#include "link/udp_transport.h"
#include "platform/micro_clock.h"
#include "platform/number_text.h"
#include "platform/posix_network.h"
#include "sim/sim_server.h"
#include "tests/support/scripted_shell.h"
#include "units/edits.h"
#include "units/message_queue.h"
#include "units/parameter_image.h"
#include "units/roster.h"
#include "units/unit_session.h"

namespace {

using namespace quadrel;
using Clock = std::chrono::steady_clock;
using bench::percentile;

constexpr int kMaxUnits = 32;
constexpr std::uint8_t kFirstHost = 11;
constexpr auto kPollPeriod = std::chrono::milliseconds(100);
constexpr auto kHeartbeat = std::chrono::milliseconds(5);

platform::Ipv4Address unitAddress(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(kFirstHost + i));
}

int unitIndexOf(platform::Ipv4Address a) {
    const int i = a.octet(3) - kFirstHost;
    return a.octet(0) == 10 && a.octet(1) == 77 && a.octet(2) == 0 && i >= 0 && i < kMaxUnits ? i
                                                                                           : -1;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The poll traffic on the wire, per unit: when each StatusPoll request left
// and how many poll replies came back. Any thread.
class WireLog {
public:
    void pollSent(int unit, Clock::time_point t) {
        std::lock_guard g(mutex_);
        sent_[static_cast<std::size_t>(unit)].push_back(t);
    }
    void pollAnswered(int unit) { answered_[static_cast<std::size_t>(unit)].fetch_add(1); }

    std::vector<Clock::time_point> sentTimes(int unit) const {
        std::lock_guard g(mutex_);
        return sent_[static_cast<std::size_t>(unit)];
    }
    std::uint64_t answered(int unit) const {
        return answered_[static_cast<std::size_t>(unit)].load();
    }

private:
    mutable std::mutex mutex_;
    std::array<std::vector<Clock::time_point>, kMaxUnits> sent_;
    std::array<std::atomic<std::uint64_t>, kMaxUnits> answered_{};
};

// A real socket that notes the poll traffic in a WireLog on its way through.
class RecordingSocket final : public platform::DatagramSocket {
public:
    RecordingSocket(std::unique_ptr<platform::DatagramSocket> inner, WireLog& log)
        : inner_(std::move(inner)), log_(log) {}

    platform::SocketError enableBroadcast() override { return inner_->enableBroadcast(); }
    platform::SocketError bindAnyEphemeral() override { return inner_->bindAnyEphemeral(); }
    bool localAddress(platform::SocketAddress& out) override { return inner_->localAddress(out); }
    platform::SendResult sendTo(std::span<const std::uint8_t> bytes,
                                platform::SocketAddress to) override {
        const platform::SendResult r = inner_->sendTo(bytes, to);
        const int unit = unitIndexOf(to.address);
        if (r.sent > 0 && unit >= 0 && !bytes.empty() &&
            bytes[0] == static_cast<std::uint8_t>(link::Opcode::StatusPoll))
            log_.pollSent(unit, Clock::now());
        return r;
    }
    platform::WaitResult waitReadable(std::uint32_t timeoutMicros) override {
        return inner_->waitReadable(timeoutMicros);
    }
    platform::ReceiveResult receive(std::span<std::uint8_t> buffer) override {
        const platform::ReceiveResult r = inner_->receive(buffer);
        const int unit = unitIndexOf(r.sender.address);
        // A reply's first byte is the request's opcode with the top bit set.
        if (r.length > 0 && unit >= 0 &&
            buffer[0] == (static_cast<std::uint8_t>(link::Opcode::StatusPoll) | 0x80u))
            log_.pollAnswered(unit);
        return r;
    }

private:
    std::unique_ptr<platform::DatagramSocket> inner_;
    WireLog& log_;
};

class RecordingNetwork final : public platform::Network {
public:
    explicit RecordingNetwork(WireLog& log) : log_(log) {}
    std::unique_ptr<platform::DatagramSocket> openDatagramSocket() override {
        auto inner = real_.openDatagramSocket();
        if (!inner) return nullptr;
        return std::make_unique<RecordingSocket>(std::move(inner), log_);
    }

private:
    platform::PosixNetwork real_;
    WireLog& log_;
};

// Simulated units and the application's session of them, its poll timer
// "running" (the timer table records it; the UI loop below is the timer).
struct World {
    WireLog wire;
    RecordingNetwork network{wire};
    link::UdpTransport transport{network, platform::MicroClock::process()};
    std::unique_ptr<sim::SimServer> sim;
    test::ScriptedShell shell;
    units::ManualTimers timers;
    std::unique_ptr<units::UnitSession> session;

    explicit World(int count) {
        sim = std::make_unique<sim::SimServer>(sim::SimServer::Options{});
        for (int i = 0; i < count; ++i) sim->addUnit(unitAddress(i));
        std::string error;
        if (!sim->start(error)) std::fprintf(stderr, "simulator: %s\n", error.c_str());
        (void)transport.startNetwork();
        session = std::make_unique<units::UnitSession>(units::SessionSetup{
            .transport = transport, .clock = platform::MicroClock::process(), .shell = shell,
            .timers = &timers});
        units::Roster roster;
        for (int i = 0; i < count; ++i) {
            units::UnitRecord r;
            r.address = unitAddress(i);
            (void)roster.persistent().active.append(r);
        }
        roster.resetWorking();
        (void)session->active().applyActiveList(roster);
        session->active().startPollingIfNeeded();
    }
    ~World() {
        session.reset();  // releases the units while the simulator still runs
        sim.reset();
    }
    units::ActiveUnits& active() { return session->active(); }
    bool allConnected(int count) {
        for (int i = 0; i < count; ++i)
            if (active().entry(static_cast<std::size_t>(i)).record.status !=
                units::UnitStatus::Available)
                return false;
        return true;
    }
};

// Watches the simulated units for the edits the UI thread made, on a thread
// of its own, and notes how long each took to arrive.
class EditProbe {
public:
    static constexpr int kSlots = 32;

    explicit EditProbe(sim::SimServer& sim) : sim_(sim), thread_([this] { loop(); }) {}
    ~EditProbe() {
        {
            std::lock_guard g(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // UI thread: word `word` of unit `unit` was edited to `value` at `start`.
    void expect(int slot, int unit, std::size_t word, std::uint32_t value, Clock::time_point start) {
        {
            std::lock_guard g(mutex_);
            slots_[static_cast<std::size_t>(slot)] = Slot{true, unit, word, value, start};
        }
        wake_.notify_all();
    }
    bool pending(int slot) const {
        std::lock_guard g(mutex_);
        return slots_[static_cast<std::size_t>(slot)].pending;
    }
    // Arrival times in ms, and the edits not arrived yet.
    std::vector<double> arrivals() const {
        std::lock_guard g(mutex_);
        return arrivals_;
    }
    int unfinished() const {
        std::lock_guard g(mutex_);
        return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                              [](const Slot& s) { return s.pending; }));
    }

private:
    struct Slot {
        bool pending = false;
        int unit = 0;
        std::size_t word = 0;
        std::uint32_t value = 0;
        Clock::time_point start;
    };

    void loop() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            auto anyPending = [this] {
                return std::any_of(slots_.begin(), slots_.end(),
                                   [](const Slot& s) { return s.pending; });
            };
            wake_.wait(lock, [&] { return stop_ || anyPending(); });
            if (stop_) break;
            const std::array<Slot, kSlots> look = slots_;
            lock.unlock();
            std::array<bool, kSlots> held{};
            for (std::size_t i = 0; i < look.size(); ++i) {
                if (!look[i].pending) continue;
                sim_.withUnit(unitAddress(look[i].unit), [&](sim::SimUnit& u) {
                    held[i] = u.parameters()[look[i].word] == look[i].value;
                });
            }
            const Clock::time_point now = Clock::now();
            lock.lock();
            for (std::size_t i = 0; i < look.size(); ++i) {
                // Only the edit looked at (the slot may have been reused since).
                if (!held[i] || !slots_[i].pending || slots_[i].start != look[i].start) continue;
                arrivals_.push_back(ms(now - look[i].start));
                slots_[i].pending = false;
            }
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            lock.lock();
        }
    }

    sim::SimServer& sim_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::array<Slot, kSlots> slots_{};
    std::vector<double> arrivals_;
    bool stop_ = false;
    std::thread thread_;
};

// The UI loop: the poll tick every 100 ms (a tick that overran is not made
// up for, as a window system's timer does not), the heartbeat every 5 ms
// and, with a probe, an edit now and then. The heartbeats' lateness is
// recorded when `lateness` is given.
struct UiLoop {
    explicit UiLoop(World& w) : world(w) {}

    World& world;
    std::vector<double>* lateness = nullptr;
    EditProbe* probe = nullptr;
    std::vector<int> editUnits;  // healthy units the edits go to
    // The unit watched for being marked not responding, -1 none.
    int watchedUnit = -1;
    Clock::time_point watchedSince;
    double declaredAfterS = -1;
    std::uint64_t failedPollsAtDeclaration = 0;

    int editCount = 0;
    int editsSkipped = 0;  // every slot still had an edit in flight
    std::array<int, EditProbe::kSlots> gains{};
    std::vector<double> tickMs;
    // The longest the loop's own work (tick, edit) kept it from sleeping in
    // one turn: lateness beyond it is the thread woken late by the system.
    double busyMaxMs = 0;

    void run(Clock::duration length) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = start + length;
        Clock::time_point nextBeat = start + kHeartbeat;
        Clock::time_point nextTick = start + kPollPeriod;
        Clock::time_point nextEdit = start + std::chrono::milliseconds(150);
        while (true) {
            Clock::time_point now = Clock::now();
            // Heartbeats due before the end count even when the loop was
            // held past it.
            for (; nextBeat <= now && nextBeat < end; nextBeat += kHeartbeat)
                if (lateness) lateness->push_back(ms(now - nextBeat));
            if (now >= end) break;
            if (now >= nextTick) {
                const Clock::time_point t0 = Clock::now();
                world.active().pollTick();
                world.session->handleMessages();
                tickMs.push_back(ms(Clock::now() - t0));
                watch();
                nextTick += kPollPeriod;
                const Clock::time_point after = Clock::now();
                while (nextTick <= after) nextTick += kPollPeriod;
            }
            if (probe && now >= nextEdit) {
                edit();
                // 200 to 300 ms apart, so the edits fall on every part of the poll period.
                nextEdit += std::chrono::milliseconds(200 + (editCount * 37) % 101);
            }
            busyMaxMs = std::max(busyMaxMs, ms(Clock::now() - now));
            std::this_thread::sleep_until(std::min({nextBeat, nextTick, probe ? nextEdit : end, end}));
        }
    }

    void watch() {
        if (watchedUnit < 0 || declaredAfterS >= 0) return;
        const units::ActiveEntry& e = world.active().entry(static_cast<std::size_t>(watchedUnit));
        if (e.record.status != units::UnitStatus::NotResponding) return;
        declaredAfterS = std::chrono::duration<double>(Clock::now() - watchedSince).count();
        failedPollsAtDeclaration = e.failedPolls;
    }

    // A gain knob turned on one channel of a healthy unit, as the panel does.
    void edit() {
        const int slots = static_cast<int>(editUnits.size()) * 4;
        for (int tries = 0; tries < slots; ++tries) {
            const int slot = (editCount + tries) % slots;
            if (probe->pending(slot)) continue;
            const int unit = editUnits[static_cast<std::size_t>(slot / 4)];
            const int channel = slot % 4;
            units::UnitController* c = world.active().controller(static_cast<std::size_t>(unit));
            int& gain = gains[static_cast<std::size_t>(slot)];
            gain = gain == 30 ? 40 : 30;
            const Clock::time_point start = Clock::now();
            const bool changed = c->edit([&](units::ParameterImage& image) {
                return units::setGain(image, channel, gain, units::GainSource::Knob);
            });
            if (!changed) continue;
            const std::size_t word = units::word::channel(channel);
            probe->expect(slot, unit, word, c->current()[word], start);
            ++editCount;
            return;
        }
        ++editsSkipped;
    }
};

// UNIT_WORKERS_SECONDS, when it holds a number above 0; else a minute.
int scenarioSeconds() {
    if (const char* s = std::getenv("UNIT_WORKERS_SECONDS"))
        if (const auto v = platform::parseNumber<int>(s); v && *v > 0) return *v;
    return 60;
}

void BM_SilentUnit(benchmark::State& state) {
    constexpr int kUnits = 8;
    constexpr int kMuted = 1;     // unit 2
    constexpr int kDropping = 2;  // unit 3
    const std::vector<int> healthy = {0, 3, 4, 5, 6, 7};
    const int seconds = scenarioSeconds();
    for (auto _ : state) {
        World world(kUnits);
        if (!world.allConnected(kUnits)) {
            state.SkipWithError("a simulated unit did not connect");
            break;
        }
        // Warm-up: every link's time-out settles on its quick replies.
        UiLoop(world).run(std::chrono::seconds(10));

        const std::string muted = std::to_string(kMuted + 1);
        const std::string dropping = std::to_string(kDropping + 1);
        if (world.sim->command("fault " + muted + " mute on").rfind("ok", 0) != 0 ||
            world.sim->command("fault " + dropping + " drop-requests 0.3").rfind("ok", 0) != 0) {
            state.SkipWithError("the simulator refused a fault");
            break;
        }
        const Clock::time_point faultsOn = Clock::now();
        const std::uint64_t droppingPollsBefore = world.active().entry(kDropping).polls;
        std::vector<double> lateness;
        EditProbe probe(*world.sim);
        UiLoop loop(world);
        loop.lateness = &lateness;
        loop.probe = &probe;
        loop.editUnits = healthy;
        loop.watchedUnit = kMuted;
        loop.watchedSince = faultsOn;
        loop.run(std::chrono::seconds(seconds));
        const Clock::time_point measuredUntil = Clock::now();
        // Edits in flight get a last chance to arrive, for the count only.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

        std::vector<double> periods;
        std::uint64_t healthyPolls = 0;
        for (int u : healthy) {
            std::vector<Clock::time_point> t = world.wire.sentTimes(u);
            t.erase(std::remove_if(t.begin(), t.end(),
                                   [&](Clock::time_point x) { return x < faultsOn || x > measuredUntil; }),
                    t.end());
            healthyPolls += t.size();
            for (std::size_t i = 1; i < t.size(); ++i) periods.push_back(ms(t[i] - t[i - 1]));
        }
        const std::vector<double> edits = probe.arrivals();
        const int unarrived = probe.unfinished();
        const std::uint64_t droppingPolls =
            world.active().entry(kDropping).polls - droppingPollsBefore;
        const double lateOver50 =
            100.0 * static_cast<double>(std::count_if(lateness.begin(), lateness.end(),
                                                      [](double x) { return x > 50.0; })) /
            static_cast<double>(std::max<std::size_t>(lateness.size(), 1));
        int healthyNotConnected = 0;
        for (int u : healthy)
            if (world.active().entry(static_cast<std::size_t>(u)).record.status !=
                units::UnitStatus::Available)
                ++healthyNotConnected;

        // Closing the session: every unit is released, the silent one too.
        const Clock::time_point closing = Clock::now();
        world.session.reset();
        const double teardownS = std::chrono::duration<double>(Clock::now() - closing).count();

        state.SetIterationTime(static_cast<double>(seconds));
        auto& k = state.counters;
        k["ui_late_p99_ms"] = percentile(lateness, 0.99);
        k["ui_late_max_ms"] = percentile(lateness, 1.0);
        k["ui_late_over_50ms_pct"] = lateOver50;
        k["ui_busy_max_ms"] = loop.busyMaxMs;
        k["poll_period_p50_ms"] = percentile(periods, 0.50);
        k["poll_period_p99_ms"] = percentile(periods, 0.99);
        k["poll_period_max_ms"] = percentile(periods, 1.0);
        k["healthy_polls"] = static_cast<double>(healthyPolls);
        k["edit_p50_ms"] = percentile(edits, 0.50);
        k["edit_p99_ms"] = percentile(edits, 0.99);
        k["edit_max_ms"] = percentile(edits, 1.0);
        k["edits"] = static_cast<double>(edits.size());
        k["edits_unarrived"] = unarrived;
        k["muted_failed_polls"] = static_cast<double>(loop.failedPollsAtDeclaration);
        k["muted_declared_s"] = loop.declaredAfterS;
        k["dropping_polls"] = static_cast<double>(droppingPolls);
        k["healthy_not_connected"] = healthyNotConnected;
        k["session_close_s"] = teardownS;

        std::fprintf(stderr,
                     "silent unit, %d s: UI late p99 %.2f ms, max %.1f ms, %.2f %% over 50 ms "
                     "(%zu heartbeats); "
                     "healthy poll period p50 %.1f, p99 %.1f, max %.1f ms (%llu polls of 6 units); "
                     "edit to unit p50 %.2f, p99 %.2f, max %.2f ms (%zu edits, %d not arrived, "
                     "%d skipped); muted unit not responding after %llu failed polls, %.1f s; "
                     "30 %% unit polled %llu times; UI tick p50 %.3f ms, max %.2f ms, longest "
                     "turn of the UI loop %.1f ms; closing the "
                     "session took %.1f s\n",
                     seconds, percentile(lateness, 0.99), percentile(lateness, 1.0), lateOver50,
                     lateness.size(),
                     percentile(periods, 0.5), percentile(periods, 0.99), percentile(periods, 1.0),
                     static_cast<unsigned long long>(healthyPolls), percentile(edits, 0.5),
                     percentile(edits, 0.99), percentile(edits, 1.0), edits.size(),
                     unarrived, loop.editsSkipped,
                     static_cast<unsigned long long>(loop.failedPollsAtDeclaration),
                     loop.declaredAfterS, static_cast<unsigned long long>(droppingPolls),
                     percentile(loop.tickMs, 0.5), percentile(loop.tickMs, 1.0), loop.busyMaxMs,
                     teardownS);
    }
}
BENCHMARK(BM_SilentUnit)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// One poll round of 32 healthy units, the poll timer started from stopped:
// every unit's worker polls at once.
void BM_PollRound32(benchmark::State& state) {
    World world(kMaxUnits);
    if (!world.allConnected(kMaxUnits)) {
        state.SkipWithError("a simulated unit did not connect");
        return;
    }
    units::ActiveUnits& active = world.active();
    std::vector<double> roundMs, applyMs;
    for (auto _ : state) {
        active.stopPolling();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        active.pollTick();  // what came in before the stop
        world.session->handleMessages();
        std::array<std::uint64_t, kMaxUnits> before{};
        for (int u = 0; u < kMaxUnits; ++u) before[static_cast<std::size_t>(u)] = world.wire.answered(u);

        const Clock::time_point start = Clock::now();
        active.startPollingIfNeeded();
        auto allAnswered = [&] {
            for (int u = 0; u < kMaxUnits; ++u)
                if (world.wire.answered(u) == before[static_cast<std::size_t>(u)]) return false;
            return true;
        };
        while (!allAnswered() && Clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        const Clock::time_point done = Clock::now();
        if (!allAnswered()) {
            state.SkipWithError("a unit did not answer its poll");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(done - start).count());
        roundMs.push_back(ms(done - start));
        // The workers post their reports right after the replies.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Clock::time_point t0 = Clock::now();
        active.pollTick();
        applyMs.push_back(ms(Clock::now() - t0));
        world.session->handleMessages();
    }
    state.counters["round_p50_ms"] = percentile(roundMs, 0.50);
    state.counters["round_p90_ms"] = percentile(roundMs, 0.90);
    state.counters["round_max_ms"] = percentile(roundMs, 1.0);
    state.counters["apply_p50_ms"] = percentile(applyMs, 0.50);
    state.counters["apply_max_ms"] = percentile(applyMs, 1.0);
    std::fprintf(stderr,
                 "poll round of 32 units: wall p50 %.2f ms, p90 %.2f ms, max %.2f ms; UI tick "
                 "applying 32 reports p50 %.3f ms, max %.3f ms (%zu rounds)\n",
                 percentile(roundMs, 0.5), percentile(roundMs, 0.9), percentile(roundMs, 1.0), percentile(applyMs, 0.5),
                 percentile(applyMs, 1.0), roundMs.size());
}
BENCHMARK(BM_PollRound32)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
