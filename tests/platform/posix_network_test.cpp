// The POSIX datagram socket itself, over loopback in the private network: the
// read after a readable-wait must never block.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "platform/posix_network.h"
#include "tests/support/private_network.h"

namespace quadrel::platform {
namespace {

const Ipv4Address kLoopback = Ipv4Address::fromOctets(127, 0, 0, 1);

class PosixSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUADREL_REQUIRE_PRIVATE_NETWORK();
        socket = network.openDatagramSocket();
        ASSERT_TRUE(socket);
        ASSERT_EQ(socket->bindAnyEphemeral(), SocketError::None);
        ASSERT_TRUE(socket->localAddress(local));
    }

    // Sends `bytes` to the socket under test from a socket of its own.
    void sendToSocket(std::span<const std::uint8_t> bytes) {
        auto sender = network.openDatagramSocket();
        ASSERT_TRUE(sender);
        ASSERT_EQ(sender->bindAnyEphemeral(), SocketError::None);
        ASSERT_EQ(sender->sendTo(bytes, SocketAddress{kLoopback, local.port}).sent,
                  static_cast<long>(bytes.size()));
    }

    // One receive on the socket under test. A read that blocked would only be
    // released by a rescue datagram, sent long after a non-blocking read has
    // returned: a test then fails on what the read got instead of hanging.
    ReceiveResult receiveOrRescue(std::span<std::uint8_t> buffer) {
        std::mutex mutex;
        std::condition_variable readDone;
        bool done = false;
        std::thread rescue([&] {
            std::unique_lock lock(mutex);
            if (readDone.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
            const std::uint8_t rescueBytes[] = {0xEE};
            sendToSocket(rescueBytes);
        });
        const ReceiveResult r = socket->receive(buffer);
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        readDone.notify_one();
        rescue.join();
        return r;
    }

    PosixNetwork network;
    std::unique_ptr<DatagramSocket> socket;
    SocketAddress local;
};

TEST_F(PosixSocketTest, ReceiveWithNothingQueuedReturnsAtOnce) {
    std::array<std::uint8_t, 16> buffer{};
    const ReceiveResult r = receiveOrRescue(buffer);
    EXPECT_TRUE(r.nothingQueued) << "the read blocked until the rescue datagram came";
    EXPECT_EQ(r.length, -1);
    EXPECT_EQ(r.error, SocketError::None);
}

TEST_F(PosixSocketTest, QueuedDatagramIsReadThenTheSocketIsEmptyAgain) {
    const std::uint8_t bytes[] = {0x82, 0, 0xA1};
    sendToSocket(bytes);
    ASSERT_EQ(socket->waitReadable(2'000'000), WaitResult::Readable);
    std::array<std::uint8_t, 16> buffer{};
    const ReceiveResult r = receiveOrRescue(buffer);
    EXPECT_FALSE(r.nothingQueued);
    ASSERT_EQ(r.length, 3);
    EXPECT_EQ(buffer[2], 0xA1);
    EXPECT_EQ(r.sender.address, kLoopback);
    EXPECT_TRUE(receiveOrRescue(buffer).nothingQueued)
        << "the read blocked until the rescue datagram came";
}

}  // namespace
}  // namespace quadrel::platform
