// The unit link against simulated units over the test network: discovery,
// the probe, every command, and the status each injected fault produces.
#include <gtest/gtest.h>

#include "link/commands.h"
#include "link/discovery.h"
#include "tests/integration/sim_fixture.h"

namespace quadrel::test {
namespace {

using link::Status;

TEST_F(SimFixture, DiscoveryFindsEachUnitAtItsOwnAddress) {
    startUnits(4);
    std::vector<link::FoundUnit> found;
    ASSERT_EQ(link::discoverUnits(transport, found), Status::Ok);
    ASSERT_EQ(found.size(), 4u);
    // discoverUnits gives no order the test can rely on, so the units are sorted by the last octet
    // of their address; found[i] then lines up with testUnit(i).
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.address.octet(3) < b.address.octet(3); });
    for (int i = 0; i < 4; ++i) {
        const auto& u = found[static_cast<std::size_t>(i)];
        EXPECT_EQ(u.address, testUnit(i));
        EXPECT_EQ(u.status, link::UnitStatus::Available);
        server->withUnit(testUnit(i), [&](sim::SimUnit& unit) {
            EXPECT_EQ(u.identifier, unit.identifier());
            // Names come back as 12-character fields: "QUADREL 1" has nine characters and three
            // spaces fill it out, the same width the "STAK1" name in UnitNameChangesBothWays is
            // padded to.
            EXPECT_EQ(u.name, "QUADREL " + std::to_string(i + 1) + "   ");
            EXPECT_FALSE(unit.reservedBy().has_value());  // the probe released it
        });
    }
}

// Forty simulated units answer, but found holds only 32 of them, so discovery reports at most 32;
// each unit it does report must still read as Available.
TEST_F(SimFixture, FortyUnitsAnswerAndThirtyTwoAreReported) {
    startUnits(40);
    std::vector<link::FoundUnit> found;
    ASSERT_EQ(link::discoverUnits(transport, found), Status::Ok);
    EXPECT_EQ(found.size(), 32u);
    for (const auto& u : found) EXPECT_EQ(u.status, link::UnitStatus::Available);
}

TEST_F(SimFixture, UnitReservedByAnotherComputer) {
    startUnits(2);
    // Control commands count units from 1 and testUnit from 0, so "reserve 2" holds testUnit(1);
    // the check below expects Reserved only at that address.
    control("reserve 2");
    std::vector<link::FoundUnit> found;
    ASSERT_EQ(link::discoverUnits(transport, found), Status::Ok);
    ASSERT_EQ(found.size(), 2u);
    for (const auto& u : found)
        EXPECT_EQ(u.status, u.address == testUnit(1) ? link::UnitStatus::Reserved : link::UnitStatus::Available);
    // Opening a link to the reserved unit still succeeds; the reservation shows only once a
    // command reaches the unit: the poll gives TargetReserved and lastUnitStatus keeps the raw
    // code 6, the same number the "status 32 6" fault case below turns into TargetReserved.
    link::UnitLink unit;
    ASSERT_EQ(unit.open(transport, testUnit(1)), Status::Ok);
    link::PollResult poll;
    EXPECT_EQ(link::statusPoll(unit, poll), Status::TargetReserved);
    EXPECT_EQ(unit.lastUnitStatus(), 6);
    // The same link polls Ok once the unit is released, so a TargetReserved result does not force
    // the link to be reopened.
    control("release 2");
    EXPECT_EQ(link::statusPoll(unit, poll), Status::Ok);
}

TEST_F(SimFixture, InjectedFaultsGiveTheirStatus) {
    startUnits(1);
    struct Case {
        const char* fault;
        Status expected;
    };
    // Lost traffic of any kind (dropped request, dropped reply, muted unit) ends in UdpTimeout;
    // the five "status 32" cases differ only in their last number, and 4 through 8 give the five
    // Target statuses in the order listed.
    const Case cases[] = {
        {"drop-requests 1", Status::UdpTimeout},
        {"drop-replies 1", Status::UdpTimeout},
        {"mute on", Status::UdpTimeout},
        {"corrupt 1", Status::ResponseChecksum},
        {"complement 1", Status::ChecksumSignalledDspTimeout},
        {"status 32 4", Status::TargetCommandChecksum},
        {"status 32 5", Status::TargetCommandTooShort},
        {"status 32 6", Status::TargetReserved},
        {"status 32 7", Status::TargetDspTimeout},
        {"status 32 8", Status::TargetFlashDenied},
    };
    for (const Case& c : cases) {
        // Each case opens a fresh link, and the poll after "fault 1 clear" must give Ok again,
        // which shows each fault leaves the link usable once the unit behaves.
        link::UnitLink unit;
        ASSERT_EQ(unit.open(transport, testUnit(0)), Status::Ok);
        unit.setLinkTimeout(100'000);  // keep lost replies cheap
        control(std::string("fault 1 ") + c.fault);
        link::PollResult poll;
        EXPECT_EQ(link::statusPoll(unit, poll), c.expected) << c.fault;
        control("fault 1 clear");
        EXPECT_EQ(link::statusPoll(unit, poll), Status::Ok) << "after " << c.fault;
    }
}

TEST_F(SimFixture, ALateReplyIsDiscardedBeforeTheNextRequest) {
    startUnits(1);
    link::UnitLink unit;
    ASSERT_EQ(unit.open(transport, testUnit(0)), Status::Ok);
    unit.setLinkTimeout(60'000);
    control("fault 1 delay 150");
    link::PollResult poll;
    EXPECT_EQ(link::statusPoll(unit, poll), Status::UdpTimeout);  // 100 ms wait, reply at 150
    control("fault 1 clear");
    // The poll reply still in flight must not be taken for the version's reply.
    link::FirmwareVersion version;
    // The delayed poll reply can still arrive while this request waits; if it were taken as the
    // answer the read would fail or give another number, so Ok with the simulator's version shows
    // the late datagram was thrown away first.
    ASSERT_EQ(link::readFirmwareVersion(unit, version), Status::Ok);
    EXPECT_EQ(version.number(), 0x010100u);
}

TEST_F(SimFixture, ParametersTravelBothWays) {
    startUnits(1);
    link::UnitLink unit;
    ASSERT_EQ(unit.open(transport, testUnit(0)), Status::Ok);
    // The unit is held for the whole parameter exchange and released at the end; the release
    // status is ignored because every check has already been made.
    ASSERT_EQ(link::reserve(unit), Status::Ok);

    std::array<std::uint32_t, 64> image{};
    // count goes in as the number of words wanted and comes back as the number read; 64 asks for
    // the whole image.
    std::size_t count = 64;
    ASSERT_EQ(link::readParameters(unit, count, image), Status::Ok);
    ASSERT_EQ(count, 64u);
    EXPECT_EQ(image[1], 1u);
    EXPECT_EQ(image[5], 0x80500u);
    EXPECT_EQ(image[6], 0x88500u);

    const std::array<std::uint32_t, 3> words = {0x80514u, 0x88515u, 0x80516u};
    // Three words are written from index 5 on, so they land in parameters 5, 6 and 7, as the
    // checks on [5] and [7] confirm.
    ASSERT_EQ(link::writeParameters(unit, 3, words, 5), Status::Ok);
    server->withUnit(testUnit(0), [&](sim::SimUnit& u) {
        EXPECT_EQ(u.parameters()[5], 0x80514u);
        EXPECT_EQ(u.parameters()[7], 0x80516u);
        EXPECT_EQ(u.changeMask(), 0u);  // our own writes are not changes on the unit
    });

    // A change on the front panel shows in the poll and comes back as changed words.
    control("set 1 6 0x80000001");
    link::PollResult poll;
    ASSERT_EQ(link::statusPoll(unit, poll), Status::Ok);
    EXPECT_EQ(poll.parametersChanged, 1);
    std::uint32_t mask = 0;
    count = 0;
    // With count set to 0 and a mask pointer, only changed words are fetched; changing word 6
    // comes back as bit 4 of the mask.
    ASSERT_EQ(link::readParameters(unit, count, image, &mask), Status::Ok);
    EXPECT_EQ(mask, 1u << 4);
    EXPECT_EQ(image[6], 0x80000001u);
    // The changed words have now been read, so the next poll no longer reports a parameter change.
    ASSERT_EQ(link::statusPoll(unit, poll), Status::Ok);
    EXPECT_EQ(poll.parametersChanged, 0);
    (void)link::release(unit);
}

TEST_F(SimFixture, UnitNameChangesBothWays) {
    startUnits(1);
    link::UnitLink unit;
    ASSERT_EQ(unit.open(transport, testUnit(0)), Status::Ok);
    control("name 1 DRUMS LEFT");
    link::PollResult poll;
    ASSERT_EQ(link::statusPoll(unit, poll), Status::Ok);
    EXPECT_EQ(poll.unitInfoChanged, 1);
    std::array<std::uint32_t, 14> info{};
    std::size_t count = 14;
    ASSERT_EQ(link::readUnitInfo(unit, count, info), Status::Ok);
    ASSERT_EQ(count, 14u);
    std::string name;
    // Words 5 to 8 of the unit info hold the name, four characters per word with the lowest byte
    // first, so the 'D' of "DRUMS LEFT" sits in the low byte of info[5]; zero bytes are not copied
    // and at most 15 characters are kept.
    for (std::size_t w = 5; w < 9; ++w)
        for (int i = 0; i < 4; ++i)
            if (char c = static_cast<char>(info[w] >> (8 * i)); c && name.size() < 15 &&
                                                                name.find('\0') == std::string::npos)
                name.push_back(c);
    // Only the ten characters that were set are compared, so whatever fills the rest of the name
    // field does not matter.
    EXPECT_EQ(name.substr(0, 10), "DRUMS LEFT");

    ASSERT_EQ(link::writeUnitInfo(unit, {0x4B415453, 0x20202031, 0x20202020}), Status::Ok);  // "STAK1"
    std::array<link::IdentityRecord, 1> id;
    ASSERT_EQ(link::identify(unit, id), Status::Ok);
    // Three four-byte words make up the 12-character name that identify returns.
    EXPECT_EQ(id[0].name(), "STAK1       ");
}

TEST_F(SimFixture, FlashNeedsProgramModeAndTheGuards) {
    startUnits(1);
    link::UnitLink unit;
    ASSERT_EQ(unit.open(transport, testUnit(0)), Status::Ok);
    std::array<std::uint8_t, 256> block;
    // Each byte is i * 7 truncated to eight bits, so the block holds a pattern that is not all one
    // value; for example i = 40 gives 280, stored as 24.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    const std::uint32_t address = 0x3F0000;  // last sector, outside the emulation area

    // Flash writes are refused until the unit is both reserved and in program mode, and program
    // mode itself is refused while the unit is not reserved, so the order below is reserve,
    // program mode, erase, write.
    EXPECT_EQ(link::writeFlash(unit, block, address), Status::TargetFlashDenied);
    EXPECT_EQ(link::programMode(unit, true, false), Status::TargetFlashDenied);  // not reserved
    ASSERT_EQ(link::reserve(unit), Status::Ok);
    ASSERT_EQ(link::programMode(unit, true, false), Status::Ok);
    // A write can only clear bits, so the sector is erased first; otherwise the block would not
    // read back unchanged.
    ASSERT_EQ(link::eraseSector(unit, address), Status::Ok);
    ASSERT_EQ(link::writeFlash(unit, block, address), Status::Ok);
    std::array<std::uint8_t, 256> back{};
    std::size_t length = 256;
    ASSERT_EQ(link::readFlash(unit, back, address, length), Status::Ok);
    EXPECT_EQ(back, block);
    // A second write only clears bits.
    std::array<std::uint8_t, 256> ones;
    ones.fill(0xF0);
    ASSERT_EQ(link::writeFlash(unit, ones, address), Status::Ok);
    length = 16;
    ASSERT_EQ(link::readFlash(unit, back, address, length), Status::Ok);
    // Each byte is the first block ANDed with 0xF0; for example i = 3 held 21 (0x15) and now reads
    // 0x10.
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(back[i], block[i] & 0xF0) << i;
    // Program mode is left before the release, so the unit is not given up while still in
    // programming mode.
    ASSERT_EQ(link::programMode(unit, false, false), Status::Ok);
    (void)link::release(unit);
}

TEST_F(SimFixture, CatalogueVersionAndIndicators) {
    startUnits(1);
    link::UnitLink unit;
    ASSERT_EQ(unit.open(transport, testUnit(0)), Status::Ok);
    std::vector<link::ModelEntry> models;
    ASSERT_EQ(link::readCatalogue(unit, models), Status::Ok);
    server->withUnit(testUnit(0), [&](sim::SimUnit& u) {
        ASSERT_EQ(models.size(), u.catalogue().size());
        for (std::size_t i = 0; i < models.size(); ++i) {
            EXPECT_EQ(models[i].id, u.catalogue()[i].id);
            EXPECT_EQ(models[i].name, u.catalogue()[i].name);
        }
    });
    EXPECT_GE(models.size(), 4u);

    // Channel 2 here and channel 4 in the quadrelctl identify test leave the same indicator count
    // of 9; the call's result is not checked.
    link::identifyChannel(unit, platform::MicroClock::process(), 2);
    server->withUnit(testUnit(0), [&](sim::SimUnit& u) {
        EXPECT_EQ(u.indicators().count, 9u);
        EXPECT_EQ(u.indicators().mode, 0);
    });
}

}  // namespace
}  // namespace quadrel::test
