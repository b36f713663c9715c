/*
 * Builds the running program's object graph and runs it. The members are constructed in
 * declaration order: the network, the transport over it, the store, the shell, the window, the
 * timers and the pipe. The constructor then chooses the shell, wraps the unit finder and resolves
 * the remote control choice. It creates the Application over all of these and wires the timers,
 * window, message pump and, with an automation folder, the polling and heartbeat timers. The
 * destructor stops those timers and drops the pump before shutting the application down.
 */
#include "surface/qt/program.h"

#include <QApplication>

#include "platform/instance_lock.h"
#include "platform/micro_clock.h"
#include "platform/user_folders.h"
#include "persist/store/remote_control_value.h"
#include "surface/qt/remote_control_dialog.h"
#include "surface/qt/screenshot_driver.h"
#include "units/find_all_units.h"

namespace quadrel::qt {

namespace {

// An empty string counts as "not given".
std::string orDefault(const std::string& given, const std::string& fallback) {
    return given.empty() ? fallback : given;
}

// How often a script's request is looked for.
constexpr int kAutomationBeatMs = 50;

std::string defaultLockPath(const platform::Environment& env) {
    const std::string folder = platform::runtimeFolder(env);
    // When the runtime folder is unknown, the lock path stays empty.
    return folder.empty() ? std::string() : folder + "/" + platform::kInstanceLockName;
}

}  // namespace

Program::Program(ProgramOptions options)
    : transport_(network_, platform::MicroClock::process()),
      store_(orDefault(options.configRoot, platform::configFolder(platform::processEnvironment()))),
      window_(&qtShell_),
      timers_(nullptr),
      pipe_(options.pipePath) {
    const platform::Environment env = platform::processEnvironment();
    // The given shell is used in tests, and the Qt shell otherwise. With automation, either one is
    // wrapped in an AnsweringShell, and the application sees only the wrapper.
    units::Shell* shell = options.shell ? options.shell : &qtShell_;
    if (!options.automationFolder.empty()) {
        answering_ = std::make_unique<app::AnsweringShell>(*shell);
        shell = answering_.get();
    }
    units::UnitFinder finder = units::networkFinder(transport_);
    // With real windows the search runs beside the UI thread, which keeps
    // the wait window and the dialogs painted meanwhile.
    if (!options.shell) finder = qtShell_.keepingWindowsPainted(std::move(finder));
    // The remote control's stored choice, with the command line's options over it.
    persist::SettingsStore stored = store_;
    // The names are set on the local copy `stored` before the remote control choice is read from
    // it. store_ itself is what the application receives.
    stored.setMakerName(persist::kMakerName);
    stored.setProgramName(persist::kProgramName);
    remote_ = std::make_unique<app::RemoteControl>(
        app::resolveRemoteControl(persist::readRemoteControl(stored), options.remote));
    // The application holds references to these members, so they must outlive app_. Declaring app_
    // after them makes it destroyed first.
    app_ = std::make_unique<app::Application>(app::AppEnvironment{
        *shell, timers_, window_, transport_, platform::MicroClock::process(), store_, std::move(finder),
        orDefault(options.fileFolder, platform::defaultFileFolder(env)),
        orDefault(options.lockPath, defaultLockPath(env)), surface::loadBitmap,
        surface::traceToStderr, nullptr, &pipe_, options.renameWait, true, remote_.get()});
    // This is set only after app_ exists, because the tick dereferences it.
    timers_.setTick([this](int id) { app_->onTimer(id); });
    window_.attach(*app_);
    window_.openRemoteControl = [this] {
        // The dialog is modal and lives on this stack frame. The hook lets tests reach it before
        // exec blocks.
        RemoteControlDialog dialog(store_, remote_->describe(), &window_);
        if (onRemoteControlOpen) onRemoteControlOpen(dialog);
        (void)dialog.exec();
    };
    pump_ = std::make_unique<MessagePump>(app_->queue(), [this] { app_->pumpMessages(); });
    if (answering_) {
        automation_ = std::make_unique<app::Automation>(options.automationFolder, *app_, *answering_);
        // The screenshot tour, taken by scripts/pictures/screenshots.sh.
        automation_->setExtension([this, folder = options.automationFolder](const std::vector<std::string>& w)
                                      -> std::optional<std::string> {
            // Only the single word "screenshots" is handled here; anything else returns nullopt.
            // The driver is made on the first such request and reused after that.
            if (w.size() != 1 || w[0] != "screenshots") return std::nullopt;
            if (!screenshots_)
                screenshots_ = std::make_unique<ScreenshotDriver>(*this, QString::fromStdString(folder));
            return "ok";
        });
        automationBeat_.callOnTimeout([this] { automation_->poll(); });
        automationBeat_.start(kAutomationBeatMs);
        // A precise timer: a coarse one may fire up to 5 % of its period
        // early or late by design, which would read as lateness.
        heartbeat_.setTimerType(Qt::PreciseTimer);
        heartbeat_.callOnTimeout([this] { automation_->beat(platform::MicroClock::process().nowMicros()); });
        // The period is converted from microseconds to milliseconds, dropping any remainder under
        // 1 ms. For example, 100000 µs gives 100 ms.
        heartbeat_.start(static_cast<int>(app::BeatLateness::kPeriodMicros / 1000));
    }
}

Program::~Program() {
    // The timers and the pump are stopped before shutDown, so no poll, beat or pumping runs into
    // the application while it shuts down.
    automationBeat_.stop();
    heartbeat_.stop();
    pump_.reset();
    app_->shutDown();
}

int Program::run() {
    // When start-up declines, or the application is not running after it, the exit code is 0 and
    // the event loop is never entered.
    if (!startUp() || !app_->running()) return 0;
    return QApplication::exec();
}

}  // namespace quadrel::qt
