/*
 * Drives a fixed screenshot tour on a 200 ms beat. Each beat that finds the UI idle, the program
 * running and no modal window up adds 200 ms to elapsed_, and once elapsed_ reaches dueAt_ the
 * next stage of step() runs. Stages that open modal dialogs stop the beat and drive the dialog
 * through hooks on the main window from inside its own event loop. Stage 6 repeats until a unit
 * offers recovery or 60 s of beat time pass, and then the window is closed.
 */
#include "surface/qt/screenshot_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <memory>

#include "surface/app/main_menu.h"
#include "surface/app/view_geometry.h"
#include "surface/qt/flash_job_dialog.h"
#include "surface/qt/program.h"
#include "units/messages.h"
#include "surface/qt/ui_busy.h"

namespace quadrel::qt {

namespace {
constexpr int kBeatMs = 200;
constexpr int kSettleMs = 3000;       // meters moving, first polls done
constexpr int kWaitForDisconnectMs = 60000;
}  // namespace

ScreenshotDriver::ScreenshotDriver(Program& program, const QString& folder)
    : program_(program), folder_(folder) {
    beat_.setInterval(kBeatMs);
    connect(&beat_, &QTimer::timeout, this, &ScreenshotDriver::onBeat);
    beat_.start();
}

QRect ScreenshotDriver::windowArea() const { return program_.window().frameGeometry(); }

void ScreenshotDriver::save(const QString& name, QRect area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The grab is clipped to the primary screen, so a window reaching past its edge gives a
    // cropped picture.
    area = area.intersected(screen->geometry());
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = folder_.filePath(name);
    if (shot.isNull() || !shot.save(path, "PNG"))
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
    else
        std::fprintf(stderr, "screenshots: %s\n", qPrintable(path));
}

// The first run asks whether to add every unit found (yes), and says so when
// some were left out because they are reserved (OK).
bool ScreenshotDriver::answerStartupQuestion() {
    // Returns true when it handled a box, so onBeat counts no time on that beat.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return false;
    if (box->windowTitle() == QStringLiteral("Startup")) {
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
        return true;
    }
    if (box->windowTitle() == QStringLiteral("Reserved Units")) {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        return true;
    }
    return false;
}

void ScreenshotDriver::flashDialogShot(const QString& name, int atPercent,
                                       const std::function<void()>& open) {
    MainWindow& window = program_.window();
    // The hook is set before open() so it is in place when the dialog appears. It is cleared after
    // open returns so that later flash dialogs are not driven.
    window.onFlashDialogOpen = [this, name, atPercent](QDialog& opened) {
        auto* dialog = qobject_cast<FlashJobDialog*>(&opened);
        if (!dialog) return;
        // Boxes and the file dialog come up in event loops of their own,
        // where this timer goes on firing: each step is marked before it
        // is taken.
        auto* driver = new QTimer(dialog);  // goes with the dialog
        // The state is held by shared_ptr because the single-shot lambdas capture it and may run
        // after the slot has returned.
        struct State {
            bool selected = false, chosen = false, started = false, shot = false;
            bool answering = false, answered = false, closing = false;
        };
        auto state = std::make_shared<State>();
        connect(driver, &QTimer::timeout, dialog, [this, dialog, name, atPercent, state] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                if (state->chosen) return;
                state->chosen = true;
                // The name typed, as a user would.
                if (auto* typed = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    typed->setText(folder_.filePath(QStringLiteral("all.vrb")));
                // The dialog is accepted 200 ms later from its own loop, after the typed name is
                // in place.
                QTimer::singleShot(200, files, [files] { static_cast<QDialog*>(files)->accept(); });
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (state->answering) return;
                state->answering = true;
                // answered records that a message box was seen, and closing below waits for it, so
                // the dialog is closed only after its job's closing message.
                state->answered = true;
                std::fprintf(stderr, "screenshots: %s: %s\n", qPrintable(box->windowTitle()),
                             qPrintable(box->text()));
                QTimer::singleShot(200, box, [box, state] {
                    state->answering = false;
                    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
                });
                return;
            }
            if (modal != dialog) return;
            // Clicked from the event loop, not from here: a click that opens
            // a dialog would hold this timer's slot, and Qt fires no timer
            // again while its slot runs.
            if (dialog->selectButton() && !state->selected) {
                state->selected = true;
                QTimer::singleShot(0, dialog->selectButton(), &QPushButton::click);
                return;
            }
            if (!state->started && dialog->startButton().isEnabled()) {
                state->started = true;
                QTimer::singleShot(0, &dialog->startButton(), &QPushButton::click);
                return;
            }
            // The picture is saved once, at the first tick where the overall bar reaches atPercent
            // (for example 40 for the emulation restore), and covers the main window and the
            // dialog together.
            if (!state->shot && dialog->overallBar().value() >= atPercent) {
                state->shot = true;
                save(name, windowArea().united(dialog->frameGeometry()));
                return;
            }
            // A cancel button that reads Close marks the job as over. Clicking it closes the
            // dialog, which lets open() return.
            if (state->answered && !state->closing &&
                dialog->cancelButton().text() == QStringLiteral("Close")) {
                state->closing = true;
                QTimer::singleShot(0, &dialog->cancelButton(), &QPushButton::click);
            }
        });
        driver->start(100);
    };
    open();  // returns when the dialog has closed
    window.onFlashDialogOpen = nullptr;
}

void ScreenshotDriver::onBeat() {
    // While busy, while a startup box is being answered, while the application is not running, or
    // while anything modal is up, the beat counts no time, so stage delays measure idle time only.
    if (UiBusy::on() || answerStartupQuestion()) return;
    if (!program_.app().running() || QApplication::activeModalWidget()) return;
    elapsed_ += kBeatMs;
    if (elapsed_ < dueAt_) return;
    step();
}

// Due time is measured in beat time. For example, at elapsed_ 3200, next(1500) makes the stage due
// at 4700, which is reached on the eighth beat after.
void ScreenshotDriver::next(int afterMs) { dueAt_ = elapsed_ + afterMs; }

void ScreenshotDriver::step() {
    app::Application& app = program_.app();
    MainWindow& window = program_.window();
    // stage_ advances before the case runs, so a case that must repeat steps it back.
    switch (stage_++) {
    case 0: next(kSettleMs); return;
    case 1:
        save(QStringLiteral("orvalink-expanded.png"), windowArea());
        app.command(app::command::kShrinkView);
        next(1500);
        return;
    case 2:
        save(QStringLiteral("orvalink-shrunk.png"), windowArea());
        app.command(app::command::kExpandView);
        next(1000);
        return;
    case 3:
        // The beat is stopped because the command returns only when the dialog closes. The hook
        // grabs the dialog 1200 ms after it opens and then rejects it, which ends the command.
        beat_.stop();
        window.onDeviceSetupOpen = [this](QDialog& dialog) {
            QTimer::singleShot(1200, &dialog, [this, &dialog] {
                save(QStringLiteral("orvalink-device-setup.png"), windowArea().united(dialog.frameGeometry()));
                dialog.reject();
            });
        };
        app.command(app::command::kDeviceSetup);  // returns when the dialog is closed
        window.onDeviceSetupOpen = nullptr;
        beat_.start();
        next(1500);
        return;
    case 4:
        beat_.stop();
        // The two flash dialogs run one after the other, and each flashDialogShot returns only
        // when its dialog has closed.
        flashDialogShot(QStringLiteral("orvalink-update-emulations.png"), 40,
                        [&app] { app.dispatch({units::msg::kRestoreAllEmulations, 0, 0}); });
        flashDialogShot(QStringLiteral("orvalink-update-firmware.png"), 30,
                        [&app] { app.command(app::command::kUpdateFirmware); });
        beat_.start();
        next(1500);
        return;
    case 5: {
        QFile marker(folder_.filePath(QStringLiteral("disconnect-now")));
        if (marker.open(QIODevice::WriteOnly)) marker.close();
        waitedFrom_ = elapsed_;
        next(0);
        return;
    }
    case 6: {
        bool shown = false;
        for (std::size_t i = 0; i < app.unitCount(); ++i) shown = shown || app::offersRecovery(app.unitStatus(i));
        // The stage repeats on each beat until a unit offers recovery or 60 s of beat time pass
        // since the marker was written. Either way, the last picture follows 1 s later.
        if (!shown && elapsed_ - waitedFrom_ < kWaitForDisconnectMs) {
            --stage_;
            return;
        }
        next(1000);
        return;
    }
    case 7:
        save(QStringLiteral("orvalink-disconnected.png"), windowArea());
        QFile::remove(folder_.filePath(QStringLiteral("disconnect-now")));
        beat_.stop();
        window.close();
        return;
    default: return;
    }
}

}  // namespace quadrel::qt
