#include "maintenance/emulation_jobs.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "maintenance/emulation_file_dialogs.h"
#include "maintenance/emulation_transfer.h"
#include "maintenance/job_texts.h"

namespace quadrel::maintenance {

namespace {

units::MessageBox box(const std::string& text, const char* caption, units::Owner owner,
                      units::Buttons buttons = units::Buttons::Ok,
                      units::Icon icon = units::Icon::None) {
    units::MessageBox b;
    b.text = text;
    b.caption = caption;
    b.owner = owner;
    b.buttons = buttons;
    b.icon = icon;
    return b;
}

units::MessageBox errorsBox(units::Owner owner) {
    return box(texts::kErrorsDetected, texts::kEmulationFailedCaption, owner, units::Buttons::Ok,
               units::Icon::Error);
}

FlashTarget targetOf(const EmulationJobSetup& setup, const EmulationUnit& unit) {
    return FlashTarget{setup.transport, setup.clock, unit.address};
}

// The stop check of a job that runs on the UI thread: nothing can have
// been requested there, but the check is the same.
StopCheck uiStopCheck(const EmulationJobSetup& setup, const JobRequests& requests,
                      const char* caption) {
    return [&setup, &requests, caption] {
        return shouldStop(requests, [&](const units::MessageBox& b) { return setup.shell.ask(b); },
                          caption);
    };
}

// The analysis question of backup all and load single; true on OK.
bool confirmAnalysis(const EmulationJobSetup& setup, const char* text, units::Owner owner) {
    return setup.shell.ask(box(text, texts::kFindEmulationsCaption, owner,
                               units::Buttons::OkCancel, units::Icon::Information)) ==
           units::Answer::Ok;
}

std::string_view withoutTrailingBlanks(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// Where the emulation `name` starts on the unit: the slot in use whose block
// carries that name. The catalogue (read when the unit connected) only gives
// the first guess: after a removal it is one emulation off for everything
// behind it until the program restarts, so its position alone would mark
// the next emulation deleted. The block's own name decides; a slot whose
// name differs is never marked.
struct Located {
    bool failed = false;  // the names could not be read (failure message shown)
    std::optional<std::size_t> slot;
};

Located locateEmulation(const EmulationJobSetup& setup, const EmulationUnit& unit,
                        const DirectoryImage& dir, const std::string& name, units::Owner owner) {
    const auto used = slotsInUse(dir);
    std::vector<EmulationListEntry> stored;
    JobRequests none;
    const TransferResult r =
        readBlockEntries(targetOf(setup, unit),
                         uiStopCheck(setup, none, texts::kReadDirectoryCaption), used, stored);
    if (r.stopped) return Located{true, std::nullopt};
    if (r.errors > 0 || stored.size() != used.size()) {
        setup.shell.ask(errorsBox(owner));
        return Located{true, std::nullopt};
    }
    const auto holds = [&](std::size_t i) {
        return withoutTrailingBlanks(stored[i].name) == withoutTrailingBlanks(name);
    };
    const auto guess = catalogueSlot(dir, unitList(unit.catalogue), name);
    for (std::size_t i = 0; i < used.size(); ++i)
        if (guess && used[i] == *guess && holds(i)) return Located{false, used[i]};
    for (std::size_t i = 0; i < used.size(); ++i)
        if (holds(i)) return Located{false, used[i]};
    return Located{false, std::nullopt};
}

units::MessageBox notFoundBox(const std::string& name, units::Owner owner) {
    return box(fillText(texts::kNotFound, {std::string_view(name)}), texts::kDeleteFailedCaption,
               owner, units::Buttons::Ok, units::Icon::Warning);
}

// Steps shared by remove single and load single's same-name removal: writes
// the removal's bytes from `dir` (already marked) and shows the result.
JobOutcome writeRemovalOf(const EmulationJobSetup& setup, const EmulationUnit& unit,
                          const DirectoryImage& dir, const Removal& removal, units::Owner owner) {
    JobRequests none;
    const TransferResult r =
        writeRemoval(targetOf(setup, unit), uiStopCheck(setup, none, texts::kReadDirectoryCaption),
                     dir, removal.byteOffsets);
    if (r.stopped) return JobOutcome::Cancelled;
    if (r.errors > 0) {
        setup.shell.ask(errorsBox(owner));
        return JobOutcome::Failed;
    }
    setup.shell.ask(box(texts::kDeleted, texts::kDeleteOkCaption, owner, units::Buttons::Ok,
                        units::Icon::Information));
    return JobOutcome::Done;
}

}  // namespace

std::optional<DirectoryImage> readUnitDirectory(const EmulationJobSetup& setup,
                                                const EmulationUnit& unit, units::Owner owner) {
    JobRequests none;
    DirectoryImage dir;
    const TransferResult r = readDirectory(
        targetOf(setup, unit), uiStopCheck(setup, none, texts::kReadDirectoryCaption), dir);
    if (r.stopped) return std::nullopt;
    if (r.errors > 0) {
        // A read that failed says so: the job that wanted it does not start.
        setup.shell.ask(errorsBox(owner));
        return std::nullopt;
    }
    return dir;
}

JobOutcome removeSingleEmulation(const EmulationJobSetup& setup, const EmulationUnit& unit,
                                 const std::string& modelName) {
    UnitsSuspended suspended(setup.host);
    auto dir = readUnitDirectory(setup, unit, setup.owner);
    if (!dir) return JobOutcome::Failed;
    const Located at = locateEmulation(setup, unit, *dir, modelName, setup.owner);
    if (at.failed) return JobOutcome::Failed;
    if (!at.slot) {
        setup.shell.ask(notFoundBox(modelName, setup.owner));
        return JobOutcome::NotFound;
    }
    const Removal removal = markSlotRemoved(*dir, *at.slot);
    return writeRemovalOf(setup, unit, *dir, removal, setup.owner);
}

JobOutcome backupAllEmulations(const EmulationJobSetup& setup, const EmulationUnit& unit,
                               const BackupSaver& save, JobProgress* progress) {
    if (setup.shell.ask(box(texts::kBackupQuestion, texts::kBackupCaption, setup.owner,
                            units::Buttons::OkCancel, units::Icon::Question)) != units::Answer::Ok)
        return JobOutcome::Cancelled;
    UnitsSuspended suspended(setup.host);
    auto dir = readUnitDirectory(setup, unit, setup.owner);
    if (!dir) return JobOutcome::Failed;
    const auto last = lastSlotInUse(*dir);
    if (!last) {
        setup.shell.ask(box(texts::kNothingToBackUp, texts::kBackupCaption, setup.owner,
                            units::Buttons::Ok, units::Icon::Information));
        return JobOutcome::Empty;
    }
    if (!confirmAnalysis(setup, texts::kAnalysisBackup, setup.owner)) return JobOutcome::Cancelled;

    JobProgress own(JobKind::Emulation);
    JobProgress& shown = progress ? *progress : own;
    shown.update([&](JobCounters& c) {
        c.units = 1;
        c.unitRow = unit.row;
        c.started = true;
    });
    std::vector<std::uint8_t> blocks;
    setup.shell.showWaitWindow(texts::kLoadingWait);
    JobRequests none;
    const std::size_t slots = std::min(*last + 2, kDataSlots);
    const TransferResult r =
        readSlots(targetOf(setup, unit), uiStopCheck(setup, none, texts::kReadDirectoryCaption),
                  slots, blocks, shown);
    setup.shell.hideWaitWindow();
    shown.update([&](JobCounters& c) {
        c.errors = r.errors;
        c.finished = true;
        c.overallBase = 100;
        c.programmed = r.errors == 0 ? 1 : 0;
        c.failedUnits = r.errors == 0 ? 0 : 1;
    });
    if (r.errors > 0) {
        // Half a backup would later restore as a damaged unit: nothing is saved.
        setup.shell.ask(box(texts::kBackupNotSaved, texts::kEmulationFailedCaption, setup.owner,
                            units::Buttons::Ok, units::Icon::Error));
        return JobOutcome::Failed;
    }
    setup.shell.ask(box(texts::kUploaded, texts::kUploadOkCaption, setup.owner, units::Buttons::Ok,
                        units::Icon::Information));
    suspended.resumeNow();
    return save && save(blocks) ? JobOutcome::Done : JobOutcome::Cancelled;
}

// ---- the Update Emulations dialog's job ---------------------------------------

EmulationUpdate::EmulationUpdate(const EmulationJobSetup& setup, EmulationUnit unit, Mode mode)
    : setup_(setup), unit_(std::move(unit)), mode_(mode) {
    suspended_ = std::make_unique<UnitsSuspended>(setup_.host);
    progress_.update([&](JobCounters& c) {
        c.units = 1;
        c.unitRow = unit_.row;
    });
}

std::unique_ptr<EmulationUpdate> EmulationUpdate::restoreAll(const EmulationJobSetup& setup,
                                                             EmulationUnit unit) {
    return std::unique_ptr<EmulationUpdate>(
        new EmulationUpdate(setup, std::move(unit), Mode::RestoreAll));
}

std::unique_ptr<EmulationUpdate> EmulationUpdate::loadSingle(const EmulationJobSetup& setup,
                                                             EmulationUnit unit) {
    std::optional<std::size_t> slot;
    {
        UnitsSuspended suspended(setup.host);
        auto dir = readUnitDirectory(setup, unit, setup.owner);
        if (!dir) return nullptr;
        slot = findFreeSlot(*dir);
        if (!slot) {
            setup.shell.ask(box(texts::kMemoryFull, texts::kUpdateFirmwareCaption, setup.owner,
                                units::Buttons::Ok, units::Icon::Error));
            return nullptr;
        }
        if (!confirmAnalysis(setup, texts::kAnalysisLoad, setup.owner)) return nullptr;
    }
    auto job = std::unique_ptr<EmulationUpdate>(
        new EmulationUpdate(setup, std::move(unit), Mode::LoadSingle));
    job->freeSlot_ = slot;
    return job;
}

EmulationUpdate::~EmulationUpdate() {
    job_.stop();
    suspended_.reset();
}

bool EmulationUpdate::selectFile() {
    const EmulationFileKind kind =
        mode_ == Mode::RestoreAll ? EmulationFileKind::Backup : EmulationFileKind::Single;
    EmulationReadResult r = chooseEmulationFile(setup_.shell, kind, units::Owner::None);
    if (r.error == EmulationReadError::Cancelled) return progress_.counters().fileLoaded;
    return useFile(std::move(r));
}

namespace {
// A single emulation takes two consecutive slots, its two blocks; the load,
// the free-slot search and a later removal all count on that. Any other
// layout in a single-emulation file (more or fewer blocks, blocks of
// different names) is refused rather than written.
bool holdsOneEmulation(const EmulationFileContent& c) {
    return c.blockCount == 2 && c.list.size() == 2 &&
           withoutTrailingBlanks(c.list[0].name) == withoutTrailingBlanks(c.list[1].name) &&
           !withoutTrailingBlanks(c.list[0].name).empty();
}
// The emulation's first slot is the one the 44.1 kHz table marks, and its
// removal counts on that: a file that holds the higher rate's block first
// is loaded with its blocks in the order a unit keeps them. Loaded as it
// came, the 44.1 kHz mark would land on the second slot, and a later
// removal would delete the slot after it - another emulation's.
void putLowerRateFirst(EmulationFileContent& c) {
    if (c.list.size() != 2 || c.list[0].sampleRate <= c.list[1].sampleRate) return;
    std::swap(c.list[0], c.list[1]);
    const auto half = static_cast<std::ptrdiff_t>(kEmulationBlockSize);
    std::swap_ranges(c.payload.begin(), c.payload.begin() + half, c.payload.begin() + half);
}
}  // namespace

bool EmulationUpdate::useFile(EmulationReadResult file) {
    if (running()) return false;
    bool usable = file.loaded() && file.content.blockCount > 0;
    if (file.loaded() && !usable)
        setup_.shell.ask(box(texts::kNoBlocksInFile, kEmulationErrorCaption, units::Owner::None,
                             units::Buttons::Ok, units::Icon::Error));
    if (usable && mode_ == Mode::LoadSingle && !holdsOneEmulation(file.content)) {
        usable = false;
        setup_.shell.ask(box(texts::kNotOneEmulation, kEmulationErrorCaption, units::Owner::None,
                             units::Buttons::Ok, units::Icon::Error));
    }
    if (usable && mode_ == Mode::LoadSingle) putLowerRateFirst(file.content);
    if (usable)
        file_ = std::move(file.content);
    else
        file_.reset();
    progress_.update([&](JobCounters& c) { c.fileLoaded = usable; });
    return usable;
}

bool EmulationUpdate::start() {
    const JobCounters now = progress_.counters();
    if (!file_ || now.started || running()) return false;
    auto dir = readUnitDirectory(setup_, unit_, units::Owner::None);
    if (!dir) return false;
    const std::size_t blocks = file_->blockCount;
    if (mode_ == Mode::RestoreAll) {
        if (blocks > kDataSlots) {
            setup_.shell.ask(box(texts::kMemoryFull, texts::kEmulationFailedCaption,
                                 units::Owner::None, units::Buttons::Ok, units::Icon::Error));
            return false;
        }
        directory_ = buildDirectory(placedList(file_->list, 0));
    } else {
        // The same-name removal is worked out on a copy and written only once
        // the new emulation is sure to fit on erased slots: removing first
        // and then finding the memory full would lose the old emulation
        // without loading the new one.
        DirectoryImage after = *dir;
        const Located old = locateEmulation(setup_, unit_, *dir, file_->emulationName,
                                            units::Owner::None);
        if (old.failed) return false;
        // Not on the unit (also when an earlier attempt of this dialog
        // already removed it): nothing to remove.
        std::optional<Removal> removal;
        if (old.slot) removal = markSlotRemoved(after, *old.slot);
        freeSlot_ = findFreeSlot(after);
        if (!freeSlot_ || *freeSlot_ + blocks > kDataSlots) {
            setup_.shell.ask(box(texts::kMemoryFull, texts::kUpdateFirmwareCaption,
                                 units::Owner::None, units::Buttons::Ok, units::Icon::Error));
            return false;
        }
        // The directory's word alone does not prove the slots are free: a
        // write can only clear bits, so blocks written over unerased flash
        // would come out as a mix of both. The load goes ahead only onto
        // erased flash.
        if (!slotsErased(*freeSlot_, blocks)) return false;
        if (removal) {
            if (writeRemovalOf(setup_, unit_, after, *removal, units::Owner::None) !=
                JobOutcome::Done)
                return false;
            progress_.update([&](JobCounters& c) { c.unitPercent = 0; });
        }
        // Only the new blocks are marked: the stored directory keeps the rest,
        // since a write can only clear bits.
        directory_ = buildDirectory(placedList(file_->list, *freeSlot_));
    }
    progress_.update([&](JobCounters& c) {
        c.errors = 0;
        c.programmed = 0;
        c.failedUnits = 0;
        c.unitPercent = 0;
        c.overallBase = 0;
        c.started = true;
        c.finished = false;
    });
    if (!job_.start([this] { run(); })) {
        progress_.update([&](JobCounters& c) { c.started = false; });
        setup_.shell.ask(box(texts::kThreadProblem, texts::kThreadProblemCaption,
                             units::Owner::None, units::Buttons::Ok, units::Icon::Error));
        return false;
    }
    return true;
}

bool EmulationUpdate::slotsErased(std::size_t firstSlot, std::size_t blocks) {
    std::vector<std::uint8_t> stored(blocks * kEmulationBlockSize);
    JobRequests none;
    const TransferResult r =
        readRange(targetOf(setup_, unit_), uiStopCheck(setup_, none, texts::kReadDirectoryCaption),
                  slotAddress(firstSlot), stored);
    if (r.stopped) return false;
    if (r.errors > 0) {
        setup_.shell.ask(errorsBox(units::Owner::None));
        return false;
    }
    if (std::all_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b == 0xFF; }))
        return true;
    setup_.shell.ask(box(texts::kSlotsNotErased, texts::kEmulationFailedCaption, units::Owner::None,
                         units::Buttons::Ok, units::Icon::Error));
    return false;
}

void EmulationUpdate::run() {
    const FlashTarget target = targetOf(setup_, unit_);
    const StopCheck stop = [this] {
        return job_.shouldStop(texts::kUpdateFirmwareCaption);
    };
    TransferResult r;
    if (mode_ == Mode::RestoreAll)
        r = maintenance::restoreAll(target, stop, file_->payload, directory_, progress_);
    else
        r = maintenance::loadSingle(target, stop, file_->payload, *freeSlot_, directory_, progress_);
    finishJob(r.errors, r.stopped);
}

units::MessageBox EmulationUpdate::closingMessage(int errors) const {
    if (errors > 0) return errorsBox(units::Owner::None);
    return box(mode_ == Mode::RestoreAll ? texts::kRestoreComplete : texts::kLoadComplete,
               texts::kEmulationOkCaption, units::Owner::None, units::Buttons::Ok,
               units::Icon::Information);
}

void EmulationUpdate::finishJob(int errors, bool stopped) {
    progress_.update([&](JobCounters& c) {
        c.errors = errors;
        c.unitPercent = 0;
        c.overallBase = 100;
        // The closing text of an emulation job gives its error count, as
        // its running text does (" %d failed"); a unit that failed or was
        // stopped is not counted programmed.
        c.programmed = errors == 0 && !stopped ? 1 : 0;
        c.failedUnits = errors;
        c.stopped = stopped;
        c.finished = true;
    });
    // Stopped before anything changed: nothing to report.
    if (stopped && errors == 0) return;
    job_.finish(closingMessage(errors));
}


}  // namespace quadrel::maintenance
