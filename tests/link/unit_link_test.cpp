// Transactions: the adaptive time-out and the order of a transaction's steps.
#include <gtest/gtest.h>

#include <utility>

#include "link/unit_link.h"
#include "tests/support/fake_network.h"
#include "tests/support/frames.h"

namespace quadrel::link {
namespace {

TEST(AdaptiveTimeout, ShrinksOnFastRepliesGrowsOnLosses) {
    std::uint32_t t = kInitialLinkTimeout;
    for (int i = 0; i < 10; ++i) t = adaptLinkTimeout(t, Status::Ok, 1'000);
    EXPECT_EQ(t, 598'735u);
    for (int i = 0; i < 200; ++i) t = adaptLinkTimeout(t, Status::Ok, 0);
    EXPECT_EQ(t, kMinLinkTimeout);

    t = kInitialLinkTimeout;
    t = adaptLinkTimeout(t, Status::UdpTimeout, 0);
    t = adaptLinkTimeout(t, Status::UdpTimeout, 0);
    EXPECT_EQ(t, 4'000'000u);
    EXPECT_EQ(adaptLinkTimeout(t, Status::UdpTimeout, 0), 4'000'000u);

    // A late reply (2 × elapsed ≥ time-out) and other failures leave it alone.
    EXPECT_EQ(adaptLinkTimeout(1'000'000, Status::Ok, 500'000), 1'000'000u);
    EXPECT_EQ(adaptLinkTimeout(1'000'000, Status::Ok, 499'999), 950'000u);
    EXPECT_EQ(adaptLinkTimeout(1'000'000, Status::SocketUnreachable, 0), 1'000'000u);
    EXPECT_EQ(adaptLinkTimeout(4'000'000, Status::Ok, 3'000'000), 4'000'000u);
}

class LinkTest : public ::testing::Test {
protected:
    LinkTest() { (void)transport.startNetwork(); }
    test::FakeClock clock;
    test::FakeNetwork net{clock};
    UdpTransport transport{net, clock};
    const Ipv4Address unit = Ipv4Address::fromOctets(10, 77, 0, 11);
};

TEST_F(LinkTest, WithoutEndpointNothingIsSent) {
    UnitLink link;
    Reply reply;
    EXPECT_EQ(link.transact(2, {}, 0, 0, reply), Status::ChannelNoResources);
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(LinkTest, ReceiveWaitsLinkTimeoutPlusCommandExtra) {
    UnitLink link;
    ASSERT_EQ(link.open(transport, unit), Status::Ok);
    Reply reply;
    // No reply: the wait after the 1 ms pre-send wait is 1 s + 40 ms.
    EXPECT_EQ(link.transact(32, {}, 40'000, 0, reply), Status::UdpTimeout);
    ASSERT_EQ(net.waits.size(), 2u);
    EXPECT_EQ(net.waits[1], 1'040'000u);
    EXPECT_EQ(link.linkTimeout(), 2'000'000u);
    EXPECT_EQ(link.commandExtra(), 40'000u);
}

TEST_F(LinkTest, FastReplyShrinksAndElapsedIncludesThePreSendWait) {
    UnitLink link;
    ASSERT_EQ(link.open(transport, unit), Status::Ok);
    net.responder = [](const test::SentDatagram& d) {
        return std::vector<test::FakeNetwork::Response>{
            {300, test::replyFrame(d.bytes[0], 0, std::vector<std::uint8_t>(4))}};
    };
    Reply reply;
    ASSERT_EQ(link.transact(2, {}, 0, 0, reply), Status::Ok);
    EXPECT_EQ(link.linkTimeout(), 950'000u);
    EXPECT_EQ(reply.length, 8u);
    // The send time is taken before the 1 ms pre-send wait.
    EXPECT_EQ(net.sent[0].at - 1'000, link.sendTime());
}

// A reply that makes the socket readable and is then dropped (a bad UDP
// checksum) ends the transaction as a time-out: the link time-out doubles and
// the caller's repeat of the transaction gets the unit's answer.
TEST_F(LinkTest, VanishedReplyIsATimeOutAndTheRepeatGetsThrough) {
    UnitLink link;
    ASSERT_EQ(link.open(transport, unit), Status::Ok);
    bool dropNext = true;
    net.responder = [&dropNext](const test::SentDatagram& d) {
        test::FakeNetwork::Response r{300, test::replyFrame(d.bytes[0], 0, std::vector<std::uint8_t>(8))};
        r.droppedOnRead = std::exchange(dropNext, false);
        return std::vector<test::FakeNetwork::Response>{r};
    };
    Reply reply;
    EXPECT_EQ(link.transact(32, {}, 40'000, 0, reply), Status::UdpTimeout);
    EXPECT_EQ(reply.length, 0u);
    EXPECT_EQ(link.linkTimeout(), 2'000'000u);
    const std::uint32_t timedOutAt = platform::low32(clock.nowMicros());
    EXPECT_EQ(link.endpoint()->lastTimeoutTime, timedOutAt);

    ASSERT_EQ(link.transact(32, {}, 40'000, 0, reply), Status::Ok);
    EXPECT_EQ(reply.length, 12u);
    ASSERT_EQ(net.sent.size(), 2u);
    // The repeat went out after the late-reply window of the lost reply.
    EXPECT_EQ(net.sent[1].at - timedOutAt, 500'000u);
}

TEST_F(LinkTest, BadReplyStillAdaptsAndKeepsTheUnitStatusByte) {
    UnitLink link;
    ASSERT_EQ(link.open(transport, unit), Status::Ok);
    net.responder = [](const test::SentDatagram& d) {
        return std::vector<test::FakeNetwork::Response>{{10, test::replyFrame(d.bytes[0], 6)}};
    };
    Reply reply;
    EXPECT_EQ(link.transact(32, {}, 40'000, 0, reply), Status::TargetReserved);
    EXPECT_EQ(link.lastUnitStatus(), 6);
    EXPECT_EQ(link.linkTimeout(), 950'000u);
}

}  // namespace
}  // namespace quadrel::link
