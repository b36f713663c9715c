// Simulated units in this process, on the test network, and a real client
// transport to reach them. Only for tests that run in the private network.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/udp_transport.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "sim/sim_server.h"
#include "tests/support/private_network.h"

namespace quadrel::test {

inline platform::Ipv4Address testUnit(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

class SimFixture : public ::testing::Test {
protected:
    // Starts `count` units on 10.77.0.11 and up.
    void startUnits(int count, std::uint64_t seed = 1) {
        QUADREL_REQUIRE_PRIVATE_NETWORK();
        sim::SimServer::Options options;
        options.seed = seed;
        server = std::make_unique<sim::SimServer>(options);
        for (int i = 0; i < count; ++i) server->addUnit(testUnit(i));
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        (void)transport.startNetwork();
    }
    // A control-channel command that must succeed.
    void control(const std::string& line) {
        const std::string reply = server->command(line);
        ASSERT_EQ(reply.rfind("ok", 0), 0u) << line << " -> " << reply;
    }

    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    std::unique_ptr<sim::SimServer> server;
};

}  // namespace quadrel::test
