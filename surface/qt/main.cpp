// Orvalink: the desktop control application for Quadrel units.
#include <QApplication>
#include <QIcon>
#include <utility>

#include "surface/qt/app_icon.h"
#include "surface/qt/program.h"
#include "surface/qt/screenshot_driver.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvalink"));
    QApplication::setOrganizationName(QStringLiteral("Quarnel"));
    QApplication::setDesktopFileName(QStringLiteral("orvalink"));
    QApplication::setWindowIcon(quadrel::qt::appIcon());
    quadrel::qt::ProgramOptions options;
    // A script drives the program (scripts/soak.sh, scripts/crash-store.sh).
    options.automationFolder = qEnvironmentVariable("ORVALINK_AUTOMATION").toStdString();
    quadrel::qt::Program program(std::move(options));
    quadrel::qt::ScreenshotDriver screenshots(program);
    return program.run();
}
