// The four emulation jobs against a simulated unit on the scripted network:
// what ends up in the unit's flash and catalogue, what the user is told, and
// that the units' connections come back on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "maintenance/emulation_file_writer.h"
#include "maintenance/emulation_jobs.h"
#include "tests/maintenance/flash_world.h"
#include "tests/support/scripted_shell.h"

namespace quadrel::maintenance {
namespace {

using link::Opcode;
using test::FlashRequest;
using units::Answer;

// Copies the simulated unit's current catalogue into the `link::ModelEntry` form that
// `EmulationUnit` takes. The copy is a snapshot: later changes to the unit's flash show in it only
// after a power cycle and a fresh call.
std::vector<link::ModelEntry> catalogueOf(const sim::SimUnit& unit) {
    std::vector<link::ModelEntry> out;
    for (const auto& m : unit.catalogue())
        out.push_back(link::ModelEntry{m.id, m.availability, m.name, m.description});
    return out;
}

// Encodes the blocks as a backup file and decodes them again as `kind`, so each job is handed what
// a file on disk would give it rather than raw blocks.
EmulationReadResult asFile(std::span<const std::uint8_t> blocks, EmulationFileKind kind) {
    return decodeEmulationFile(encodeEmulationBackup(blocks), kind);
}

// Concatenates the blocks in the order given. `join({high, low})` keeps the higher-rate block
// first, which the reversed-file test relies on.
std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> blocks) {
    std::vector<std::uint8_t> out;
    for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Each test gets a fresh world, shell and host. `setup` is declared after `world`, `shell` and
// `host` because members are built in declaration order, so binding them earlier would bind
// objects not yet constructed. `unit` is the simulated unit at address 0.
struct EmulationJobsTest : ::testing::Test {
    test::FlashWorld world;
    test::ScriptedShell shell;
    test::RecordingHost host;
    EmulationJobSetup setup{world.transport, world.clock, shell, host};
    sim::SimUnit& unit = world.addUnit(0);

    // Builds the target from the catalogue as it is at this call. A test that keeps one result
    // across jobs is working from a stale catalogue on purpose.
    EmulationUnit target() { return EmulationUnit{0, test::flashUnit(0), catalogueOf(unit)}; }

    // Backup all with every question answered OK; the blocks saved, if any.
    std::optional<std::vector<std::uint8_t>> backup(JobOutcome expected = JobOutcome::Done) {
        // Stays empty unless the job calls the save callback. Tests that expect no backup check
        // for that.
        std::optional<std::vector<std::uint8_t>> saved;
        // Enough OK answers for every question the backup asks. With fewer, a later question would
        // find no scripted answer.
        shell.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
        const JobOutcome o = backupAllEmulations(setup, target(), [&](auto blocks) {
            saved.emplace(blocks.begin(), blocks.end());
            return true;
        });
        EXPECT_EQ(o, expected);
        return saved;
    }
    // Restore all from `blocks` to the end; the job for inspection.
    std::unique_ptr<EmulationUpdate> restore(std::span<const std::uint8_t> blocks) {
        // Start must be disabled until a usable file is chosen, and enabled once `useFile` accepts
        // one. Both sides are checked on every restore.
        auto job = EmulationUpdate::restoreAll(setup, target());
        EXPECT_FALSE(job->view().startEnabled);
        EXPECT_TRUE(job->useFile(asFile(blocks, EmulationFileKind::Backup)));
        EXPECT_TRUE(job->view().startEnabled);
        EXPECT_TRUE(job->start());
        // An empty pump: the test thread just waits for the job's thread to finish.
        job->waitUntilEnded({});
        return job;
    }
    std::unique_ptr<EmulationUpdate> load(std::span<const std::uint8_t> blocks) {
        // One OK for the analysis question that `loadSingle` asks while it is being created.
        shell.answers = {Answer::Ok};
        auto job = EmulationUpdate::loadSingle(setup, target());
        // `loadSingle` returns no job when it refuses up front, for example on a full directory.
        // The null is handed back for the caller to check.
        if (!job) return job;
        EXPECT_TRUE(job->useFile(asFile(blocks, EmulationFileKind::Single)));
        EXPECT_TRUE(job->start());
        job->waitUntilEnded({});
        return job;
    }
    // Reads `count` whole blocks from the unit's flash, starting at slot `first`. Tests use it
    // both to fetch factory emulations and to check what a job left in given slots.
    std::vector<std::uint8_t> factorySlots(std::size_t first, std::size_t count) {
        std::vector<std::uint8_t> out(count * kEmulationBlockSize);
        unit.flash().read(slotAddress(first), out);
        return out;
    }
};

// Only table 0 records emulations, at slots 0, 5 and 9. The last one's second block sits in slot
// 10, so the backup covers slots 0 to 10.
TEST_F(EmulationJobsTest, BackupReadsUpToTheLastEmulationsSecondBlock) {
    DirectoryImage dir;
    dir.fill(0xFF);
    for (std::size_t k : {0u, 5u, 9u}) setDirectoryWord(dir, 0, k, ~kPlayedBit);
    test::putDirectory(unit, dir);
    const auto saved = backup();
    ASSERT_TRUE(saved);
    // 11 slots of 16384 bytes each (`kEmulationBlockSize`), giving 180224, with nothing read past
    // the last emulation's second block.
    EXPECT_EQ(saved->size(), 180224u);  // 11 slots
    EXPECT_EQ(*saved, test::readArea(unit, 11));
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Backup All Emulations", "Find Emulations",
                                                          "Emulation Upload OK"}));
    EXPECT_EQ(shell.shown[1].text,
              "Emulation analysis complete... \n\nClick OK to proceed uploading all Emulations.\n"
              "This may take a few minutes.");
    // Exactly one wait window is shown during the upload, and it is hidden again, so none is left
    // on screen.
    EXPECT_EQ(shell.waitWindows.size(), 1u);
    EXPECT_EQ(shell.waitWindowsHidden, 1);
    EXPECT_TRUE(host.paired());
}

// The factory image holds 14 slots, including the deleted SLATE 4. A restore of that backup brings
// SLATE 4 back and erases anything added after the backup was taken.
TEST_F(EmulationJobsTest, BackupRestoreBackupGivesTheSameBlocksAndBringsBackARemovedEmulation) {
    const auto first = backup();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 14 * kEmulationBlockSize);  // the deleted SLATE 4 included
    // An emulation added after the backup is erased by the restore.
    unit.flash().program(slotAddress(14), test::makeBlock("LATE 1", 44100, 9));
    DirectoryImage dir = test::readDirectoryOf(unit);
    setDirectoryWord(dir, 0, 14, ~kPlayedBit);
    test::putDirectory(unit, dir);

    // A fresh script, so the captions checked below come from the restore alone.
    shell = test::ScriptedShell{};
    auto job = restore(*first);
    EXPECT_EQ(shell.captions(), std::vector<std::string>{"Emulation Update OK"});
    EXPECT_EQ(shell.shown[0].text,
              "Emulation Update Complete... \nPlease restart Orvalink to refresh Emulation List.");
    EXPECT_EQ(job->view().unitText, "Programmed 1 units OK");
    EXPECT_EQ(job->view().overallText, "Overall Progress, done 1 units of 1... (100% done)");
    EXPECT_EQ(job->view().closeLabel, "Close");
    // The restore erases the same fixed number of sectors however many slots the backup holds.
    EXPECT_EQ(world.count(Opcode::EraseSector), 48);
    const auto late = factorySlots(14, 1);
    // The slot added after the backup now reads all 0xFF: erased and not rewritten.
    EXPECT_TRUE(std::all_of(late.begin(), late.end(), [](std::uint8_t b) { return b == 0xFF; }));
    // The job is dropped before the power cycle, so its link to the unit is closed before the unit
    // restarts.
    job.reset();

    // The unit's catalogue is rebuilt only at power-up, which is why every catalogue check below
    // comes after a power cycle.
    unit.powerCycle();
    const auto names = test::catalogueNames(unit);
    EXPECT_NE(std::find(names.begin(), names.end(), "SLATE 4"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "LATE 1"), names.end());

    shell = test::ScriptedShell{};
    const auto second = backup();
    ASSERT_TRUE(second);
    // A second backup after the restore is byte for byte the first one.
    EXPECT_EQ(*second, *first);
    EXPECT_TRUE(host.paired());
}

// The factory VALVE 53 is reloaded from its own two blocks. The old slots 2 and 3 are marked
// deleted in every rate table, and the new copy goes to the free slot 14.
TEST_F(EmulationJobsTest, LoadingANameThatExistsDeletesTheOldSlotsFirst) {
    const DirectoryImage before = test::readDirectoryOf(unit);
    const auto valve = factorySlots(2, 2);  // VALVE 53 at 44.1 and 96 kHz
    auto job = load(valve);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->freeSlot(), 14u);
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Emulation Delete OK",
                                                          "Emulation Update OK"}));
    EXPECT_EQ(shell.shown[2].text,
              "Emulation Load Complete... \nPlease restart Orvalink to refresh Emulation List.");
    job.reset();

    const DirectoryImage after = test::readDirectoryOf(unit);
    for (std::size_t r = 0; r < kRateTables; ++r) {
        for (std::size_t k = 0; k < 14; ++k) {
            // Slots 2 and 3 lose `kDeletedBit` in every table, and all other words are unchanged.
            // Directory words are written by clearing bits from the erased 0xFF state.
            const std::uint32_t expected =
                k == 2 || k == 3 ? directoryWord(before, r, k) & ~kDeletedBit : directoryWord(before, r, k);
            EXPECT_EQ(directoryWord(after, r, k), expected) << "table " << r << " slot " << k;
        }
    }
    EXPECT_EQ(factorySlots(14, 2), valve);
    unit.powerCycle();
    const auto catalogue = unit.catalogue();
    const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                 [](const auto& m) { return m.name == "VALVE 53"; });
    ASSERT_NE(it, catalogue.end());
    // The reloaded emulation keeps the same availability bits as a factory entry.
    EXPECT_EQ(it->availability, 0x3F);
    // The catalogue is listed in slot order, so the copy in slot 14 now comes last.
    EXPECT_EQ(it, catalogue.end() - 1);  // now found behind the others
    EXPECT_TRUE(host.paired());
}

TEST_F(EmulationJobsTest, LoadingANewEmulationAddsItBehindTheOthers) {
    const DirectoryImage before = test::readDirectoryOf(unit);
    // Loading a name the unit does not have deletes nothing, so the only captions are the analysis
    // and the update.
    auto job = load(join({test::makeBlock("NEW 7", 44100, 1), test::makeBlock("NEW 7", 96000, 2)}));
    ASSERT_TRUE(job);
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Emulation Update OK"}));
    job.reset();
    const DirectoryImage after = test::readDirectoryOf(unit);
    // Slots 0 to 13 are unchanged in every table. The new emulation touches only slots 14 and 15.
    for (std::size_t r = 0; r < kRateTables; ++r)
        for (std::size_t k = 0; k < 14; ++k)
            ASSERT_EQ(directoryWord(after, r, k), directoryWord(before, r, k)) << r << "/" << k;
    // Table 0 marks the first slot, 14, which holds the 44.1 kHz block. Table 3 marks slot 15,
    // which holds the 96 kHz block.
    EXPECT_EQ(directoryWord(after, 0, 14), ~kPlayedBit);
    EXPECT_EQ(directoryWord(after, 3, 15), ~kPlayedBit);
    unit.powerCycle();
    auto names = test::catalogueNames(unit);
    // Catalogue order after the power cycle: the factory emulations in slot order, the deleted
    // SLATE 4 absent, and NEW 7 last.
    EXPECT_EQ(names, (std::vector<std::string>{"BRASS 76", "VALVE 53", "GLASS 312", "COPPER 8",
                                               "AMBER 1969", "FERRO 22", "NEW 7"}));
}

// A single file whose higher-rate block comes first is loaded in the order a
// unit keeps an emulation: its 44.1 kHz block in the first slot, which the
// 44.1 kHz table marks. Loaded as it came, the mark landed on the second
// slot, and a later removal deleted the emulation after it.
TEST_F(EmulationJobsTest, ASingleFileWithItsBlocksReversedIsLoadedInOrder) {
    // `low` and `high` are kept so the flash contents can be compared against the swapped order.
    const auto low = test::makeBlock("NEW 7", 44100, 1), high = test::makeBlock("NEW 7", 96000, 2);
    auto job = load(join({high, low}));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->freeSlot(), 14u);
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Emulation Update OK"}));
    job.reset();
    // The flash holds the low-rate block first, whatever order the file had.
    EXPECT_EQ(factorySlots(14, 2), join({low, high}));
    const DirectoryImage after = test::readDirectoryOf(unit);
    EXPECT_EQ(directoryWord(after, 0, 14), ~kPlayedBit);
    // Slot 15 stays unmarked in table 0, so the 44.1 kHz mark cannot be taken for the second slot.
    EXPECT_EQ(directoryWord(after, 0, 15), 0xFFFFFFFFu);
    EXPECT_EQ(directoryWord(after, 3, 15), ~kPlayedBit);
}

TEST_F(EmulationJobsTest, LoadingGoesBehindASecondBlockPlayedOnlyAtTheTopRates) {
    // HIGH 5 at slots 14-15: 44.1 kHz and 192 kHz blocks, so only the 176.4
    // and 192 kHz tables record slot 15.
    const auto high = join({test::makeBlock("HIGH 5", 44100, 4), test::makeBlock("HIGH 5", 192000, 5)});
    // HIGH 5 is written straight into flash, then recorded by hand in the directory.
    unit.flash().program(slotAddress(14), high);
    DirectoryImage dir = test::readDirectoryOf(unit);
    // Tables 0 to 3 mark slot 14. Tables 4 and 5 mark slot 15, so slot 15 is in use although no
    // lower table records it.
    for (std::size_t r : {0u, 1u, 2u, 3u}) setDirectoryWord(dir, r, 14, ~kPlayedBit);
    for (std::size_t r : {4u, 5u}) setDirectoryWord(dir, r, 15, ~kPlayedBit);
    test::putDirectory(unit, dir);

    const auto fresh = join({test::makeBlock("NEW 7", 44100, 1), test::makeBlock("NEW 7", 96000, 2)});
    auto job = load(fresh);
    ASSERT_TRUE(job);
    // The free slot skips past slot 15, which only the top tables record, so the new emulation
    // starts at 16.
    EXPECT_EQ(job->freeSlot(), 16u);
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Emulation Update OK"}));
    job.reset();
    // HIGH 5 is untouched, and NEW 7 sits right behind it.
    EXPECT_EQ(factorySlots(14, 2), high);
    EXPECT_EQ(factorySlots(16, 2), fresh);
}

TEST_F(EmulationJobsTest, LoadingOntoUnerasedSlotsWritesNothing) {
    // Slot 15 holds something the directory does not record.
    unit.flash().program(slotAddress(15) + 1000, std::vector<std::uint8_t>{0x12, 0x34});
    shell.answers = {Answer::Ok};
    auto job = EmulationUpdate::loadSingle(setup, target());
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->useFile(asFile(
        join({test::makeBlock("NEW 7", 44100, 1), test::makeBlock("NEW 7", 96000, 2)}),
        EmulationFileKind::Single)));
    // The directory is taken only now, after the analysis, to show that the failed start changes
    // nothing.
    const DirectoryImage before = test::readDirectoryOf(unit);
    // `start` checks the target slots before writing. A non-erased slot fails the start itself,
    // and no job thread is left running.
    EXPECT_FALSE(job->start());
    EXPECT_FALSE(job->running());
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Emulation Update Failed"}));
    // The failure message tells the user that nothing was written. The test matches that phrase,
    // not the whole text.
    EXPECT_NE(shell.shown.back().text.find("Nothing was written"), std::string::npos);
    EXPECT_EQ(world.count(Opcode::WriteFlash), 0);
    EXPECT_EQ(test::readDirectoryOf(unit), before);
    job.reset();
    EXPECT_TRUE(host.paired());
}

TEST_F(EmulationJobsTest, LoadSingleWithAFullDirectoryOpensNoDialog) {
    DirectoryImage dir;
    dir.fill(0xFF);
    // Table 0 records slots 0 to 189, leaving no free slot. `loadSingle` refuses before showing
    // any dialog of its own.
    for (std::size_t k = 0; k < 190; ++k) setDirectoryWord(dir, 0, k, ~kPlayedBit);
    test::putDirectory(unit, dir);
    EXPECT_FALSE(EmulationUpdate::loadSingle(setup, target()));
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].text,
              "Error loading Emulation. Memory is full. Please restore all Emulations and try again");
    // The memory-full error uses the same caption as the firmware dialogs, not an emulation
    // caption.
    EXPECT_EQ(shell.shown[0].caption, "Update Firmware");
    EXPECT_EQ(world.count(Opcode::WriteFlash), 0);
    EXPECT_TRUE(host.paired());
}

// Removing FERRO 22 writes only to the directory, so the catalogue drops to five names after the
// power cycle.
TEST_F(EmulationJobsTest, RemoveSingle) {
    EXPECT_EQ(removeSingleEmulation(setup, target(), "FERRO 22"), JobOutcome::Done);
    EXPECT_EQ(shell.captions(), std::vector<std::string>{"Emulation Delete OK"});
    EXPECT_EQ(shell.shown[0].text,
              "Emulation Deleted...\nPlease restart Orvalink to refresh Emulation List.");
    int oneByteWrites = 0;
    // Counts the write requests whose byte 7 is 1, which the test calls one-byte writes. Removal
    // is expected to send exactly 12 of them.
    for (const auto& r : world.log)
        oneByteWrites += r.opcode() == link::byte(Opcode::WriteFlash) && r.bytes[7] == 1;
    EXPECT_EQ(oneByteWrites, 12);
    unit.powerCycle();
    const auto names = test::catalogueNames(unit);
    EXPECT_EQ(std::find(names.begin(), names.end(), "FERRO 22"), names.end());
    EXPECT_EQ(names.size(), 5u);
    EXPECT_TRUE(host.paired());
}

TEST_F(EmulationJobsTest, ARemovalAfterAnEarlierOneNeverDeletesTheNextEmulation) {
    // The catalogue stays as the unit reported it at connection.
    const EmulationUnit stale = target();
    EXPECT_EQ(removeSingleEmulation(setup, stale, "VALVE 53"), JobOutcome::Done);
    const auto writes = world.count(Opcode::WriteFlash);
    // VALVE 53 is already marked deleted. The stale catalogue still lists it, but the removal
    // reports NotFound and writes nothing.
    EXPECT_EQ(removeSingleEmulation(setup, stale, "VALVE 53"), JobOutcome::NotFound);
    EXPECT_EQ(world.count(Opcode::WriteFlash), writes);
    // FERRO 22 is still found where it is. Neither removal has hit the emulation after its target.
    EXPECT_EQ(removeSingleEmulation(setup, stale, "FERRO 22"), JobOutcome::Done);
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Emulation Delete OK", "Emulation Delete Failed",
                                                          "Emulation Delete OK"}));
    unit.powerCycle();
    EXPECT_EQ(test::catalogueNames(unit),
              (std::vector<std::string>{"BRASS 76", "GLASS 312", "COPPER 8", "AMBER 1969"}));
}

// The first start removes the old VALVE 53, then fails to start its thread. The second start must
// load the new copy without deleting anything else.
TEST_F(EmulationJobsTest, ALoadRetriedAfterItsRemovalKeepsTheOtherEmulations) {
    const auto valve = factorySlots(2, 2);
    shell.answers = {Answer::Ok};
    auto job = EmulationUpdate::loadSingle(setup, target());
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->useFile(asFile(valve, EmulationFileKind::Single)));
    // Makes the next job-thread start fail, after the job's removal step has already run.
    JobThread::failNextStartForTest();
    EXPECT_FALSE(job->start());  // the old VALVE 53 is removed by now
    EXPECT_TRUE(job->start());   // "Update All Units" pressed again
    job->waitUntilEnded({});
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Emulation Delete OK",
                                                          "Remote Update Problem", "Emulation Update OK"}));
    job.reset();
    unit.powerCycle();
    // Every other emulation survives the retry, and VALVE 53 is listed last, from its new slot.
    EXPECT_EQ(test::catalogueNames(unit), (std::vector<std::string>{"BRASS 76", "GLASS 312", "COPPER 8",
                                                                    "AMBER 1969", "FERRO 22", "VALVE 53"}));
    EXPECT_TRUE(host.paired());
}

TEST_F(EmulationJobsTest, AReplacementThatDoesNotFitKeepsTheOldEmulation) {
    // Something recorded at slot 189: the free slot is 190, too late for two blocks.
    DirectoryImage dir = test::readDirectoryOf(unit);
    // Marking slot 189 in table 0 pushes the free slot to 190. Two blocks cannot start there, as
    // slot 189 is the last one a table records.
    setDirectoryWord(dir, 0, 189, ~kPlayedBit);
    test::putDirectory(unit, dir);
    shell.answers = {Answer::Ok};
    auto job = EmulationUpdate::loadSingle(setup, target());
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->useFile(asFile(factorySlots(2, 2), EmulationFileKind::Single)));  // VALVE 53
    // The lack of space is found before the old VALVE 53 is deleted, so no write goes out and the
    // directory matches `dir`.
    EXPECT_FALSE(job->start());
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Update Firmware"}));
    EXPECT_EQ(shell.shown.back().text,
              "Error loading Emulation. Memory is full. Please restore all Emulations and try again");
    EXPECT_EQ(world.count(Opcode::WriteFlash), 0);
    EXPECT_EQ(test::readDirectoryOf(unit), dir);
    job.reset();
    EXPECT_TRUE(host.paired());
}

TEST_F(EmulationJobsTest, RemovingANameTheUnitDoesNotHaveSaysSo) {
    EXPECT_EQ(removeSingleEmulation(setup, target(), "GONE 9"), JobOutcome::NotFound);
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].caption, "Emulation Delete Failed");
    // The failure message names the emulation that was asked for.
    EXPECT_NE(shell.shown[0].text.find("GONE 9"), std::string::npos);
    EXPECT_EQ(world.count(Opcode::WriteFlash), 0);
    EXPECT_TRUE(host.paired());
}

TEST_F(EmulationJobsTest, FailuresAreReportedAndNoBackupIsWritten) {
    // Each case sets a refusal rule for the scripted network, optionally blanks the directory, and
    // gives the outcome and last caption it expects.
    struct Case {
        const char* name;
        std::function<std::optional<std::uint8_t>(const FlashRequest&)> refuse;
        bool blankDirectory;
        JobOutcome outcome;
        const char* caption;
    };
    // Refuses only reads whose byte 3 is below 0x33. Other reads are answered, so this failure
    // comes later than the one from `allReads`.
    const auto areaReads = [](const FlashRequest& r) -> std::optional<std::uint8_t> {
        if (r.opcode() == link::byte(Opcode::ReadFlash) && r.bytes[3] < 0x33)
            return link::reply_status::kFlashDenied;
        return std::nullopt;
    };
    const auto allReads = [](const FlashRequest& r) -> std::optional<std::uint8_t> {
        if (r.opcode() == link::byte(Opcode::ReadFlash)) return link::reply_status::kFlashDenied;
        return std::nullopt;
    };
    // A blank directory is not an error: the job reports Empty under the backup's own caption.
    const Case cases[] = {
        {"directory read fails", allReads, false, JobOutcome::Failed, "Emulation Update Failed"},
        {"slot read fails", areaReads, false, JobOutcome::Failed, "Emulation Update Failed"},
        {"nothing on the unit", nullptr, true, JobOutcome::Empty, "Backup All Emulations"},
    };
    for (const Case& c : cases) {
        // A fresh world, shell and host per case, so refusal rules, logs and answers do not carry
        // over between cases.
        test::FlashWorld w;
        sim::SimUnit& u = w.addUnit(0);
        if (c.blankDirectory) {
            DirectoryImage dir;
            dir.fill(0xFF);
            test::putDirectory(u, dir);
        }
        w.refuse = c.refuse;
        test::ScriptedShell s;
        s.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
        test::RecordingHost h;
        EmulationJobSetup st{w.transport, w.clock, s, h};
        bool saved = false;
        // The callback sets `saved` and returns true. `saved` stays false only if the job never
        // hands over blocks.
        const JobOutcome o = backupAllEmulations(
            st, EmulationUnit{0, test::flashUnit(0), catalogueOf(u)}, [&](auto) { return saved = true; });
        EXPECT_EQ(o, c.outcome) << c.name;
        EXPECT_FALSE(saved) << c.name;
        EXPECT_EQ(s.shown.back().caption, c.caption) << c.name;
        EXPECT_TRUE(h.paired()) << c.name;
    }
}

// The closing text gives the job's error count, as its running text does:
// a write refused at every try is given up after its attempts, and the
// phases it skips are counted too.
TEST_F(EmulationJobsTest, AFailedJobsClosingTextGivesItsErrorCount) {
    // Every write is refused, so each write's retries run out. The later phases are skipped and
    // counted as failures too.
    world.refuse = [](const FlashRequest& r) -> std::optional<std::uint8_t> {
        if (r.opcode() == link::byte(Opcode::WriteFlash)) return link::reply_status::kFlashDenied;
        return std::nullopt;
    };
    auto job = restore(factorySlots(0, 2));
    const std::string text = job->view().unitText;
    int failed = 0, programmed = -1;
    // `sscanf` returns 2 only if the text has exactly this shape and both counts were read.
    ASSERT_EQ(std::sscanf(text.c_str(), "Failed %d units, programmed %d units", &failed, &programmed), 2) << text;
    // More than one failure: the refused write plus the phases skipped after it.
    EXPECT_GT(failed, 1) << text;
    EXPECT_EQ(programmed, 0);
}

TEST_F(EmulationJobsTest, ARestoreWhoseVerifyDiffersFails) {
    const auto blocks = factorySlots(0, 4);
    // Flips one bit in the reply to one particular read, so the verify sees data that differs from
    // what was written.
    world.alter = [](const FlashRequest& r, std::vector<std::uint8_t>& reply) {
        if (r.opcode() == link::byte(Opcode::ReadFlash) && r.bytes[3] == 0x04 && r.bytes[2] == 0x10)
            reply[10] ^= 1;
    };
    auto job = restore(blocks);
    EXPECT_EQ(shell.captions(), std::vector<std::string>{"Emulation Update Failed"});
    // The verify's difference, and the phases after it skipped and counted.
    EXPECT_EQ(job->view().unitText, "Failed 3 units, programmed 0 units");
    // The verify stopped at the difference.
    int areaReads = 0;
    // Counts area reads with the same byte-3 test `areaReads` uses in the failure cases. The count
    // of 17 shows the verify stopped at the altered read.
    for (const auto& r : world.log)
        areaReads += r.opcode() == link::byte(Opcode::ReadFlash) && r.bytes[3] < 0x33;
    EXPECT_EQ(areaReads, 0x1000 / 256 + 1);
}

TEST_F(EmulationJobsTest, CancelBeforeTheLinkOpensAsksAndStops) {
    // Runs once with Yes and once with No to the stop question, each in a world of its own.
    for (const Answer a : {Answer::Yes, Answer::No}) {
        test::FlashWorld w;
        w.addUnit(0);
        test::ScriptedShell s;
        s.answers = {a};
        test::RecordingHost h;
        EmulationJobSetup st{w.transport, w.clock, s, h};
        // An empty catalogue is enough here, as a restore does not look names up.
        auto job = EmulationUpdate::restoreAll(st, EmulationUnit{0, test::flashUnit(0), {}});
        ASSERT_TRUE(job->useFile(asFile(factorySlots(0, 2), EmulationFileKind::Backup)));
        // The cancel is requested before start, so the job asks its stop question as soon as it
        // runs.
        job->requestCancel();
        ASSERT_TRUE(job->start());
        job->waitUntilEnded({});
        ASSERT_FALSE(s.shown.empty());
        EXPECT_EQ(s.shown[0].text, "Are you sure you want stop?");
        EXPECT_EQ(s.shown[0].caption, "Update Firmware");
        // Yes stops the job before any erase. No lets it run through all 48 erases.
        EXPECT_EQ(w.count(Opcode::EraseSector), a == Answer::Yes ? 0 : 48);
        job.reset();
        EXPECT_TRUE(h.paired());
    }
}

// A shell whose event loop, while a box is up, runs `duringAsk` once (what
// the user does in the dialog meanwhile).
class ReentrantShell final : public units::Shell {
public:
    test::ScriptedShell script;
    std::function<void()> duringAsk;

    // The hook is moved out and cleared before it runs. A nested `ask` made from within the hook
    // therefore does not run it again, so it runs at most once.
    units::Answer ask(const units::MessageBox& box) override {
        if (duringAsk) {
            const auto hook = std::move(duringAsk);
            duringAsk = nullptr;
            hook();
        }
        return script.ask(box);
    }
    void showWaitWindow(const std::string& text) override { script.showWaitWindow(text); }
    void hideWaitWindow() override { script.hideWaitWindow(); }
    void setWaitCursor(bool on) override { script.setWaitCursor(on); }
    int popupMenu(const std::vector<units::MenuItem>& items) override { return script.popupMenu(items); }
    units::FileChoice chooseFile(const units::FileDialog& d) override { return script.chooseFile(d); }
};

// The stop question is pending when the dialog pumps it. While the box is up, the job is either
// destroyed or waited on from inside the box's loop. Either way, the job must end stopped, with no
// erase.
TEST_F(EmulationJobsTest, TheStopQuestionSurvivesTheDialogGoingAwayOrWaitingUnderIt) {
    enum class During { DestroyTheJob, WaitUntilEnded };
    for (const During during : {During::DestroyTheJob, During::WaitUntilEnded}) {
        test::FlashWorld w;
        w.addUnit(0);
        ReentrantShell s;
        // The outer box would answer No, but only after the hook has run. A No from it would be
        // too late to count.
        s.script.answers = {Answer::No};  // what the outer box answers, too late
        test::RecordingHost h;
        EmulationJobSetup st{w.transport, w.clock, s, h};
        auto job = EmulationUpdate::restoreAll(st, EmulationUnit{0, test::flashUnit(0), {}});
        ASSERT_TRUE(job->useFile(asFile(factorySlots(0, 2), EmulationFileKind::Backup)));
        job->requestCancel();
        ASSERT_TRUE(job->start());
        while (!job->questions().pending()) std::this_thread::yield();

        // `pumped` counts calls to the nested wait's pump. `spun` records whether the count limit
        // was hit and the question was forced to Yes.
        int pumped = 0;
        bool spun = false;
        if (during == During::DestroyTheJob) {
            // Destroying the job from inside the dialog's own loop must still stop the job thread
            // and hand the units back.
            s.duringAsk = [&] { job.reset(); };
        } else {
            s.duringAsk = [&] {
                job->waitUntilEnded([&] {
                    // Counted, not timed: a wait that cannot end is cut short.
                    if (++pumped == 2000) {
                        spun = true;
                        job->questions().abandon(Answer::Yes);
                    }
                });
            };
        }
        (void)job->poll();  // the dialog's timer shows the question
        // The nested wait must end by itself. If it needed the forced Yes, `spun` would be true.
        EXPECT_FALSE(spun);
        // Only in the wait case is the job still alive here. By now its thread must have finished.
        if (job) {
            EXPECT_FALSE(job->running());
            job.reset();
        }
        ASSERT_FALSE(s.script.shown.empty());
        EXPECT_EQ(s.script.shown[0].text, "Are you sure you want stop?");
        EXPECT_EQ(w.count(Opcode::EraseSector), 0);  // stopped: the answer taken was Yes
        EXPECT_TRUE(h.paired());
    }
}

// Cancel (answered Yes) or the dialog's close box, pressed during each phase
// of both jobs. A stop is honoured only before the first phase that erases
// or writes: the flash stays as it was. Once the unit's flash is being
// changed, its phases run to their end and the job ends as it would have.
// A stop between phases used to leave the area erased (a restore stopped
// after its erase), or blocks the directory did not list (a load stopped
// before its directory write), after which every load was refused. While
// the phases run on after the press, the progress says the job stops after
// this unit (it used to go on saying "Updating unit 1...", the press
// seemingly ignored).
TEST_F(EmulationJobsTest, AStopIsHonouredOnlyBeforeTheUnitsFlashIsChanged) {
    // Matches write requests whose bytes 6 and 5 are 0x33 and 0xC0. The test counts these as
    // directory writes and all other writes as area writes.
    const auto toDirectory = [](const FlashRequest& r) {
        return r.opcode() == link::byte(Opcode::WriteFlash) && r.bytes[6] == 0x33 && r.bytes[5] == 0xC0;
    };
    enum class At { Claim, Erase, AreaWrite, DirectoryWrite, Verify };
    // One case per job, phase and way of stopping. `changed` and `closing` give what the unit and
    // the user should end up with.
    struct Case {
        const char* what;
        bool load;   // load single, else restore all
        At at;       // pressed as the first request of this phase goes out
        bool close;  // the close box (a stop, no question), else Cancel and Yes
        bool changed;         // the flash was changed: all phases ran
        const char* closing;  // caption of the closing message, if any
    };
    std::vector<Case> cases;
    for (bool close : {false, true}) {
        // A press as the link opens counts as before any flash change, so no closing message is
        // expected. Every later press comes after the flash has started changing.
        cases.push_back({"restore, as the link opens", false, At::Claim, close, false, nullptr});
        cases.push_back({"restore, during the erase", false, At::Erase, close, true, "Emulation Update OK"});
        cases.push_back({"restore, during the write", false, At::AreaWrite, close, true, "Emulation Update OK"});
        cases.push_back({"restore, during the directory", false, At::DirectoryWrite, close, true, "Emulation Update OK"});
        cases.push_back({"restore, during the verify", false, At::Verify, close, true, "Emulation Update OK"});
        cases.push_back({"load, as the link opens", true, At::Claim, close, false, nullptr});
        cases.push_back({"load, during the write", true, At::AreaWrite, close, true, "Emulation Update OK"});
        cases.push_back({"load, during the directory", true, At::DirectoryWrite, close, true, "Emulation Update OK"});
        cases.push_back({"load, during the verify", true, At::Verify, close, true, "Emulation Update OK"});
    }
    // Each case builds its own world, so counts and observers do not leak between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.close ? ", close box" : ", Cancel"));
        test::FlashWorld w;
        sim::SimUnit& u = w.addUnit(0);
        test::ScriptedShell s;
        // This answer is used up by the load's analysis question while the job is created. A
        // restore never asks it.
        s.answers = {Answer::Ok};  // the load's analysis question
        test::RecordingHost h;
        EmulationJobSetup st{w.transport, w.clock, s, h};
        const EmulationUnit eu{0, test::flashUnit(0), catalogueOf(u)};
        auto job = c.load ? EmulationUpdate::loadSingle(st, eu) : EmulationUpdate::restoreAll(st, eu);
        ASSERT_TRUE(job);
        // A load uses two new blocks, which land at the free slot 14. A restore uses factory slots
        // 0 to 3, which go back to slot 0.
        const auto blocks = c.load ? join({test::makeBlock("NEW 7", 44100, 1),
                                           test::makeBlock("NEW 7", 96000, 2)})
                                   : factorySlots(0, 4);
        ASSERT_TRUE(job->useFile(asFile(blocks, c.load ? EmulationFileKind::Single
                                                       : EmulationFileKind::Backup)));
        // Requests already logged, including the load's analysis reads, are left out of the counts
        // below.
        const std::size_t writesBefore = w.log.size();
        // A fresh script once the job exists, so captions come from the run alone and the stop
        // question gets Yes.
        s = test::ScriptedShell{};
        s.answers = {Answer::Yes, Answer::Yes};
        // The observer reaches the job through a plain pointer, since `job` itself is still held
        // by the test.
        EmulationUpdate* running = job.get();
        bool pressed = false, changing = false;
        std::vector<std::string> textsAfter;  // the unit text as each later request goes out
        // Called for each request, before it is sent. Once the press has happened, it records the
        // unit text for each later request.
        w.observe = [&](const FlashRequest& r) {
            if (pressed) textsAfter.push_back(running->view().unitText);
            const bool erase = r.opcode() == link::byte(Opcode::EraseSector);
            const bool write = r.opcode() == link::byte(Opcode::WriteFlash);
            const bool read = r.opcode() == link::byte(Opcode::ReadFlash);
            // The first request of the chosen phase triggers the press. For Verify, only reads
            // after an erase or write count, so the claim-time reads are skipped.
            const bool here = (c.at == At::Claim && r.opcode() == link::byte(Opcode::ProgramMode)) ||
                              (c.at == At::Erase && erase) || (c.at == At::AreaWrite && write && !toDirectory(r)) ||
                              (c.at == At::DirectoryWrite && toDirectory(r)) ||
                              (c.at == At::Verify && read && changing);
            // `changing` is updated after `here` is worked out, so the request that first changes
            // flash still counts as the first of its phase.
            changing = changing || erase || write;
            if (pressed || !here) return;
            pressed = true;
            // The close box stops without a question: the pending answer is set to Yes before the
            // cancel is requested.
            if (c.close)
                running->questions().abandon(Answer::Yes);
            running->requestCancel();
        };
        ASSERT_TRUE(job->start());
        job->waitUntilEnded({});
        w.observe = nullptr;
        EXPECT_TRUE(pressed);

        // Counts only the requests sent after the job was started, split by the directory-write
        // predicate.
        int areaWrites = 0, directoryWrites = 0, erases = 0;
        for (std::size_t i = writesBefore; i < w.log.size(); ++i) {
            const FlashRequest& r = w.log[i];
            directoryWrites += toDirectory(r);
            areaWrites += r.opcode() == link::byte(Opcode::WriteFlash) && !toDirectory(r);
            erases += r.opcode() == link::byte(Opcode::EraseSector);
        }
        EXPECT_EQ(areaWrites > 0, c.changed);
        EXPECT_EQ(directoryWrites > 0, c.changed);
        // Counts the texts, taken after the press, that start with the stopping message.
        const auto stopping = std::count_if(textsAfter.begin(), textsAfter.end(), [](const std::string& t) {
            return t.rfind("Stopping after this unit... (", 0) == 0;
        });
        if (c.changed) {
            // Every request of the phases still to run, but for the link's
            // closing (after the progress has ended the unit).
            EXPECT_GE(stopping + 2, static_cast<std::ptrdiff_t>(textsAfter.size()))
                << (textsAfter.empty() ? "" : textsAfter.front());
            EXPECT_GT(stopping, 0);
        } else {
            // A stop before any change ends the job at once, and no stopping text is ever shown.
            EXPECT_EQ(stopping, 0);
        }
        // Once the job has ended, the unit text no longer says it is stopping.
        EXPECT_NE(job->view().unitText.rfind("Stopping", 0), 0u) << "the job has ended";
        // Erases are checked only for the restore, the job whose cases include an erase phase.
        if (!c.load) {
            EXPECT_EQ(erases > 0, c.changed);
        }
        if (c.changed) {
            // Written, listed and verified whole: the unit plays it.
            std::vector<std::uint8_t> held(blocks.size());
            // A load's blocks sit at the free slot 14 and a restore's at slot 0. Either way the
            // flash holds exactly what the file gave.
            u.flash().read(slotAddress(c.load ? 14 : 0), held);
            EXPECT_EQ(held, blocks);
            if (c.load) {
                u.powerCycle();
                const auto names = test::catalogueNames(u);
                EXPECT_EQ(names.back(), "NEW 7");
            }
        }
        // Guards the `back()` below: a case that expects a closing caption must have shown at
        // least one box.
        ASSERT_FALSE(s.shown.empty() && c.closing);
        if (c.closing) {
            EXPECT_EQ(s.shown.back().caption, c.closing);
        }
        // The link was closed the ordinary way.
        EXPECT_FALSE(u.programModeBy().has_value());
        EXPECT_FALSE(u.reservedBy().has_value());
        job.reset();
        EXPECT_TRUE(h.paired());
    }
}

TEST_F(EmulationJobsTest, DialogClosedMidJobWaitsForTheThreadAndResumesTheUnits) {
    // Set by the request observer and read by the spin loop below. It is atomic because the two
    // may run on different threads.
    std::atomic<bool> writing{false};
    world.observe = [&](const FlashRequest& r) {
        if (r.opcode() == link::byte(Opcode::WriteFlash)) writing.store(true);
    };
    auto job = EmulationUpdate::restoreAll(setup, target());
    // A restore of all 14 factory slots is long enough for the job to be destroyed while it is
    // still writing.
    ASSERT_TRUE(job->useFile(asFile(factorySlots(0, 14), EmulationFileKind::Backup)));
    ASSERT_TRUE(job->start());
    while (!writing.load()) std::this_thread::yield();
    // Destroying the job mid-write waits for its thread to end before returning. Only then are the
    // checks below true.
    job.reset();
    // The host was suspended once at the start and resumed once at the end, with no other calls.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"suspend", "resume"}));
    EXPECT_FALSE(unit.reservedBy().has_value());
}

TEST_F(EmulationJobsTest, AFileWithoutValidBlocksCannotStartARestore) {
    auto block = test::makeBlock("BAD", 44100, 3);
    block[100] ^= 1;  // block checksum no longer matches
    auto job = EmulationUpdate::restoreAll(setup, target());
    EXPECT_FALSE(job->useFile(asFile(block, EmulationFileKind::Backup)));
    EXPECT_FALSE(job->view().startEnabled);
    // With no usable file, `start` refuses and no erase is sent.
    EXPECT_FALSE(job->start());
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].text, "This file does not contain any emulation data.");
    EXPECT_EQ(world.count(Opcode::EraseSector), 0);
}

TEST_F(EmulationJobsTest, ASingleFileMustHoldTwoBlocksOfOneName) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> blocks;
        bool usable;
    };
    // Only two blocks that share one name make a usable single file. One block, three blocks, or
    // two names are all refused.
    const Case cases[] = {
        {"two blocks of one name", join({test::makeBlock("NEW 7", 44100, 1),
                                         test::makeBlock("NEW 7", 96000, 2)}), true},
        {"one block", test::makeBlock("NEW 7", 44100, 1), false},
        {"three blocks", join({test::makeBlock("NEW 7", 44100, 1), test::makeBlock("NEW 7", 96000, 2),
                               test::makeBlock("NEW 7", 192000, 3)}), false},
        {"two names", join({test::makeBlock("NEW 7", 44100, 1),
                            test::makeBlock("OTHER 8", 96000, 2)}), false},
    };
    for (const Case& c : cases) {
        // A fresh script per case, with OK for the analysis question that `loadSingle` asks.
        shell = test::ScriptedShell{};
        shell.answers = {Answer::Ok};
        auto job = EmulationUpdate::loadSingle(setup, target());
        ASSERT_TRUE(job) << c.what;
        EXPECT_EQ(job->useFile(asFile(c.blocks, EmulationFileKind::Single)), c.usable) << c.what;
        EXPECT_EQ(job->view().startEnabled, c.usable) << c.what;
        // A usable file is not started here. The final write count would be nonzero otherwise.
        if (c.usable) continue;
        // A refused file cannot start, and the user sees an error caption after the analysis.
        EXPECT_FALSE(job->start()) << c.what;
        EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Find Emulations", "Update Emulations Error"}))
            << c.what;
    }
    EXPECT_EQ(world.count(Opcode::WriteFlash), 0);
}

TEST_F(EmulationJobsTest, EveryJobCompletesDespiteLostRequestsAndReplies) {
    // Drops a tenth of requests and a tenth of replies. Every job must get past the losses by
    // retrying.
    unit.faults().settings().dropRequests = 0.1;
    unit.faults().settings().dropReplies = 0.1;
    const auto first = backup();
    ASSERT_TRUE(first);
    // Even with losses, the backup matches the unit's 14-slot area byte for byte.
    EXPECT_EQ(*first, test::readArea(unit, 14));
    auto job = restore(*first);
    job.reset();
    auto loaded = load(join({test::makeBlock("NEW 7", 44100, 1), test::makeBlock("NEW 7", 96000, 2)}));
    ASSERT_TRUE(loaded);
    loaded.reset();
    unit.powerCycle();
    // The power cycle before this removal puts NEW 7 in the catalogue that `target()` snapshots.
    EXPECT_EQ(removeSingleEmulation(setup, target(), "NEW 7"), JobOutcome::Done);
    // No box shown by any of the four jobs may carry a failure caption.
    for (const auto& b : shell.shown)
        EXPECT_EQ(b.caption.find("Failed"), std::string::npos) << b.caption << ": " << b.text;
    // The faults are cleared so the final catalogue read is not itself disturbed.
    unit.faults().clear();
    unit.powerCycle();
    const auto names = test::catalogueNames(unit);
    EXPECT_EQ(std::find(names.begin(), names.end(), "NEW 7"), names.end());
    // The restore brought SLATE 4 back and the removal left it alone.
    EXPECT_NE(std::find(names.begin(), names.end(), "SLATE 4"), names.end());
    EXPECT_TRUE(host.paired());
}

}  // namespace
}  // namespace quadrel::maintenance
