// Orvalink: the desktop control application for Quadrel units.
#include <QApplication>
#include <QIcon>

#include "surface/qt/app_icon.h"
#include "surface/qt/program.h"
#include "surface/qt/screenshot_driver.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvalink"));
    QApplication::setOrganizationName(QStringLiteral("Quarnel"));
    QApplication::setDesktopFileName(QStringLiteral("orvalink"));
    QApplication::setWindowIcon(quadrel::qt::appIcon());
    quadrel::qt::Program program;
    quadrel::qt::ScreenshotDriver screenshots(program);
    return program.run();
}
