// The OSC server's socket and thread over real loopback and test-network
// sockets: what it hands the UI thread, what it drops (strangers, broken
// datagrams), and what it sends for the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bridge/osc/osc_server.h"
#include "tests/bridge/osc/osc_printers.h"
#include "tests/support/private_network.h"

namespace quadrel::osc {
namespace {

constexpr platform::Ipv4Address kLoopback = platform::Ipv4Address::fromOctets(127, 0, 0, 1);
constexpr platform::Ipv4Address kMachine = platform::Ipv4Address::fromOctets(10, 77, 0, 1);

// Polls up to 2000 times, 1 ms apart (about two seconds), and returns one last check, so a success
// at the final moment still counts.
template <class F>
bool waitFor(F&& done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

class OscServerTest : public ::testing::Test {
protected:
    void SetUp() override { QUADREL_REQUIRE_PRIVATE_NETWORK(); }
    // Port 0 lets the system pick a free port; a failed open is reported but still returned as
    // null for the caller to check.
    std::unique_ptr<platform::BoundUdpSocket> socketAt(platform::Ipv4Address a) {
        std::string error;
        auto s = platform::BoundUdpSocket::open({a, 0}, error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    // The notify callback runs on the server's thread, which is why the counter is atomic.
    void start(platform::Ipv4Address listen, AllowedSenders allowed) {
        std::string error;
        ASSERT_TRUE(server.start({listen, 0}, std::move(allowed), [this] { ++notified; }, error)) << error;
        ASSERT_NE(server.port(), 0);
    }
    // Waits for `n` requests in all and returns them.
    std::vector<OscRequest> takeAll(std::size_t n) {
        std::vector<OscRequest> got;
        (void)waitFor([&] {
            for (OscRequest& r : server.take()) got.push_back(std::move(r));
            return got.size() >= n;
        });
        return got;
    }

    std::atomic<int> notified{0};
    OscServer server;
};

TEST_F(OscServerTest, AllowedSendersAreHandedOnBrokenDatagramsAndStrangersDropped) {
    start(platform::Ipv4Address{0}, AllowedSenders{{subnetOf(platform::Ipv4Address::fromOctets(10, 77, 0, 12), 32)}});
    auto local = socketAt(kLoopback);
    auto friendly = socketAt(platform::Ipv4Address::fromOctets(10, 77, 0, 12));
    auto stranger = socketAt(platform::Ipv4Address::fromOctets(10, 77, 0, 13));
    ASSERT_TRUE(local && friendly && stranger);
    const OscMessage gain{"/quadrel/1/1/gain", {OscArg::integer(40)}};
    const std::uint8_t broken[] = {'/', 'x', 0, 0, ',', 'i', 0, 0};
    ASSERT_TRUE(stranger->sendTo(encodeMessage(gain), {kMachine, server.port()}));
    ASSERT_TRUE(local->sendTo(broken, {kLoopback, server.port()}));
    ASSERT_TRUE(local->sendTo(encodeMessage(gain), {kLoopback, server.port()}));
    ASSERT_TRUE(friendly->sendTo(encodePackets(std::vector<OscMessage>{gain, {"/quadrel/units", {}}})[0],
                                 {kMachine, server.port()}));

    std::vector<OscRequest> got = takeAll(2);
    ASSERT_EQ(got.size(), 2u);
    // Two ways in (loopback, the test network): either may come first.
    if (got[0].from.address != kLoopback) std::swap(got[0], got[1]);
    EXPECT_EQ(got[0].from.address, kLoopback);
    EXPECT_EQ(got[0].from.port, local->port());
    EXPECT_EQ(got[0].messages, std::vector<OscMessage>{gain});
    EXPECT_EQ(got[1].from.port, friendly->port());
    EXPECT_EQ(got[1].messages.size(), 2u);
    // The counters are updated on the server thread and may lag the requests, so they are awaited
    // rather than read once.
    EXPECT_TRUE(waitFor([&] { return server.refusedSenders() == 1 && server.malformed() == 1; }));
    EXPECT_GE(notified.load(), 1);
    EXPECT_TRUE(server.take().empty());
}

// Fifty packets queued from this thread must reach the client in order, k = 0 to 49, and the count
// sent must match.
TEST_F(OscServerTest, WhatTheUiThreadQueuesIsSentInOrder) {
    start(kLoopback, {});
    auto client = socketAt(kLoopback);
    ASSERT_TRUE(client);
    for (int k = 0; k < 50; ++k)
        server.send({kLoopback, client->port()}, encodeMessage({"/quadrel/units", {OscArg::integer(k)}}));
    // 65536 bytes holds any UDP datagram.
    std::vector<std::uint8_t> buffer(65536);
    int next = 0;
    (void)waitFor([&] {
        for (;;) {
            const platform::ReceiveResult r = client->receive(buffer);
            // Stops on an empty queue or an error, and waitFor calls again until all 50 have
            // arrived or time runs out.
            if (r.nothingQueued || r.length < 0) break;
            const DecodeResult d = decodePacket(std::span(buffer.data(), static_cast<std::size_t>(r.length)));
            EXPECT_EQ(d.messages, (std::vector<OscMessage>{{"/quadrel/units", {OscArg::integer(next)}}}));
            ++next;
        }
        return next == 50;
    });
    EXPECT_EQ(next, 50);
    EXPECT_EQ(server.packetsSent(), 50u);
}

// While the first server holds the port, a second start on it fails with a reason and leaves that
// server stopped. After stop frees the port, the same second server starts on it.
TEST_F(OscServerTest, ATakenPortIsRefusedAndAStoppedServerStartsAgain) {
    start(kLoopback, {});
    const std::uint16_t port = server.port();
    OscServer second;
    std::string error;
    EXPECT_FALSE(second.start({kLoopback, port}, {}, {}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(second.running());
    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_TRUE(second.start({kLoopback, port}, {}, {}, error)) << error;
}

}  // namespace
}  // namespace quadrel::osc
