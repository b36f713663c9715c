// Transactions: the adaptive time-out and the order of a transaction's steps.
#include <gtest/gtest.h>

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
