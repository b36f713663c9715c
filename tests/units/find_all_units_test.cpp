// Finding units as roster records, over a scripted network.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/udp_transport.h"
#include "tests/support/fake_network.h"
#include "tests/support/discovery_world.h"
#include "tests/support/frames.h"
#include "units/find_all_units.h"

namespace quadrel::units {
namespace {

// "UNIT 7", blank-padded to the 12 characters a unit sends.
std::string unitName(int i) {
    // "UNIT 7" is six characters, so resize appends six blanks to reach twelve.
    std::string name = "UNIT " + std::to_string(i);
    name.resize(12, ' ');
    return name;
}

Ipv4Address unitAddress(int i) { return test::discoveredUnitAddress(i); }

class FindAllUnitsTest : public ::testing::Test {
protected:
    // Each test needs a started network before the transport sends; the returned status is
    // discarded.
    FindAllUnitsTest() { (void)transport.startNetwork(); }
    // `units` answer the broadcast (names "UNIT 0", ...); unit i's Reserve
    // gets `reserveStatus(i)`, 255 = silent.
    void world(int units, std::function<std::uint8_t(int)> reserveStatus,
               std::uint8_t badAnswerFrom = 255) {
        // The scripted responder replaces any earlier one, so each test sets its world before
        // running discovery.
        net.responder = test::discoveryWorld(units, std::move(reserveStatus), badAnswerFrom, unitName);
    }
    test::FakeClock clock;
    test::FakeNetwork net{clock};
    link::UdpTransport transport{net, clock};
};

TEST_F(FindAllUnitsTest, RecordsCarryAddressIdentifierNameAndProbeStatus) {
    // Unit 0 answers Reserve with 0, unit 1 answers with 6, and unit 2 stays silent (255); the
    // test expects these to give Available, Reserved and NotResponding.
    world(3, [](int i) -> std::uint8_t { return i == 0 ? 0 : (i == 1 ? 6 : 255); });
    // The vector starts with one stale record, and the size check of 3 proves findAllUnits
    // replaces its contents rather than appending to them.
    std::vector<UnitRecord> found = {UnitRecord{}};  // stale contents are dropped
    ASSERT_EQ(findAllUnits(transport, found), link::Status::Ok);
    ASSERT_EQ(found.size(), 3u);
    const UnitStatus statuses[] = {UnitStatus::Available, UnitStatus::Reserved,
                                      UnitStatus::NotResponding};
    for (int i = 0; i < 3; ++i) {
        const UnitRecord& r = found[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.address, unitAddress(i));
        // Identifiers follow the unit index, so unit 2 is expected as 0x51AD0002.
        EXPECT_EQ(r.identifier, 0x51AD0000u + static_cast<std::uint32_t>(i));
        EXPECT_EQ(r.nameText(), unitName(i));
        // Bytes past the twelve name characters must stay zero.
        for (std::size_t b = 12; b < r.name.size(); ++b) EXPECT_EQ(r.name[b], '\0');
        EXPECT_EQ(r.status, statuses[i]);
        EXPECT_EQ(r.addressUnknown, 0u);
    }
}

TEST_F(FindAllUnitsTest, AtMostThirtyTwoUnits) {
    // All 40 units answer, but only 32 records are kept.
    world(40, [](int) { return std::uint8_t{0}; });
    std::vector<UnitRecord> found;
    // This goes through the UnitFinder callable rather than calling findAllUnits directly.
    const UnitFinder finder = networkFinder(transport);
    ASSERT_EQ(finder(found), link::Status::Ok);
    EXPECT_EQ(found.size(), 32u);
}

TEST_F(FindAllUnitsTest, AFailedDiscoveryYieldsNoRecords) {
    // A bad answer from unit 1 fails the whole discovery with WrongAcknowledgeCode, and even the
    // stale record is cleared.
    world(3, [](int) { return std::uint8_t{0}; }, /*badAnswerFrom=*/1);
    std::vector<UnitRecord> found = {UnitRecord{}};
    EXPECT_EQ(findAllUnits(transport, found), link::Status::WrongAcknowledgeCode);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace quadrel::units
