// Orvalink: the desktop control application for Quadrel units.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "surface/qt/app_icon.h"
#include "surface/qt/program.h"

namespace {

// The first line is also the usage a wrong option gets; the manual page is
// made from this text.
constexpr const char* kHelp =
    "usage: orvalink [--osc-port PORT] [--osc-listen ADDRESS] [Qt options]\n"
    "\n"
    "Controls Quadrel microphone pre-amplifiers on the local network (UDP port\n"
    "6060): finds the units, shows each active unit as a panel of four channel\n"
    "strips and a master section, writes every change into the unit and polls\n"
    "its meters every 100 ms. Serves the Tavo plug-in over a local pipe.\n"
    "\n"
    "Options:\n"
    "  --osc-port PORT        serve OSC remote control on UDP PORT for this run\n"
    "                         (on 127.0.0.1 unless --osc-listen is given)\n"
    "  --osc-listen ADDRESS   serve OSC remote control on ADDRESS for this run\n"
    "                         (on the stored port unless --osc-port is given)\n"
    "  --help                 this text\n"
    "  --version              the program's version\n"
    "\n"
    "Qt's own options (such as -platform NAME) are taken as well.\n"
    "\n"
    "Files:\n"
    "  ~/.config/Quarnel/Orvalink/RemoteUnits/   the settings store (one file per value)\n"
    "  $XDG_RUNTIME_DIR/Orvalink                 the plug-in pipe\n"
    "\n"
    "Environment:\n"
    "  QUADREL_TRACE_UNITS    when set, every write, read and pipe message of the\n"
    "                         units goes to standard error\n";

}  // namespace

// Runs one program session and returns its exit code. It returns 0 after --help or --version, and
// 2 after an option it cannot parse.
int main(int argc, char** argv) {
    // Answered before Qt starts: these need no display.
    for (int i = 1; i < argc; ++i) {
        // Any argument position counts, so "--help" wins even after other options.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("orvalink %s\n", QUADREL_VERSION);
            return 0;
        }
    }
    // The organisation and application names set next are what QSettings-style stores read, so
    // they must be set before Program is built.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvalink"));
    QApplication::setOrganizationName(QStringLiteral("Quarnel"));
    QApplication::setDesktopFileName(QStringLiteral(ORVALINK_APP_ID));
    QApplication::setWindowIcon(quadrel::qt::appIcon());
    quadrel::qt::ProgramOptions options;
    // Qt has taken its own options; ours are what is left.
    std::vector<std::string> args;
    // QApplication has already removed the options it consumed, and mid(1) drops the program name.
    for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
    std::string error;
    // On failure this returns no value and leaves the reason in error. Any argument it does not
    // recognise leaves it unset.
    const auto remote = quadrel::app::takeRemoteControlOptions(args, error);
    if (!remote) {
        const std::string help = kHelp;
        // Only the usage line of kHelp is printed, up to and including its first newline.
        std::fprintf(stderr, "orvalink: %s\n%s(see orvalink --help)\n", error.c_str(),
                     help.substr(0, help.find('\n') + 1).c_str());
        return 2;
    }
    options.remote = *remote;
    // A script drives the program (scripts/checks/soak.sh, scripts/checks/crash_store.sh,
    // scripts/pictures/screenshots.sh).
    options.automationFolder = qEnvironmentVariable("ORVALINK_AUTOMATION").toStdString();
    // The options move into the program, and run returns the exit code of its event loop.
    quadrel::qt::Program program(std::move(options));
    return program.run();
}
