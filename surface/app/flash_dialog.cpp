#include "surface/app/flash_dialog.h"

#include <chrono>
#include <thread>

namespace quadrel::app {

void FlashDialog::cancelPressed(const std::function<void()>& pumpEvents) {
    if (!running()) return;
    requestCancel();
    waitUntilEnded(pumpEvents);
}

void FlashDialog::closedWhileRunning(const std::function<void()>& pumpEvents) {
    if (!running()) return;
    answerEveryQuestionYes();  // "Are you sure you want stop?": Yes
    requestCancel();
    while (running()) {
        if (pumpEvents) pumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // How it ended is told even though the dialog is going: a unit whose
    // flash was being changed was finished, and may have failed.
    (void)poll();
}

namespace {

// Both jobs offer the same members; only the file choice differs.
template <class Job, FlashDialog::Kind K>
class JobDialog final : public FlashDialog {
public:
    explicit JobDialog(std::unique_ptr<Job> job) : job_(std::move(job)) {}

    Kind kind() const override { return K; }
    maintenance::ProgressView view() const override { return job_->view(); }
    void selectFile() override {
        if constexpr (K == Kind::UpdateEmulations) (void)job_->selectFile();
    }
    void start() override {
        if (job_->view().startEnabled) (void)job_->start();
    }
    bool poll() override { return job_->poll(); }
    bool running() const override { return job_->running(); }

protected:
    void requestCancel() override { job_->requestCancel(); }
    void answerEveryQuestionYes() override { job_->questions().abandon(units::Answer::Yes); }
    void waitUntilEnded(const std::function<void()>& pumpEvents) override {
        job_->waitUntilEnded(pumpEvents);
    }

private:
    std::unique_ptr<Job> job_;
};

}  // namespace

std::unique_ptr<FlashDialog> emulationDialog(std::unique_ptr<maintenance::EmulationUpdate> job) {
    return std::make_unique<JobDialog<maintenance::EmulationUpdate, FlashDialog::Kind::UpdateEmulations>>(
        std::move(job));
}

std::unique_ptr<FlashDialog> firmwareDialog(std::unique_ptr<maintenance::FirmwareUpdate> job) {
    return std::make_unique<JobDialog<maintenance::FirmwareUpdate, FlashDialog::Kind::UpdateFirmware>>(
        std::move(job));
}

}  // namespace quadrel::app
