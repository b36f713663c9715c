// Program: everything the running Orvalink is made of, wired together — the
// network and the unit link, the settings store, the Qt user interface, the
// main window, the timers and the message pump, and the application's logic
// over them. main() makes one and runs it; tests make one with a scripted
// shell and folders of their own. UI thread only.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "link/udp_transport.h"
#include "persist/store/settings_store.h"
#include "platform/posix_network.h"
#include "surface/app/application.h"
#include "surface/app/automation.h"
#include "surface/app/plugin_pipe.h"
#include "surface/app/remote_control.h"
#include "surface/qt/main_window.h"
#include "surface/qt/qt_shell.h"
#include "surface/qt/qt_timers.h"

class QDialog;

namespace quadrel::qt {

struct ProgramOptions {
    // Null: the Qt shell (real message boxes and dialogs).
    units::Shell* shell = nullptr;
    // Where the settings store lives; empty: the user's configuration folder.
    std::string configRoot;
    // The single-instance lock file; empty: Orvalink.lock in the runtime folder.
    std::string lockPath;
    // Where file dialogs start; empty: the program's data folder.
    std::string fileFolder;
    // How long a renamed unit is given before it is claimed again (µs).
    std::uint64_t renameWait = units::kRenameRestartWait;
    // The plug-in pipe's socket; empty: the user's default place.
    std::string pipePath;
    // Non-empty: a script drives the program through requests in this
    // folder (app::Automation; ORVALINK_AUTOMATION).
    std::string automationFolder;
    // --osc-port and --osc-listen: win over the stored remote control choice.
    app::RemoteControlOptions remote{};
};

class ScreenshotDriver;

class Program {
public:
    explicit Program(ProgramOptions options = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Start-up; false when the program is to end at once.
    [[nodiscard]] bool startUp() { return app_->startUp(); }
    // Start-up, then the event loop; the process's exit code.
    int run();

    app::Application& app() { return *app_; }
    MainWindow& window() { return window_; }
    QtShell& qtShell() { return qtShell_; }
    link::UdpTransport& transport() { return transport_; }
    persist::SettingsStore& store() { return store_; }
    app::RemoteControl& remoteControl() { return *remote_; }
    // Called with the Remote Control dialog once it is made (tests drive it).
    std::function<void(QDialog&)> onRemoteControlOpen;

private:
    platform::PosixNetwork network_;
    link::UdpTransport transport_;
    persist::SettingsStore store_;
    QtShell qtShell_;
    MainWindow window_;
    QtTimers timers_;
    app::PluginPipe pipe_;  // outlives the application that uses it
    std::unique_ptr<app::RemoteControl> remote_;  // likewise
    std::unique_ptr<app::AnsweringShell> answering_;  // with automation only
    std::unique_ptr<app::Application> app_;
    std::unique_ptr<app::Automation> automation_;
    QTimer automationBeat_;
    QTimer heartbeat_;  // the UI thread's lateness, for the automation
    std::unique_ptr<MessagePump> pump_;
    std::unique_ptr<ScreenshotDriver> screenshots_;  // on the automation's request
};

}  // namespace quadrel::qt
