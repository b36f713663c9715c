// The cost of one transaction against a simulated unit over the test network,
// next to its floor: the 1 ms wait before every send. Runs only in the private
// network (scripts/checks/bench.sh).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>

#include "link/commands.h"
#include "protocol/frame.h"
#include "link/udp_transport.h"
#include "link/unit_link.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "sim/sim_server.h"

namespace {

using namespace quadrel;

const platform::Ipv4Address kUnit = platform::Ipv4Address::fromOctets(10, 77, 0, 11);

struct World {
    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    std::unique_ptr<sim::SimServer> server;

    World() {
        sim::SimServer::Options options;
        server = std::make_unique<sim::SimServer>(options);
        server->addUnit(kUnit);
        std::string error;
        if (!server->start(error)) std::fprintf(stderr, "simulator: %s\n", error.c_str());
        (void)transport.startNetwork();
    }
};

World& world() {
    static World w;
    return w;
}

// One StatusPoll transaction: pre-send wait, send, the unit's turn, receive, check.
void BM_StatusPollTransaction(benchmark::State& state) {
    link::UnitLink unit;
    (void)unit.open(world().transport, kUnit);
    link::PollResult poll;
    for (auto _ : state) {
        if (link::statusPoll(unit, poll) != link::Status::Ok) state.SkipWithError("poll failed");
    }
}
BENCHMARK(BM_StatusPollTransaction)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A full 64-word ReadParameters (the largest reply the poll path reads).
void BM_ReadParametersTransaction(benchmark::State& state) {
    link::UnitLink unit;
    (void)unit.open(world().transport, kUnit);
    std::array<std::uint32_t, 64> image{};
    for (auto _ : state) {
        std::size_t count = 64;
        if (link::readParameters(unit, count, image) != link::Status::Ok)
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadParametersTransaction)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: the late-reply window's minimum wait that precedes every send.
void BM_PreSendWaitFloor(benchmark::State& state) {
    link::UdpEndpoint endpoint;
    (void)world().transport.openEndpoint(kUnit, endpoint);
    for (auto _ : state) world().transport.udpDrain(endpoint);
}
BENCHMARK(BM_PreSendWaitFloor)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The round trip alone, without the pre-send wait: what the unit and the
// network add on top of the floor.
void BM_StatusPollRoundTripOnly(benchmark::State& state) {
    link::UdpEndpoint endpoint;
    auto& transport = world().transport;
    (void)transport.openEndpoint(kUnit, endpoint);
    std::array<std::uint8_t, link::kMaxFrame> request{};
    const std::size_t length = link::buildRequest(32, {}, request);
    std::array<std::uint8_t, link::kMaxFrame> reply{};
    for (auto _ : state) {
        (void)endpoint.socket->sendTo(std::span(request).first(length), endpoint.remote);
        long got = 0;
        if (transport.udpReceive(endpoint, reply, got) != link::Status::Ok)
            state.SkipWithError("no reply");
    }
}
BENCHMARK(BM_StatusPollRoundTripOnly)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
