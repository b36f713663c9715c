// The long flash jobs against a simulated unit over the test network, each
// next to its floor: the measured cost of one transaction of each kind times
// the number the job sends, erases included. Short runs: one restore of a
// whole unit takes tens of seconds. Runs only in the private network
// (scripts/checks/bench.sh).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "link/commands.h"
#include "link/udp_transport.h"
#include "link/unit_link.h"
#include "maintenance/emulation_block.h"
#include "maintenance/emulation_directory.h"
#include "maintenance/emulation_file_writer.h"
#include "maintenance/emulation_jobs.h"
#include "maintenance/firmware_image.h"
#include "maintenance/firmware_update.h"
#include "platform/byte_io.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "sim/sim_server.h"

namespace {

using namespace quadrel;
using namespace quadrel::maintenance;

// Address of the one simulated unit: World adds it to the simulator, and every job and transaction
// measurement here is aimed at it.
const platform::Ipv4Address kUnit = platform::Ipv4Address::fromOctets(10, 77, 0, 11);

// Shell that answers every message box at once, Yes for a YesNo box and Ok for any other, so a
// job's questions never wait for a person; menus return 0 and file dialogs an empty choice.
struct OkShell final : units::Shell {
    units::Answer ask(const units::MessageBox& box) override {
        return box.buttons == units::Buttons::YesNo ? units::Answer::Yes : units::Answer::Ok;
    }
    void showWaitWindow(const std::string&) override {}
    void hideWaitWindow() override {}
    void setWaitCursor(bool) override {}
    int popupMenu(const std::vector<units::MenuItem>&) override { return 0; }
    units::FileChoice chooseFile(const units::FileDialog&) override { return {}; }
};

// Job host whose suspend and resume do nothing.
struct NoHost final : JobHost {
    void suspendUnits() override {}
    void resumeUnits() override {}
};

// Members are built in declaration order, so the network exists before the transport built on it.
// A simulator that fails to start is only reported, and the benchmarks then record errors when
// their jobs fail.
struct World {
    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    std::unique_ptr<sim::SimServer> server;
    OkShell shell;
    NoHost host;

    World() {
        server = std::make_unique<sim::SimServer>(sim::SimServer::Options{});
        server->addUnit(kUnit);
        std::string error;
        if (!server->start(error)) std::fprintf(stderr, "simulator: %s\n", error.c_str());
        (void)transport.startNetwork();
    }
};

// Built on first use and shared by both benchmarks, so the simulator starts once and runs until
// the program exits.
World& world() {
    static World w;
    return w;
}

// ---- the floor: one transaction of each kind, in programming mode ----------

struct TransactionCosts {
    // Mean microseconds per transaction; small is timed with a reserve and stands for each short
    // control transaction in the floors.
    double write = 0, read = 0, erase = 0, small = 0;  // µs each
};

// Wall time of n calls divided by n: 200 calls taking 50000 µs give 250 µs. Callers pass n of 5 or
// 200, never zero.
template <class F>
double meanMicros(int n, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) f();
    const std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - start;
    return d.count() / n;
}

// Uses a link of its own to do what a job does first: identify, reserve, enter programming mode.
// It times each kind, then leaves programming mode and releases the unit.
TransactionCosts measureTransactions() {
    link::UnitLink l;
    (void)l.open(world().transport, kUnit);
    std::array<link::IdentityRecord, 1> id;
    (void)link::identify(l, id);
    (void)link::reserve(l);
    (void)link::programMode(l, true, false);
    // 256 bytes, the piece size the restore floor divides its byte counts by.
    std::array<std::uint8_t, 256> piece{};
    piece.fill(0xFF);  // writing all ones changes nothing
    TransactionCosts c;
    c.write = meanMicros(200, [&] { (void)link::writeFlash(l, piece, 0x330000); });
    c.read = meanMicros(200, [&] {
        // n starts at the full piece size on every call.
        std::size_t n = piece.size();
        (void)link::readFlash(l, piece, 0x330000, n);
    });
    c.erase = meanMicros(5, [&] { (void)link::eraseSector(l, 0x320000); });
    c.small = meanMicros(200, [&] { (void)link::reserve(l); });
    (void)link::programMode(l, false, false);
    (void)link::release(l);
    return c;
}

// The firmware update's transactions: identify, reserve, enter, 3 erases,
// 607 writes, 607 reads, leave, release.
constexpr double kFirmwarePieces = 607;

// Only the jobs are timed. The transaction costs are measured after the loop, so they do not add
// to the reported time. An iteration fails unless exactly one unit was programmed.
void BM_FirmwareUpdateOneUnit(benchmark::State& state) {
    FirmwareSetup setup{world().transport, platform::MicroClock::process(), world().shell,
                        world().host};
    for (auto _ : state) {
        FirmwareUpdate job(setup, {kUnit}, firmwareImage(), true);
        job.waitUntilEnded({});
        if (job.counters().programmed != 1) state.SkipWithError("update failed");
    }
    const TransactionCosts c = measureTransactions();
    // Example: write and read 1100 µs each, erase 20000 µs, small 1000 µs give 607 × 2200 + 3 ×
    // 20000 + 5 × 1000 = 1400400 µs, so 1400.4 ms. The five small transactions are identify,
    // reserve, enter, leave and release.
    state.counters["floor_ms"] =
        (kFirmwarePieces * (c.write + c.read) + 3 * c.erase + 5 * c.small) / 1000.0;
    state.counters["write_us"] = c.write;
    state.counters["read_us"] = c.read;
    state.counters["erase_us"] = c.erase;
}
BENCHMARK(BM_FirmwareUpdateOneUnit)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- restore all of a whole unit: 191 emulation slots and the directory ----

std::vector<std::uint8_t> fullPayload() {
    // One block per data slot, laid out back to back.
    std::vector<std::uint8_t> payload(kDataSlots * kEmulationBlockSize);
    for (std::size_t k = 0; k < kDataSlots; ++k) {
        const auto block = std::span(payload).subspan(k * kEmulationBlockSize, kEmulationBlockSize);
        // Words 0 to 6 are two words, the 12-byte name and two more words. Word 0 holds 0 only
        // until the checksum replaces it below.
        platform::ByteWriter w(block);
        w.u32le(0);
        w.u32le(0x10000);
        // k / 2 gives two neighbouring slots the same name, and the rate below tells them apart.
        const std::string name = "BENCH " + std::to_string(k / 2);
        // The zero-initialised array pads a shorter name with zeros.
        std::array<std::uint8_t, 12> text{};
        for (std::size_t i = 0; i < name.size(); ++i) text[i] = static_cast<std::uint8_t>(name[i]);
        w.bytes(text);
        w.u32le(0);
        w.u32le(k % 2 == 0 ? 44100 : 96000);
        std::uint32_t x = static_cast<std::uint32_t>(k) + 1;
        // Each slot's linear congruential sequence starts from k + 1, so no two blocks repeat. The
        // uint32 arithmetic wraps modulo 2^32.
        for (std::size_t i = 7; i < kEmulationBlockWords; ++i) w.u32le(x = x * 1664525u + 1013904223u);
        // Written last, because the checksum is computed over the finished block; a fresh writer
        // points back at word 0.
        platform::ByteWriter(block).u32le(emulationBlockChecksum(block));
    }
    return payload;
}

void BM_RestoreAllFullUnit(benchmark::State& state) {
    EmulationJobSetup setup{world().transport, platform::MicroClock::process(), world().shell,
                            world().host};
    // Encoding and decoding happen once, outside the timed loop.
    const auto file = decodeEmulationFile(encodeEmulationBackup(fullPayload()), EmulationFileKind::Backup);
    for (auto _ : state) {
        auto job = EmulationUpdate::restoreAll(setup, EmulationUnit{0, kUnit, {}});
        // A file that is refused or a job that does not start marks the run as failed, and then no
        // programmed unit is counted either.
        if (!job->useFile(file) || !job->start()) state.SkipWithError("restore did not start");
        job->waitUntilEnded({});
        if (job->counters().programmed != 1) state.SkipWithError("restore failed");
    }
    const TransactionCosts c = measureTransactions();
    // Payload bytes in 256-byte pieces. The directory count uses 256.0 and may be fractional.
    const double pieces = static_cast<double>(kDataSlots * kEmulationBlockSize / 256);
    const double directory = kDirectorySize / 256.0;
    // Directory read, 48 erases, payload and directory writes, verify, claim and release.
    state.counters["floor_ms"] = (directory * c.read + kEmulationSectors * c.erase +
                                  (pieces + directory) * c.write + pieces * c.read + 10 * c.small) /
                                 1000.0;
    state.counters["bytes"] = static_cast<double>(kEmulationSlots * kEmulationBlockSize);
}
BENCHMARK(BM_RestoreAllFullUnit)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
