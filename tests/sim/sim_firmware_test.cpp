// The unit's firmware: a new unit runs the factory image from sectors 0-2;
// an image written through the flash commands runs from the next power-up;
// an erased, torn or altered image leaves the unit in recovery, where it
// still takes a new image; the control channel's firmware commands and the
// state folder keep all of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/firmware_image_format.h"
#include "sim/command_line.h"
#include "sim/control.h"
#include "sim/state_store.h"
#include "tests/sim/temp_folder.h"
#include "tests/sim/unit_harness.h"

namespace quadrel::sim::test {
namespace {

using link::Opcode;

// The image size is held as a 32-bit flash offset so it can be added to addresses directly.
constexpr auto kImageSize = static_cast<std::uint32_t>(maintenance::kFirmwareImageSize);

Bytes image(std::uint8_t major, std::uint8_t minor, std::uint8_t build) {
    return maintenance::makeFirmwareImage(major, minor, build);
}

// Copies n bytes starting at `at`. The caller must keep at+n within `bytes`.
Bytes slice(const Bytes& bytes, std::size_t at, std::size_t n) {
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    return Bytes(from, from + static_cast<std::ptrdiff_t>(n));
}

// The version bytes of a ReadVersion reply as the application reads them.
Bytes reportedVersion(UnitHarness& h) {
    const Bytes r = h.call(Opcode::ReadVersion, {0, 0, 0});
    // Any refusal or wrong length yields an empty result, so a unit in recovery compares unequal
    // to every version.
    if (UnitHarness::statusOf(r, 33) != 0 || r.size() != 28) return {};
    // The reply stores the build at byte 6 and the major at byte 8, so the bytes are read in
    // reverse.
    return {r[8], r[7], r[6]};  // major, minor, build
}

void eraseFirmware(UnitHarness& h) {
    // These are the three 64 KiB firmware sectors, 0 to 2. A sector erase at any address inside
    // one clears the whole sector.
    for (std::uint32_t a : {0x00000u, 0x10000u, 0x20000u})
        ASSERT_EQ(h.status(Opcode::EraseSector, erase(a)), 0) << a;
}

// What a firmware update does: erase, write, verify, leave, release.
void update(UnitHarness& h, const Bytes& bytes) {
    // The unit must be reserved and in programming mode before erasing and writing.
    h.reserveAndProgram();
    eraseFirmware(h);
    ASSERT_TRUE(writeAll(h, 0, bytes));
    for (std::uint32_t at = 0; at < bytes.size(); at += 256) {
        // Reads back in 256-byte pieces, and min() shortens the last piece to what remains.
        const std::size_t n = std::min<std::size_t>(256, bytes.size() - at);
        ASSERT_EQ(readData(h, at, n), slice(bytes, at, n)) << at;
    }
    // ProgramMode {0,0} leaves programming mode before the release.
    ASSERT_EQ(h.status(Opcode::ProgramMode, {0, 0}), 0);
    ASSERT_EQ(h.status(Opcode::Release, {0}), 0);
}

TEST(SimFirmware, NewUnitRunsTheFactoryImageFromTheFirstThreeSectors) {
    UnitHarness h;
    EXPECT_FALSE(h.unit.inRecovery());
    EXPECT_EQ(reportedVersion(h), (Bytes{1, 1, 0}));
    h.reserveAndProgram();
    const Bytes expected = image(1, 1, 0);
    EXPECT_EQ(readData(h, 0, 256), slice(expected, 0, 256));
    EXPECT_EQ(readData(h, kImageSize - 136, 136), slice(expected, kImageSize - 136, 136));
    // Flash beyond the image reads as erased 0xFF, and sector 3 was never allocated.
    EXPECT_EQ(readData(h, kImageSize, 256), Bytes(256, 0xFF)) << "after the image: erased";
    EXPECT_FALSE(h.unit.flash().allocated(3)) << "nothing beyond the firmware sectors";
}

TEST(SimFirmware, AnUpdateRunsFromTheNextPowerUp) {
    UnitHarness h;
    update(h, image(1, 2, 0));
    // An update only changes flash; the running version is reported until the next power cycle.
    EXPECT_EQ(reportedVersion(h), (Bytes{1, 1, 0})) << "the running firmware stays until power-up";
    h.unit.powerCycle();
    EXPECT_EQ(reportedVersion(h), (Bytes{1, 2, 0}));
    EXPECT_FALSE(h.unit.inRecovery());
}

// Requests with valid payloads, and whether the recovery loader takes them.
struct Request {
    const char* name;
    Opcode op;
    Bytes payload;
    // `answered` is true when the recovery loader answers with status 0.
    bool answered;
};
std::vector<Request> everyCommand() {
    Bytes writeParams = {1, 0, 1};
    appendLe32(writeParams, 1);
    Bytes writeInfo = {3, 5, 3};
    for (int i = 0; i < 12; ++i) writeInfo.push_back('A');
    // The flash requests point at 0x30000 and 0x3F0000, away from the firmware sectors, so they do
    // not disturb the image.
    return {
        {"identify", Opcode::Identify, {1, 2, 3}, true},
        {"reserve", Opcode::Reserve, {}, true},
        {"programmode", Opcode::ProgramMode, {1, 0}, true},
        {"readflash", Opcode::ReadFlash, read(0x30000, 16), true},
        {"erasesector", Opcode::EraseSector, erase(0x3F0000), true},
        {"writeflash", Opcode::WriteFlash, write(0x3F0000, {0x5A}), true},
        {"statuspoll", Opcode::StatusPoll, {}, false},
        {"readversion", Opcode::ReadVersion, {0, 0, 0}, false},
        {"readparameters", Opcode::ReadParameters, {0, 0, 64}, false},
        {"writeparameters", Opcode::WriteParameters, writeParams, false},
        {"readunitinfo", Opcode::ReadUnitInfo, {0, 0, 14}, false},
        {"writeunitinfo", Opcode::WriteUnitInfo, writeInfo, false},
        {"setindicators", Opcode::SetIndicators, {0, 0, 0}, false},
        {"readmodellist", Opcode::ReadModelList, {0, 0, 0}, false},
        {"release", Opcode::Release, {0}, true},
    };
}

TEST(SimFirmware, WithoutAValidImageTheUnitStaysInRecoveryAndTakesANewOne) {
    const Bytes good = image(1, 1, 0);
    struct Spoil {
        const char* what;
        std::function<void(UnitHarness&)> act;  // in programming mode
    };
    const Spoil spoils[] = {
        {"erased", [](UnitHarness& h) { eraseFirmware(h); }},
        {"only two sectors written",
         [&](UnitHarness& h) {
             eraseFirmware(h);
             // 131072 bytes fill exactly sectors 0 and 1, leaving sector 2 erased.
             ASSERT_TRUE(writeAll(h, 0, std::span(good).first(131072)));
         }},
        {"last piece missing",
         [&](UnitHarness& h) {
             eraseFirmware(h);
             ASSERT_TRUE(writeAll(h, 0, std::span(good).first(kImageSize - 136)));
         }},
        {"one bit cleared in the middle",
         [&](UnitHarness& h) {
             // The scan starts at 0x12345 and moves forward to a byte with bit 0 set, so clearing
             // that bit really alters the image. Flash writes can only clear bits.
             std::uint32_t at = 0x12345;
             while ((good[at] & 1) == 0) ++at;
             const auto cleared = static_cast<std::uint8_t>(good[at] & 0xFE);
             ASSERT_EQ(h.status(Opcode::WriteFlash, write(at, {cleared})), 0);
         }},
        {"middle sector erased",
         [](UnitHarness& h) { ASSERT_EQ(h.status(Opcode::EraseSector, erase(0x1ABCD)), 0); }},
    };
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.what);
        UnitHarness h;
        h.reserveAndProgram();
        s.act(h);
        h.unit.powerCycle();
        ASSERT_TRUE(h.unit.inRecovery());

        for (const Request& r : everyCommand()) {
            const Bytes reply = h.call(r.op, r.payload);
            std::uint8_t last = 0;
            if (r.answered) {
                EXPECT_EQ(UnitHarness::statusOf(reply, link::byte(r.op)), 0) << r.name;
            } else {
                // Commands the loader does not take get status 7, which checkReply reads as
                // TargetDspTimeout.
                EXPECT_EQ(link::checkReply(0, reply, link::byte(r.op), last),
                          link::Status::TargetDspTimeout)
                    << r.name;
                EXPECT_EQ(last, 7) << r.name;
            }
        }
        EXPECT_EQ(h.status(Opcode::Identify, {1, 2, 3}, kOther), 0) << "identify reaches everyone";
        EXPECT_EQ(h.status(Opcode::Reserve, {}, kOther), 0);
        // Once another client holds the reservation, the client's poll gets 6 rather than 7,
        // because the reservation check comes before the recovery refusal.
        EXPECT_EQ(h.status(Opcode::StatusPoll, {}, kClient), 6) << "reserved by another comes first";
        EXPECT_EQ(h.status(Opcode::Release, {0}, kOther), 0);

        // The update repeated in full brings the unit back at the next power-up.
        update(h, good);
        // Even a complete, verified image does not take effect until the power cycle.
        EXPECT_TRUE(h.unit.inRecovery()) << "until it is switched off and on";
        h.unit.powerCycle();
        EXPECT_FALSE(h.unit.inRecovery());
        EXPECT_EQ(reportedVersion(h), (Bytes{1, 1, 0}));
        EXPECT_EQ(h.status(Opcode::StatusPoll), 0);
    }
}

TEST(SimFirmware, ErasingOneFirmwareSectorLeavesTheOthers) {
    UnitHarness h;
    h.reserveAndProgram();
    // 0x1FFFF erases only the sector starting at 0x10000. The bytes just below it and from 0x20000
    // on stay intact.
    ASSERT_EQ(h.status(Opcode::EraseSector, erase(0x1FFFF)), 0);
    const Bytes good = image(1, 1, 0);
    EXPECT_EQ(readData(h, 0xFF00, 256), slice(good, 0xFF00, 256));
    EXPECT_EQ(readData(h, 0x10000, 256), Bytes(256, 0xFF));
    EXPECT_EQ(readData(h, 0x1FF00, 256), Bytes(256, 0xFF));
    EXPECT_EQ(readData(h, 0x20000, 256), slice(good, 0x20000, 256));
    // Writes over the image only clear bits: an older image written without
    // an erase leaves neither version.
    ASSERT_TRUE(writeAll(h, 0, image(1, 0, 3)));
    // With writes that only clear bits, the flash now holds neither version's image, so the unit
    // starts in recovery.
    h.unit.powerCycle();
    EXPECT_TRUE(h.unit.inRecovery());
}

// Deletion marks as the remove job writes them, in its order: for each of
// the six tables, the low byte of the words of slots k and k+1 with bit 0
// cleared; `bytes` below 12 is a removal cut short.
void markDeleted(UnitHarness& h, std::size_t slot, std::size_t bytes = 12) {
    // Byte i goes to table i/2 and slot slot+i%2. For example, bytes=1 reaches only slot 0 in
    // table 0, and bytes=2 reaches slots 0 and 1 in table 0.
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint32_t at = emulation::directoryWordAddress(i / 2, slot + i % 2);
        // Reads the current byte and clears only bit 0, keeping the rest of the word's mark.
        const Bytes old = readData(h, at, 1);
        ASSERT_EQ(old.size(), 1u);
        ASSERT_EQ(h.status(Opcode::WriteFlash, write(at, {static_cast<std::uint8_t>(old[0] & 0xFE)})), 0);
    }
}

TEST(SimFirmware, DeletedSlotsLeaveTheCatalogueAtPowerUpButKeepTheirSpace) {
    struct Case {
        const char* what;
        std::size_t bytes;
        std::uint8_t brassRates;  // 0: not listed
    };
    const Case cases[] = {
        {"removed", 12, 0},
        {"cut short after the 44.1 kHz table", 2, 0},
        // Slot 0 is gone; slot 1 still plays at the high rates.
        {"cut short after the first byte", 1, 0x38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnitHarness h;
        const auto before = h.unit.catalogue();
        ASSERT_EQ(before.front().name, "BRASS 76");
        h.reserveAndProgram();
        // The slot's first 256 bytes are saved, to show that deletion leaves the stored block
        // itself untouched.
        const Bytes block = readData(h, emulation::slotAddress(0), 256);
        markDeleted(h, 0, c.bytes);
        // The catalogue is derived only at power-up, so the deletion marks change nothing until
        // the restart.
        EXPECT_EQ(h.unit.catalogue(), before) << "nothing changes before the restart";
        h.unit.powerCycle();

        auto expected = before;
        if (c.brassRates == 0)
            expected.erase(expected.begin());
        else
            expected.front().availability = c.brassRates;
        EXPECT_EQ(h.unit.catalogue(), expected);
        h.reserveAndProgram();
        EXPECT_EQ(readData(h, emulation::slotAddress(0), 256), block) << "the block stays stored";
    }
}

TEST(SimFirmware, ControlChannelAndCommandLine) {
    std::string error;
    // The --firmware option turns into control commands, and each must answer "ok".
    const auto cl = parseCommandLine({"--unit", "10.77.0.11", "--firmware", "1.0.3"}, error);
    ASSERT_TRUE(cl) << error;
    std::vector<std::unique_ptr<SimUnit>> units;
    units.push_back(std::make_unique<SimUnit>(kUnitAddress, "QUADREL 1", 0x51AD000B, 0));
    for (const std::string& line : cl->controlCommands)
        ASSERT_EQ(executeControl(units, line).rfind("ok", 0), 0u) << line;
    SimUnit& u = *units[0];
    EXPECT_EQ(u.version(), (FirmwareVersion{1, 0, 3}));
    // The version is both running and stored in the firmware sectors, so a power cycle keeps it.
    EXPECT_EQ(bootableFirmware(u.flash()), (FirmwareVersion{1, 0, 3})) << "held by the firmware sectors";
    EXPECT_EQ(executeControl(units, "power-cycle 1"), "ok power cycled, firmware 1.0.3, 6 models");
    EXPECT_EQ(u.version(), (FirmwareVersion{1, 0, 3}));
    EXPECT_NE(executeControl(units, "info 1").find(" version=1.0.3 firmware=running "), std::string::npos);

    // Erases the firmware sectors directly in the flash model, bypassing the protocol and the
    // reservation.
    for (std::uint32_t a : {0x00000u, 0x10000u, 0x20000u}) u.flash().eraseSectorAt(a);
    EXPECT_EQ(executeControl(units, "powercycle 1").rfind("ok power cycled, no valid firmware: recovery", 0),
              0u)
        << "the earlier spelling still works";
    EXPECT_TRUE(u.inRecovery());
    EXPECT_NE(executeControl(units, "info 1").find(" version=none firmware=recovery "), std::string::npos);
    EXPECT_NE(executeControl(units, "units").find("id=0x51AD000B firmware=recovery"), std::string::npos);

    // A control-channel version writes the image and starts it at once, so the unit leaves
    // recovery without a power cycle and "units" no longer marks it.
    EXPECT_EQ(executeControl(units, "version 1 1.1.0"),
              "ok version 1.1.0 written to the firmware sectors, running");
    EXPECT_FALSE(u.inRecovery());
    EXPECT_EQ(executeControl(units, "units"), "ok 1 units; 1 10.77.0.11 \"QUADREL 1\" id=0x51AD000B");
}

TEST(SimFirmware, StateFolderKeepsFirmwareRecoveryAndDeletions) {
    TempFolder dir;
    const StateStore store(dir.str());
    // Each session starts a fresh harness and loads the folder; an empty error string means
    // success. It then acts and saves only the state the unit reports as dirty.
    auto session = [&](const std::function<void(UnitHarness&)>& act) {
        UnitHarness h;
        EXPECT_TRUE(store.load(h.unit).empty());
        act(h);
        EXPECT_TRUE(store.save(h.unit.address(), h.unit.takeDirtyState()).empty());
    };
    session([](UnitHarness& h) {
        EXPECT_EQ(reportedVersion(h), (Bytes{1, 1, 0}));
        // This first session installs 1.0.3 and deletes the model in slot 2. The next session must
        // see both changes after loading.
        update(h, image(1, 0, 3));
        h.reserveAndProgram();
        markDeleted(h, 2);  // VALVE 53
    });
    const auto flashFile = std::filesystem::path(store.unitFolder(kUnitAddress)) / "flash.bin";
    // The flash file is saved at the full flash size, not grown by the writes.
    EXPECT_EQ(std::filesystem::file_size(flashFile), FlashMemory::kSize) << "the image never grows";
    session([](UnitHarness& h) {
        EXPECT_EQ(reportedVersion(h), (Bytes{1, 0, 3}));
        for (const ModelEntry& m : h.unit.catalogue()) EXPECT_NE(m.name, "VALVE 53");
        EXPECT_TRUE(h.unit.takeDirtyState().empty()) << "starting up writes nothing";
        h.reserveAndProgram();
        // Erasing sector 2 leaves the next session's unit in recovery, where it is updated to
        // 1.1.0.
        ASSERT_EQ(h.status(Opcode::EraseSector, erase(0x20000)), 0);
    });
    session([](UnitHarness& h) {
        EXPECT_TRUE(h.unit.inRecovery());
        update(h, image(1, 1, 0));
    });
    session([](UnitHarness& h) {
        EXPECT_EQ(reportedVersion(h), (Bytes{1, 1, 0}));
        // The last session runs 1.1.0, and the first session's deletion still holds, with five
        // models listed.
        EXPECT_EQ(h.unit.catalogue().size(), 5u);
    });
    EXPECT_EQ(std::filesystem::file_size(flashFile), FlashMemory::kSize);
}

}  // namespace
}  // namespace quadrel::sim::test
