#include "surface/qt/screenshot_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "surface/app/main_menu.h"
#include "surface/app/view_geometry.h"
#include "surface/qt/program.h"
#include "surface/qt/ui_busy.h"

namespace quadrel::qt {

namespace {
constexpr int kBeatMs = 200;
constexpr int kSettleMs = 3000;       // meters moving, first polls done
constexpr int kWaitForDisconnectMs = 60000;
}  // namespace

ScreenshotDriver::ScreenshotDriver(Program& program) : program_(program) {
    const QByteArray folder = qgetenv("ORVALINK_SCREENSHOTS");
    if (folder.isEmpty()) return;
    folder_ = QDir(QString::fromLocal8Bit(folder));
    beat_.setInterval(kBeatMs);
    connect(&beat_, &QTimer::timeout, this, &ScreenshotDriver::onBeat);
    beat_.start();
}

QRect ScreenshotDriver::windowArea() const { return program_.window().frameGeometry(); }

void ScreenshotDriver::save(const QString& name, QRect area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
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

void ScreenshotDriver::onBeat() {
    if (UiBusy::on() || answerStartupQuestion()) return;
    if (!program_.app().running() || QApplication::activeModalWidget()) return;
    elapsed_ += kBeatMs;
    if (elapsed_ < dueAt_) return;
    step();
}

void ScreenshotDriver::next(int afterMs) { dueAt_ = elapsed_ + afterMs; }

void ScreenshotDriver::step() {
    app::Application& app = program_.app();
    MainWindow& window = program_.window();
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
    case 4: {
        QFile marker(folder_.filePath(QStringLiteral("disconnect-now")));
        if (marker.open(QIODevice::WriteOnly)) marker.close();
        waitedFrom_ = elapsed_;
        next(0);
        return;
    }
    case 5: {
        bool shown = false;
        for (std::size_t i = 0; i < app.unitCount(); ++i) shown = shown || app::offersRecovery(app.unitStatus(i));
        if (!shown && elapsed_ - waitedFrom_ < kWaitForDisconnectMs) {
            --stage_;
            return;
        }
        next(1000);
        return;
    }
    case 6:
        save(QStringLiteral("orvalink-disconnected.png"), windowArea());
        QFile::remove(folder_.filePath(QStringLiteral("disconnect-now")));
        beat_.stop();
        window.close();
        return;
    default: return;
    }
}

}  // namespace quadrel::qt
