// FlashDialog: the Update Emulations and Update Firmware dialogs without a
// toolkit — the job behind the dialog, what the dialog shows of it, and what
// its buttons do. The window (WindowHost::runFlashDialog) puts it on screen
// modally and refreshes it from a timer that calls poll(); tests drive it
// directly.
//
// Life: the application makes one when the dialog is requested (the units
// are suspended from then on) and destroys it when the dialog has closed;
// destroying it stops the job, waits for its thread and brings the units
// back (normal connections reopened, poll timer restarted). So a dialog
// closed in the middle of a job stops the job without asking.
//
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "maintenance/emulation_jobs.h"
#include "maintenance/firmware_update.h"
#include "maintenance/job_progress.h"

namespace quadrel::app {

inline constexpr const char* kUpdateEmulationsTitle = "Update Emulations";
inline constexpr const char* kUpdateFirmwareTitle = "Update Firmware";

class FlashDialog {
public:
    enum class Kind { UpdateEmulations, UpdateFirmware };

    virtual ~FlashDialog() = default;
    virtual Kind kind() const = 0;
    std::string title() const {
        return kind() == Kind::UpdateEmulations ? kUpdateEmulationsTitle : kUpdateFirmwareTitle;
    }
    // Whether the dialog has the "Select Emulations" button.
    bool selects() const { return kind() == Kind::UpdateEmulations; }

    // The texts, bars and button states to show now.
    virtual maintenance::ProgressView view() const = 0;
    // "Select Emulations": the open dialog and the file's read.
    virtual void selectFile() {}
    // "Update All Units" / "Update Units".
    virtual void start() = 0;
    // The dialog's timer: shows a question the job's thread waits on, and
    // the closing message once the job has ended. True when a box was shown.
    virtual bool poll() = 0;
    // The job's thread runs.
    virtual bool running() const = 0;

    // "Cancel" (or "Close"): while the job runs, asks it to stop and waits
    // until its thread has ended; `pumpEvents` runs the toolkit's event loop
    // meanwhile, so the job's "Are you sure you want stop?" question can be
    // shown and answered and the progress stays drawn. An answer No lets
    // the job go on to its end, and the wait with it. The dialog closes
    // afterwards.
    void cancelPressed(const std::function<void()>& pumpEvents);
    // The dialog is being closed (its close box) while the job runs: the
    // job is told to stop without asking and the call returns once its
    // thread has ended, `pumpEvents` run meanwhile (the window stays
    // drawn). The job stops where a Cancel would, so no unit is left half
    // written, and its closing message is shown.
    void closedWhileRunning(const std::function<void()>& pumpEvents);

protected:
    virtual void requestCancel() = 0;
    // Every question the job's thread asks from now on is answered Yes
    // without being shown.
    virtual void answerEveryQuestionYes() = 0;
    virtual void waitUntilEnded(const std::function<void()>& pumpEvents) = 0;
};

// The Update Emulations dialog over a restore-all or load-single job.
std::unique_ptr<FlashDialog> emulationDialog(std::unique_ptr<maintenance::EmulationUpdate> job);
// The Update Firmware dialog over a firmware update.
std::unique_ptr<FlashDialog> firmwareDialog(std::unique_ptr<maintenance::FirmwareUpdate> job);

}  // namespace quadrel::app
