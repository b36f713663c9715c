// The four emulation jobs as the program runs them for one unit: restore
// all and load single in the Update Emulations dialog (their flash work on
// the job thread), remove single and backup all as short jobs on the UI
// thread.
//
// Every job closes the units' normal connections and stops the poll timer
// through its JobHost while it works, and brings them back on every way out
// (success, failure, cancel, the dialog closed mid-job). A front-end runs at
// most one job (or firmware update) at a time: while one exists, a new
// request starts nothing.
//
// Threads: every entry point below runs on the UI thread, except where a
// comment names the job thread. Questions the job thread asks wait in
// questions() until the UI thread's poll() shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/udp_transport.h"
#include "maintenance/dialog_job.h"
#include "maintenance/emulation_directory.h"
#include "maintenance/emulation_file_reader.h"
#include "maintenance/job_host.h"
#include "maintenance/job_progress.h"
#include "platform/clock.h"
#include "units/shell.h"

namespace quadrel::maintenance {

// What every emulation job works with. All of it outlives the job.
struct EmulationJobSetup {
    link::UdpTransport& transport;
    platform::Clock& clock;  // the platform's MicroClock in the program
    units::Shell& shell;     // UI thread: questions, messages, file dialogs
    JobHost& host;
    // Owner of the boxes the dialog-less jobs show (the dialog's own boxes
    // are shown with Owner::None: the front-end puts them over its dialog).
    units::Owner owner = units::Owner::MainWindow;
};

// The unit a job works on: its row in the roster, its address, and the
// model catalogue it reported at connection.
struct EmulationUnit {
    int row = 0;
    link::Ipv4Address address;
    std::vector<link::ModelEntry> catalogue;
};

// How a short job ended.
enum class JobOutcome {
    Done,       // the OK message was shown
    Failed,     // the failure message was shown
    Cancelled,  // the user declined a question (or stopped it): nothing written
    NotFound,   // remove single: the name is not on the unit (message shown)
    Empty,      // backup all: no emulation on the unit (message shown)
};

// Reads the directory as the jobs' analysis does: the stop check
// ("Read emulation control"), the read, and the failure message when it
// failed. Nothing else is asked. Nullopt when stopped or failed.
[[nodiscard]] std::optional<DirectoryImage> readUnitDirectory(const EmulationJobSetup& setup,
                                                              const EmulationUnit& unit,
                                                              units::Owner owner);

// Remove single: suspends the units, reads the directory, marks the
// model's two slots deleted in all six tables and writes the 12 bytes.
// Shows "Emulation Deleted..." / "Emulation Delete OK", the failure
// message, or that the name was not found. Blocks the UI thread.
JobOutcome removeSingleEmulation(const EmulationJobSetup& setup, const EmulationUnit& unit,
                                 const std::string& modelName);

// Where a backup goes: shows the save dialog and writes (the program:
// saveEmulationBackup), or writes to a path given beforehand (a tool).
// Returns whether the file was written.
using BackupSaver = std::function<bool(std::span<const std::uint8_t> payload)>;

// Backup all: asks "Click OK to begin Emulation backup...", suspends the
// units, reads the directory ("Find Emulations" question), reads every slot
// up to the last emulation's second block under the wait window, shows
// "Uploaded Emulations..." and hands the blocks to `save`. A failed read
// writes no file. `progress` (optional) follows the read. Blocks the UI
// thread.
JobOutcome backupAllEmulations(const EmulationJobSetup& setup, const EmulationUnit& unit,
                               const BackupSaver& save, JobProgress* progress = nullptr);

// The Update Emulations dialog's job: restore all or load single.
//
// Life: made by restoreAll() or loadSingle() when the dialog opens, which
// suspends the units; destroyed when the dialog is destroyed, which stops
// the thread, waits for it and resumes the units.
class EmulationUpdate {
public:
    enum class Mode { RestoreAll = 1, LoadSingle = 2 };

    // The dialog opens at once.
    static std::unique_ptr<EmulationUpdate> restoreAll(const EmulationJobSetup& setup,
                                                       EmulationUnit unit);
    // Preparation first, with the units suspended for it: the directory
    // read and the free-slot search. Null when no dialog is to open: the
    // read failed or was declined, or the memory is full ("Error loading
    // Emulation. Memory is full..." shown).
    static std::unique_ptr<EmulationUpdate> loadSingle(const EmulationJobSetup& setup,
                                                       EmulationUnit unit);

    ~EmulationUpdate();
    EmulationUpdate(const EmulationUpdate&) = delete;
    EmulationUpdate& operator=(const EmulationUpdate&) = delete;

    Mode mode() const { return mode_; }

    // "Select Emulations": the open dialog for the mode's kind, the read and
    // its messages. True when the file can be used ("Update All Units" on).
    bool selectFile();
    // A file read elsewhere (a tool): the same as selectFile after the read.
    // A file without any valid block is refused with "This file does not
    // contain any emulation data.", and for load single a file that is not
    // exactly two blocks of one name is refused too.
    bool useFile(EmulationReadResult file);

    // "Update All Units": directory read and build, then the job thread.
    // Load single first checks that the emulation fits and that its target
    // slots read back erased, and only then removes the stored emulation of
    // the same name (found by the name in its block). False when it did not
    // start (the reason was shown).
    bool start();

    // Cancel pressed: the job thread asks "Are you sure you want stop?" at
    // its next check: before the link opens and before the first phase that
    // erases or writes, again after a No. A Yes skips the rest and closes
    // the link properly, the flash as it was. Once the unit's flash is being
    // changed there is no check: its phases (erase, write, directory,
    // verify) run to their end and the job ends as it would have; the
    // progress says so meanwhile ("Stopping after this unit..."). The
    // dialog then waits for the thread with waitUntilEnded, which keeps the
    // question answerable.
    void requestCancel() {
        job_.requestCancel();
        progress_.update([](JobCounters& c) { c.stopAsked = true; });
    }
    // Pumps `pumpEvents` (may be empty), answers questions and shows the
    // closing message until the thread has ended.
    void waitUntilEnded(const std::function<void()>& pumpEvents) {
        job_.waitUntilEnded(pumpEvents);
    }

    // The dialog's timer: shows a question the job thread waits on, and the
    // closing message once the job has finished. True when anything was shown.
    bool poll() { return job_.poll(); }

    // Any thread.
    bool running() const { return job_.running(); }
    ProgressView view() const { return progress_.view(); }
    JobCounters counters() const { return progress_.counters(); }
    JobProgress& progress() { return progress_; }
    JobQuestionBox& questions() { return job_.questions(); }
    // The free slot found by the preparation (load single).
    std::optional<std::size_t> freeSlot() const { return freeSlot_; }

private:
    EmulationUpdate(const EmulationJobSetup& setup, EmulationUnit unit, Mode mode);
    // Load single: the target slots read back and found erased; otherwise
    // the reason is shown.
    bool slotsErased(std::size_t firstSlot, std::size_t blocks);
    void run();  // job thread
    void finishJob(int errors, bool stopped);  // job thread
    units::MessageBox closingMessage(int errors) const;

    EmulationJobSetup setup_;
    EmulationUnit unit_;
    const Mode mode_;
    std::unique_ptr<UnitsSuspended> suspended_;
    JobProgress progress_{JobKind::Emulation};

    // Set on the UI thread before the thread starts; read by the thread only.
    std::optional<EmulationFileContent> file_;
    DirectoryImage directory_{};
    std::optional<std::size_t> freeSlot_;

    DialogJob job_{setup_.shell};  // last: its thread ends before the rest goes
};

}  // namespace quadrel::maintenance
