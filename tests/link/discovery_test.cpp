// Discovery and probe over a scripted network.
#include <gtest/gtest.h>

#include "link/commands.h"
#include "link/discovery.h"
#include "tests/support/fake_network.h"
#include "tests/support/discovery_world.h"
#include "tests/support/frames.h"

namespace quadrel::link {
namespace {

// Takes the address from the same helper the scripted world uses, so the tests compare
// discoverUnits' ordering with the world's own numbering of units.
Ipv4Address unitAddress(int i) { return test::discoveredUnitAddress(i); }

class DiscoveryTest : public ::testing::Test {
protected:
    // Without startNetwork, openEndpoint returns UdpSocket (see the transport tests), so discovery
    // could not open anything; the returned status is cast away.
    DiscoveryTest() { (void)transport.startNetwork(); }
    // `units` answer the broadcast; unit i's Reserve gets `reserveStatus(i)`.
    void world(int units, std::function<std::uint8_t(int)> reserveStatus,
               std::uint8_t badAnswerFrom = 255) {
        // The responder answers every datagram the transport sends; badAnswerFrom defaults to 255,
        // which lies outside every unit count used here, so a unit answers badly only when a test
        // names it.
        net.responder = test::discoveryWorld(units, std::move(reserveStatus), badAnswerFrom);
    }
    // Members are built in declaration order, so clock must come before net and net before
    // transport, since each is built from the ones above it.
    test::FakeClock clock;
    test::FakeNetwork net{clock};
    UdpTransport transport{net, clock};
};

TEST_F(DiscoveryTest, FortyUnitsAnswerAndThirtyTwoAreReported) {
    world(40, [](int) { return std::uint8_t{0}; });
    std::vector<FoundUnit> found;
    ASSERT_EQ(discoverUnits(transport, found), Status::Ok);
    // Forty units answer, but only 32 come back; index 31 matching unit 31 shows the first 32 in
    // the world's order are the ones kept.
    ASSERT_EQ(found.size(), 32u);
    EXPECT_EQ(found[31].address, unitAddress(31));
    EXPECT_EQ(found[31].identifier, 0x51AD0000u + 31);
    for (const auto& u : found) EXPECT_EQ(u.status, UnitStatus::Available);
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
    EXPECT_EQ(found[0].status, UnitStatus::Available);
    EXPECT_EQ(found[1].status, UnitStatus::Reserved);
    // Reserve status 255 means the unit gives no answer to the probe, and that becomes
    // NotResponding.
    EXPECT_EQ(found[2].status, UnitStatus::NotResponding);
    EXPECT_EQ(found[3].status, UnitStatus::NotResponding);
    // The name is 12 characters, padded with blanks, and kept as received.
    EXPECT_EQ(found[0].name, "UNIT        ");
    // The available unit was released after its probe; the reserved one was not.
    int releases = 0;
    // Counts the sent datagrams whose first byte is 3, the Release frame; only unit 0, whose
    // Reserve got status 0, should have one.
    for (const auto& d : net.sent) releases += d.bytes[0] == 3;
    EXPECT_EQ(releases, 1);
}

TEST_F(DiscoveryTest, AFailureOtherThanTimeOutYieldsNoUnits) {
    world(3, [](int) { return std::uint8_t{0}; }, /*badAnswerFrom=*/2);
    std::vector<FoundUnit> found;
    // The bad answer from unit 2 ends the whole discovery with that status, and found stays empty
    // instead of holding units 0 and 1.
    EXPECT_EQ(discoverUnits(transport, found), Status::WrongAcknowledgeCode);
    EXPECT_TRUE(found.empty());
}

TEST_F(DiscoveryTest, NobodyAnswering) {
    world(0, [](int) { return std::uint8_t{0}; });
    std::vector<FoundUnit> found;
    // Silence is not an error: the status is Ok and the list is empty.
    EXPECT_EQ(discoverUnits(transport, found), Status::Ok);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace quadrel::link
