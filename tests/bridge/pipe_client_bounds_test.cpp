// The plug-in's end of the pipe against a server that takes nothing (an
// Orvalink stopped with SIGSTOP, or stalled): its connect and its sends give
// up within about a second instead of holding the caller, a host's thread,
// for as long as the server does not come back.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

#include "platform/pipe_socket.h"
#include "tests/bridge/pipe_fixture.h"

namespace quadrel::test {
namespace {

using platform::PipeClient;
using Clock = std::chrono::steady_clock;

constexpr std::array<std::uint8_t, 3> kHello{0xB0, 0x09, 0x02};

TEST(PipeClientBounds, AConnectTheServerNeverAcceptsGivesUp) {
    PipeFolder folder;
    SilentServer server(folder.path(), 0);
    ASSERT_TRUE(server.listening());
    std::string error;
    auto first = PipeClient::connect(folder.path(), error);  // waits in the server's queue, filling it
    ASSERT_TRUE(first) << error;

    Watchdog watchdog("a connect to a server that never accepts");
    const auto start = Clock::now();
    EXPECT_EQ(PipeClient::connect(folder.path(), error), nullptr);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

TEST(PipeClientBounds, ASendTheServerNeverTakesGivesUpAndTheServerCountsAsGone) {
    PipeFolder folder;
    SilentServer server(folder.path(), 4);
    ASSERT_TRUE(server.listening());
    std::string error;
    auto client = PipeClient::connect(folder.path(), error);
    ASSERT_TRUE(client) << error;

    Watchdog watchdog("sends to a server that never reads");
    const auto start = Clock::now();
    constexpr int kAttempts = 100'000;
    int sent = 0;
    while (sent < kAttempts && client->send(kHello)) ++sent;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_GT(sent, 0);  // the socket took what it had room for
    EXPECT_LT(sent, kAttempts);
    // As when the server leaves: nothing more goes out, and the reader sees the end.
    EXPECT_FALSE(client->send(kHello));
    std::array<std::uint8_t, 512> buffer{};
    std::size_t length = 0;
    EXPECT_EQ(client->receive(buffer, length, 5'000'000), PipeClient::ReadStatus::Closed);
}

}  // namespace
}  // namespace quadrel::test
