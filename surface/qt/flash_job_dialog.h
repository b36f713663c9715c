// The Update Emulations and Update Firmware dialogs on screen: the unit's
// progress text and bar, the overall progress text and bar, "Select
// Emulations" (Update Emulations only), the start button and "Cancel",
// which reads "Close" once the job has ended. Modal; a timer asks the job
// for its questions and closing message (FlashDialog::poll) and redraws.
//
// "Cancel" (and Escape) while the job runs asks the job to stop and then
// waits for its thread. The wait runs the Qt event loop, so the job's
// "Are you sure you want stop?" box, which its thread hands to this thread,
// can be shown and answered, and the progress keeps moving after a No; the
// buttons are disabled meanwhile. The close box stops the job without
// asking; the dialog stays up with its buttons disabled (the event loop runs
// until the job's thread has stopped) and goes afterwards; the application
// then brings the units back. While a stop waits for a unit's flash to be
// finished, the unit text says "Stopping after this unit...". UI thread
// only.
#pragma once

#include <QDialog>
#include <QTimer>

#include "surface/app/flash_dialog.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quadrel::qt {

class FlashJobDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;

    FlashJobDialog(app::FlashDialog& model, QWidget* parent);

    // The texts, bars and buttons drawn from the job again.
    void refresh();
    // What "Cancel"/"Close" does.
    void cancelPressed();

    QLabel& unitText() { return *unitText_; }
    QLabel& overallText() { return *overallText_; }
    QProgressBar& unitBar() { return *unitBar_; }
    QProgressBar& overallBar() { return *overallBar_; }
    QGroupBox& unitBox() { return *unitBox_; }
    QGroupBox& overallBox() { return *overallBox_; }
    QPushButton* selectButton() { return selectButton_; }  // null in Update Firmware
    QPushButton& startButton() { return *startButton_; }
    QPushButton& cancelButton() { return *cancelButton_; }
    bool waiting() const { return waiting_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void tick();

    app::FlashDialog& model_;
    QTimer timer_;
    QGroupBox* unitBox_ = nullptr;
    QGroupBox* overallBox_ = nullptr;
    QLabel* unitText_ = nullptr;
    QLabel* overallText_ = nullptr;
    QProgressBar* unitBar_ = nullptr;
    QProgressBar* overallBar_ = nullptr;
    QPushButton* selectButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool polling_ = false;  // a box shown from the timer is up
    bool waiting_ = false;  // Cancel or the close box waits for the job's thread
    bool closing_ = false;  // the close box waits: the timer only redraws
};

}  // namespace quadrel::qt
