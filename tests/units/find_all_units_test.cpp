// Finding units as roster records, over a scripted network.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/udp_transport.h"
#include "tests/support/fake_network.h"
#include "tests/support/frames.h"
#include "units/find_all_units.h"

namespace quadrel::units {
namespace {

using Responses = std::vector<test::FakeNetwork::Response>;

// "UNIT 7", blank-padded to the 12 characters a unit sends.
std::string unitName(int i) {
    std::string name = "UNIT " + std::to_string(i);
    name.resize(12, ' ');
    return name;
}

Ipv4Address unitAddress(int i) {
    return Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

class FindAllUnitsTest : public ::testing::Test {
protected:
    FindAllUnitsTest() { (void)transport.startNetwork(); }
    // `units` answer the broadcast (names "UNIT 0", ...); unit i's Reserve
    // gets `reserveStatus(i)`, 255 = silent.
    void world(int units, std::function<std::uint8_t(int)> reserveStatus,
               std::uint8_t badAnswerFrom = 255) {
        net.responder = [=](const test::SentDatagram& d) {
            Responses out;
            if (d.to.address.isBroadcast()) {
                for (int i = 0; i < units; ++i)
                    out.push_back({static_cast<std::uint64_t>(100 + 10 * i),
                                   test::identityReply(0x51AD0000u + static_cast<std::uint32_t>(i),
                                                       i >= badAnswerFrom ? 0xCD : 0xCC,
                                                       unitName(i)),
                                   {unitAddress(i), 6060}});
                return out;
            }
            const int i = d.to.address.octet(3) - 11;
            if (d.bytes[0] == 2) {
                const std::uint8_t s = reserveStatus(i);
                if (s == 255) return out;
                out.push_back({50, s == 0 ? test::replyFrame(2, 0, {0, 0, 0, 0})
                                          : test::replyFrame(2, s)});
            } else if (d.bytes[0] == 3) {
                out.push_back({50, test::replyFrame(3, 0, {0, 0, 0, 0})});
            }
            return out;
        };
    }
    test::FakeClock clock;
    test::FakeNetwork net{clock};
    link::UdpTransport transport{net, clock};
};

TEST_F(FindAllUnitsTest, RecordsCarryAddressIdentifierNameAndProbeStatus) {
    world(3, [](int i) -> std::uint8_t { return i == 0 ? 0 : (i == 1 ? 6 : 255); });
    std::vector<UnitRecord> found = {UnitRecord{}};  // stale contents are dropped
    ASSERT_EQ(findAllUnits(transport, found), link::Status::Ok);
    ASSERT_EQ(found.size(), 3u);
    const std::uint32_t statuses[] = {unit_status::kAvailable, unit_status::kReserved,
                                      unit_status::kNotResponding};
    for (int i = 0; i < 3; ++i) {
        const UnitRecord& r = found[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.address, unitAddress(i));
        EXPECT_EQ(r.identifier, 0x51AD0000u + static_cast<std::uint32_t>(i));
        EXPECT_EQ(r.nameText(), unitName(i));
        for (std::size_t b = 12; b < r.name.size(); ++b) EXPECT_EQ(r.name[b], '\0');
        EXPECT_EQ(r.status, statuses[i]);
        EXPECT_EQ(r.addressUnknown, 0u);
    }
}

TEST_F(FindAllUnitsTest, AtMostThirtyTwoUnits) {
    world(40, [](int) { return std::uint8_t{0}; });
    std::vector<UnitRecord> found;
    const UnitFinder finder = networkFinder(transport);
    ASSERT_EQ(finder(found), link::Status::Ok);
    EXPECT_EQ(found.size(), 32u);
}

TEST_F(FindAllUnitsTest, AFailedDiscoveryYieldsNoRecords) {
    world(3, [](int) { return std::uint8_t{0}; }, /*badAnswerFrom=*/1);
    std::vector<UnitRecord> found = {UnitRecord{}};
    EXPECT_EQ(findAllUnits(transport, found), link::Status::WrongAcknowledgeCode);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace quadrel::units
