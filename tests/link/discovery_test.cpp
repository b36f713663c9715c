// Discovery and probe over a scripted network.
#include <gtest/gtest.h>

#include "link/commands.h"
#include "link/discovery.h"
#include "tests/support/fake_network.h"
#include "tests/support/frames.h"

namespace quadrel::link {
namespace {

using test::replyFrame;
using Responses = std::vector<test::FakeNetwork::Response>;

std::vector<std::uint8_t> identityReply(std::uint32_t id, std::uint8_t answer = 0xCC) {
    return test::identityReply(id, answer, "UNIT        ");
}

Ipv4Address unitAddress(int i) {
    return Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryTest() { (void)transport.startNetwork(); }
    // `units` answer the broadcast; unit i's Reserve gets `reserveStatus(i)`.
    void world(int units, std::function<std::uint8_t(int)> reserveStatus,
               std::uint8_t badAnswerFrom = 255) {
        net.responder = [=](const test::SentDatagram& d) {
            Responses out;
            if (d.to.address.isBroadcast()) {
                for (int i = 0; i < units; ++i)
                    out.push_back({static_cast<std::uint64_t>(100 + 10 * i),
                                   identityReply(0x51AD0000u + static_cast<std::uint32_t>(i),
                                                 i >= badAnswerFrom ? 0xCD : 0xCC),
                                   {unitAddress(i), 6060}});
                return out;
            }
            const int i = d.to.address.octet(3) - 11;
            if (d.bytes[0] == 2) {
                const std::uint8_t s = reserveStatus(i);
                if (s == 255) return out;  // silent
                out.push_back({50, s == 0 ? replyFrame(2, 0, {0, 0, 0, 0}) : replyFrame(2, s)});
            } else if (d.bytes[0] == 3) {
                out.push_back({50, replyFrame(3, 0, {0, 0, 0, 0})});
            }
            return out;
        };
    }
    test::FakeClock clock;
    test::FakeNetwork net{clock};
    UdpTransport transport{net, clock};
};

TEST_F(DiscoveryTest, FortyUnitsAnswerAndThirtyTwoAreReported) {
    world(40, [](int) { return std::uint8_t{0}; });
    std::vector<FoundUnit> found;
    ASSERT_EQ(discoverUnits(transport, found), Status::Ok);
    ASSERT_EQ(found.size(), 32u);
    EXPECT_EQ(found[31].address, unitAddress(31));
    EXPECT_EQ(found[31].identifier, 0x51AD0000u + 31);
    for (const auto& u : found) EXPECT_EQ(u.status, kUnitAvailable);
}

TEST_F(DiscoveryTest, ProbeGivesAvailableReservedOrNotResponding) {
    world(4, [](int i) -> std::uint8_t {
        switch (i) {
        case 0: return 0;
        case 1: return 6;    // reserved by another computer
        case 2: return 255;  // no answer
        default: return 7;   // any other refusal
        }
    });
    std::vector<FoundUnit> found;
    ASSERT_EQ(discoverUnits(transport, found), Status::Ok);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].status, kUnitAvailable);
    EXPECT_EQ(found[1].status, kUnitReserved);
    EXPECT_EQ(found[2].status, kUnitNotResponding);
    EXPECT_EQ(found[3].status, kUnitNotResponding);
    EXPECT_EQ(found[0].name, "UNIT        ");
    // The available unit was released after its probe; the reserved one was not.
    int releases = 0;
    for (const auto& d : net.sent) releases += d.bytes[0] == 3;
    EXPECT_EQ(releases, 1);
}

TEST_F(DiscoveryTest, AFailureOtherThanTimeOutYieldsNoUnits) {
    world(3, [](int) { return std::uint8_t{0}; }, /*badAnswerFrom=*/2);
    std::vector<FoundUnit> found;
    EXPECT_EQ(discoverUnits(transport, found), Status::WrongAcknowledgeCode);
    EXPECT_TRUE(found.empty());
}

TEST_F(DiscoveryTest, NobodyAnswering) {
    world(0, [](int) { return std::uint8_t{0}; });
    std::vector<FoundUnit> found;
    EXPECT_EQ(discoverUnits(transport, found), Status::Ok);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace quadrel::link
