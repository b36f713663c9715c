// Orvalink: the desktop control application for Quadrel units.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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
    // Qt has taken its own options; ours are what is left.
    std::vector<std::string> args;
    for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
    std::string error;
    const auto remote = quadrel::app::takeRemoteControlOptions(args, error);
    if (!remote) {
        std::fprintf(stderr, "orvalink: %s\nusage: orvalink [--osc-port PORT] [--osc-listen ADDRESS]\n",
                     error.c_str());
        return 2;
    }
    options.remote = *remote;
    // A script drives the program (scripts/soak.sh, scripts/crash-store.sh).
    options.automationFolder = qEnvironmentVariable("ORVALINK_AUTOMATION").toStdString();
    quadrel::qt::Program program(std::move(options));
    quadrel::qt::ScreenshotDriver screenshots(program);
    return program.run();
}
