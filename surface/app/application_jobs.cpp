// The flash jobs as the main window runs them: the four emulation requests
// of a unit panel's "Emulations" submenu and the firmware update, one at a
// time, with the units put aside (poll timer stopped, normal connections
// closed) while a job or its dialog exists and brought back on every way
// out.
#include <span>
#include <string_view>

#include "maintenance/emulation_file_dialogs.h"
#include "maintenance/firmware_image.h"
#include "maintenance/job_texts.h"
#include "surface/app/app_texts.h"
#include "surface/app/application.h"
#include "units/messages.h"

namespace quadrel::app {

// The backup's wait window shows the start-up "Loading" picture.
static_assert(std::string_view(maintenance::texts::kLoadingWait) == text::kLoading);

static_assert(kEmbeddedFirmwareMajor == maintenance::kFirmwareVersion.major &&
                  kEmbeddedFirmwareMinor == maintenance::kFirmwareVersion.minor &&
                  kEmbeddedFirmwareBuild == maintenance::kFirmwareVersion.build,
              "the version the program reports is the version of the image it carries");

namespace {

// Marks a job as existing for its scope.
class JobScope {
public:
    explicit JobScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~JobScope() { flag_ = false; }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

void Application::suspendUnits() {
    units_.active().stopPolling();
    units_.active().disconnectAll();
}

void Application::resumeUnits() {
    units_.active().connectAll();
    units_.active().startPollingIfNeeded();
    env_.window.repaint();
}

void Application::runFlashDialog(std::unique_ptr<FlashDialog> dialog) {
    env_.window.runFlashDialog(*dialog);
    // A dialog that went mid-job without its close box's handling stops the
    // job the same way, and how the job ended is still shown.
    if (dialog->running()) dialog->closedWhileRunning({});
    dialog.reset();  // stops the job, waits for it, brings the units back
    env_.window.repaint();
}

void Application::emulationRequest(std::uint32_t message, std::size_t row) {
    namespace msg = units::msg;
    if (jobActive_ || !running_ || shutDown_) return;
    units::ActiveUnits& active = units_.active();
    // A placeholder has no unit behind it.
    units::UnitController* controller = row < active.count() ? active.controller(row) : nullptr;
    if (!controller || active.entry(row).record.status == units::UnitStatus::Placeholder) return;
    std::string modelName;
    if (message == msg::kRemoveSingleEmulation) {
        if (AppPanel* p = panel(row)) modelName = p->modelToRemove();
        if (modelName.empty()) return;
    }
    const JobScope scope(jobActive_);
    const maintenance::EmulationJobSetup setup{env_.transport, env_.clock, env_.shell, *this,
                                               units::Owner::MainWindow};
    maintenance::EmulationUnit unit{static_cast<int>(row), active.entry(row).record.address,
                                    controller->catalogue()};
    switch (message) {
    case msg::kRestoreAllEmulations:
        runFlashDialog(emulationDialog(maintenance::EmulationUpdate::restoreAll(setup, std::move(unit))));
        return;
    case msg::kLoadSingleEmulation:
        if (auto job = maintenance::EmulationUpdate::loadSingle(setup, std::move(unit)))
            runFlashDialog(emulationDialog(std::move(job)));
        env_.window.repaint();
        return;
    case msg::kRemoveSingleEmulation:
        (void)maintenance::removeSingleEmulation(setup, unit, modelName);
        env_.window.repaint();
        return;
    case msg::kBackupAllEmulations:
        (void)maintenance::backupAllEmulations(setup, unit, [this](std::span<const std::uint8_t> blocks) {
            return maintenance::saveEmulationBackup(env_.shell, blocks, units::Owner::MainWindow,
                                                    env_.fileFolder);
        });
        env_.window.repaint();
        return;
    default: return;
    }
}

void Application::updateFirmware(bool autoStart) {
    // The version check's Yes, taken from the queue by a question's event
    // loop before start-up is over: the update opens once it is.
    if (autoStart && !running_ && !shutDown_) {
        firmwareUpdateAsked_ = true;
        return;
    }
    if (jobActive_ || !running_ || shutDown_) return;
    const JobScope scope(jobActive_);
    const maintenance::FirmwareSetup setup{env_.transport, env_.clock, env_.shell, *this};
    runFlashDialog(firmwareDialog(std::make_unique<maintenance::FirmwareUpdate>(
        setup, maintenance::firmwareTargets(units_.active()), maintenance::firmwareImage(),
        autoStart)));
}

}  // namespace quadrel::app
