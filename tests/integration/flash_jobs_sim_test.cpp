// The emulation jobs and the firmware update against simulated units over
// the test network, with the application's own host for the units.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/commands.h"
#include "maintenance/emulation_file_writer.h"
#include "maintenance/emulation_jobs.h"
#include "maintenance/firmware_image.h"
#include "maintenance/firmware_update.h"
#include "tests/integration/sim_fixture.h"
#include "tests/maintenance/flash_world.h"
#include "tests/support/scripted_shell.h"
#include "units/unit_session.h"

namespace quadrel::test {
namespace {

using namespace quadrel::maintenance;
using units::Answer;

// A fixed linear congruential sequence seeded with 777 gives repeatable bytes. The unsigned
// arithmetic wraps modulo 2^32, and each byte takes bits 16 to 23 of the state.
std::vector<std::uint8_t> testImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    std::uint32_t x = 777;
    for (auto& b : image) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return image;
}

class FlashJobsSim : public SimFixture {
protected:
    ScriptedShell shell;

    // Opens its own link to the unit rather than using a job's link; link failures are recorded
    // and whatever was read is returned.
    std::vector<link::ModelEntry> catalogue(int unit) {
        link::UnitLink l;
        EXPECT_EQ(l.open(transport, testUnit(unit)), link::Status::Ok);
        std::vector<link::ModelEntry> models;
        EXPECT_EQ(link::readCatalogue(l, models), link::Status::Ok);
        return models;
    }
    std::vector<std::string> names(int unit) {
        std::vector<std::string> out;
        for (const auto& m : catalogue(unit)) out.push_back(m.name);
        return out;
    }
    // The version the unit reports after a power cycle; nullopt in recovery.
    std::optional<std::uint32_t> versionAfterPowerCycle(int unit) {
        // Any status other than Ok from the version read gives nullopt.
        control("power-cycle " + std::to_string(unit + 1));
        link::UnitLink l;
        EXPECT_EQ(l.open(transport, testUnit(unit)), link::Status::Ok);
        link::FirmwareVersion v;
        if (link::readFirmwareVersion(l, v) != link::Status::Ok) return std::nullopt;
        return v.number();
    }
    std::vector<std::uint8_t> flash(int unit, std::uint32_t address, std::size_t length) {
        std::vector<std::uint8_t> out(length);
        // Reads the simulated unit's flash directly through the server, not over the network, so
        // what was written is checked independently of the link.
        server->withUnit(testUnit(unit), [&](sim::SimUnit& u) { u.flash().read(address, out); });
        return out;
    }
};

TEST_F(FlashJobsSim, BackupRestoreBackupThroughTheApplicationsUnits) {
    startUnits(1);
    // The application's units: the job closes their connections and reopens them.
    units::UnitSession session(transport, testUnit(0), shell);
    ActiveUnitsHost host(session.active());
    EmulationJobSetup setup{transport, platform::MicroClock::process(), shell, host};
    const EmulationUnit unit{0, testUnit(0), session.controller().catalogue()};
    ASSERT_EQ(unit.catalogue.size(), 6u);

    auto backup = [&] {
        std::vector<std::uint8_t> saved;
        // Three Ok answers are scripted for the prompts a backup job shows; the callback keeps the
        // blocks and returns true.
        shell.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
        EXPECT_EQ(backupAllEmulations(setup, unit,
                                      [&](auto blocks) {
                                          saved.assign(blocks.begin(), blocks.end());
                                          return true;
                                      }),
                  JobOutcome::Done);
        return saved;
    };
    const auto first = backup();
    ASSERT_EQ(first.size(), 14 * kEmulationBlockSize);

    auto job = EmulationUpdate::restoreAll(setup, unit);
    // The backup is first encoded and decoded as a file, so the restore works from the file form.
    ASSERT_TRUE(job->useFile(decodeEmulationFile(encodeEmulationBackup(first),
                                                 EmulationFileKind::Backup)));
    ASSERT_TRUE(job->start());
    job->waitUntilEnded({});
    EXPECT_EQ(job->view().unitText, "Programmed 1 units OK");
    job.reset();
    // Restoring and then backing up must give back the same bytes.
    EXPECT_EQ(backup(), first);
    for (const auto& b : shell.shown) EXPECT_EQ(b.caption.find("Failed"), std::string::npos);
    // The unit is the application's again.
    server->withUnit(testUnit(0), [](sim::SimUnit& u) {
        // Afterwards the unit is reserved by the application's address again and not left in
        // program mode.
        EXPECT_EQ(u.reservedBy(), platform::Ipv4Address::fromOctets(10, 77, 0, 1));
        EXPECT_FALSE(u.programModeBy().has_value());
    });
    EXPECT_EQ(session.poll(), link::Status::Ok);
}

TEST_F(FlashJobsSim, LoadAndRemoveShowInTheCatalogueAfterAPowerCycle) {
    startUnits(1);
    RecordingHost host;
    EmulationJobSetup setup{transport, platform::MicroClock::process(), shell, host};
    EmulationUnit unit{0, testUnit(0), catalogue(0)};

    // Two blocks under the same name at 44100 and 96000 form one single-emulation file.
    std::vector<std::uint8_t> blocks = makeBlock("NEW 7", 44100, 1);
    const auto second = makeBlock("NEW 7", 96000, 2);
    blocks.insert(blocks.end(), second.begin(), second.end());
    shell.answers = {Answer::Ok};
    auto job = EmulationUpdate::loadSingle(setup, unit);
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->useFile(decodeEmulationFile(encodeEmulationBackup(blocks),
                                                 EmulationFileKind::Single)));
    ASSERT_TRUE(job->start());
    job->waitUntilEnded({});
    job.reset();
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Emulation Update OK"}));

    control("powercycle 1");
    auto models = catalogue(0);
    // Six original models plus the one just loaded.
    ASSERT_EQ(models.size(), 7u);
    EXPECT_EQ(models.back().name, "NEW 7");
    EXPECT_EQ(models.back().availability, 0x3F);

    // Passing the refreshed catalogue lets the remove job see the list as it now is.
    unit.catalogue = models;
    EXPECT_EQ(removeSingleEmulation(setup, unit, "FERRO 22"), JobOutcome::Done);
    control("powercycle 1");
    const auto after = names(0);
    EXPECT_EQ(after, (std::vector<std::string>{"BRASS 76", "VALVE 53", "GLASS 312", "COPPER 8",
                                               "AMBER 1969", "NEW 7"}));
    EXPECT_TRUE(host.paired());
}

TEST_F(FlashJobsSim, FirmwareUpdateOfThreeUnitsRunsTheNewVersionAfterAPowerCycle) {
    startUnits(3);
    // Starting every unit from a different version makes the update's effect visible.
    for (int u = 1; u <= 3; ++u) control("version " + std::to_string(u) + " 1.0.9");
    RecordingHost host;
    FirmwareSetup setup{transport, platform::MicroClock::process(), shell, host};
    const auto image = firmwareImage();
    // No start() call follows; waitUntilEnded is called directly on the new job.
    auto job = std::make_unique<FirmwareUpdate>(
        setup, std::vector<link::Ipv4Address>{testUnit(0), testUnit(1), testUnit(2)}, image, true);
    job->waitUntilEnded({});
    EXPECT_EQ(job->view().unitText, "Programmed 3 units OK");
    EXPECT_EQ(shell.captions(), std::vector<std::string>{"Firmware Update OK"});
    for (int u = 0; u < 3; ++u) {
        // The image must sit in flash from address 0.
        EXPECT_TRUE(std::ranges::equal(flash(u, 0, image.size()), image)) << u;
        EXPECT_EQ(versionAfterPowerCycle(u), kFirmwareVersion.number()) << u;
    }
    job.reset();
    EXPECT_TRUE(host.paired());
}

TEST_F(FlashJobsSim, AUnitRefusingItsWritesFailsAloneAndASecondAttemptSucceeds) {
    startUnits(3);
    RecordingHost host;
    FirmwareSetup setup{transport, platform::MicroClock::process(), shell, host};
    const auto image = firmwareImage();
    const std::vector<link::Ipv4Address> units = {testUnit(0), testUnit(1), testUnit(2)};
    // Control commands number units from 1 (see versionAfterPowerCycle), so "fault 2" targets
    // testUnit(1), the second entry in the results below.
    control("fault 2 status writeflash 8");
    auto first = std::make_unique<FirmwareUpdate>(setup, units, image, true);
    first->waitUntilEnded({});
    EXPECT_EQ(first->results(), (std::vector<UnitResult>{UnitResult::Programmed, UnitResult::Failed,
                                                         UnitResult::Programmed}));
    EXPECT_EQ(first->view().unitText, "Failed 1 units, programmed 2 units");
    EXPECT_EQ(shell.captions(), std::vector<std::string>{"Firmware Update Failed"});
    first.reset();

    // Erased but not written: the unit comes up in its recovery loader.
    control("fault 2 clear");
    EXPECT_EQ(versionAfterPowerCycle(1), std::nullopt);
    // The second job is run on all three units, including the two that were already programmed.
    auto second = std::make_unique<FirmwareUpdate>(setup, units, image, true);
    second->waitUntilEnded({});
    EXPECT_EQ(second->view().unitText, "Programmed 3 units OK");
    for (int u = 0; u < 3; ++u) EXPECT_EQ(versionAfterPowerCycle(u), kFirmwareVersion.number()) << u;
    second.reset();
    EXPECT_TRUE(host.paired());
}

// Every job completing under lost datagrams is shown on the scripted network
// (maintenance_job_tests), where a loss costs no real time. Over real sockets
// each loss costs the link's whole time-out, which at this loss rate climbs
// to its 4 s ceiling, so only a small update is run here.
TEST_F(FlashJobsSim, AnUpdateCompletesWithLostRequestsAndReplies) {
    startUnits(1, 7);
    // About one request and one reply in ten are dropped.
    control("fault 1 drop-requests 0.1");
    control("fault 1 drop-replies 0.1");
    RecordingHost host;
    FirmwareSetup setup{transport, platform::MicroClock::process(), shell, host};
    // A 512-byte image keeps the run short, since each loss costs a full time-out.
    const auto image = testImage(512);
    auto job = std::make_unique<FirmwareUpdate>(setup, std::vector<link::Ipv4Address>{testUnit(0)},
                                                image, true);
    job->waitUntilEnded({});
    EXPECT_EQ(job->view().unitText, "Programmed 1 units OK");
    job.reset();
    control("fault 1 clear");
    // Despite the losses, flash must hold the image byte for byte.
    EXPECT_EQ(flash(0, 0, image.size()), image);
    EXPECT_TRUE(host.paired());
}

}  // namespace
}  // namespace quadrel::test
