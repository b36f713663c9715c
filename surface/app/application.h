// Application: the main window's logic, without any toolkit. It owns the
// program's state — the message queue, the roster, the active units and
// their panels, channel linking, the settings files — and runs the program's
// life: start-up in its fixed order, the private messages of the main
// window, the menu commands, view switching, the poll timer, the close
// request, the once-only store at the window's destruction and shut-down.
//
// Everything that reaches outside (the window, the user, timers, the
// network, the settings store, discovery, the plug-in bridge) comes in
// through AppEnvironment, so the whole sequence runs headless in tests with
// a recording window, a scripted shell and manual timers.
//
// UI thread only, except queue().post, which any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/udp_transport.h"
#include "maintenance/job_host.h"
#include "persist/files/active_settings_units.h"
#include "persist/files/settings_files.h"
#include "persist/store/settings_store.h"
#include "persist/store/store_values.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "surface/app/app_panel.h"
#include "surface/app/flash_dialog.h"
#include "surface/app/panel_pipe_surface.h"
#include "surface/app/panel_window.h"
#include "surface/app/pipe_service.h"
#include "surface/app/remote_control.h"
#include "surface/app/units_pane.h"
#include "surface/app/window_host.h"
#include "surface/panel/panel_services.h"
#include "surface/skin/skin_images.h"
#include "units/active_units.h"
#include "units/find_all_units.h"
#include "units/linking.h"
#include "units/message_queue.h"
#include "units/messages.h"
#include "units/roster.h"
#include "units/roster_host.h"
#include "units/shell.h"
#include "units/unit_session.h"

namespace quadrel::app {

using units::msg::kFirmwareVersionNotice;
using units::msg::kUpdateFirmwareRequest;

struct AppEnvironment {
    units::Shell& shell;
    units::UiTimers& timers;
    WindowHost& window;
    link::UdpTransport& transport;
    platform::Clock& clock;
    persist::SettingsStore& store;
    // Finds the units on the network (start-up, Device Setup, recovery).
    units::UnitFinder finder;
    // Where the settings-file dialogs start.
    std::string fileFolder;
    // The single-instance lock file; empty: no check.
    std::string lockPath;
    // Where the skin's pictures come from.
    surface::ImageLoader images = surface::loadBitmap;
    surface::TraceSink trace = surface::traceToStderr;
    // Empty: the program's own unit panels.
    PanelFactory panels;
    // Null: UnitsOnlyPipe (connects the units, serves no plug-in); the
    // program gives its PluginPipe.
    PipeService* pipe = nullptr;
    std::uint64_t renameWait = units::kRenameRestartWait;
    // False: no worker threads; the poll timer's tick polls every unit and
    // pushes wait for the caller (tests on a scripted network, whose fakes
    // are not for several threads).
    bool unitWorkers = true;
    // Null: no OSC remote control; the program gives its own.
    RemoteControl* remote = nullptr;
};

class Application final : public units::RosterHost,
                          public PaneModel,
                          public surface::PanelFileActions,
                          public maintenance::JobHost {
public:
    // Builds the state; nothing runs until startUp().
    explicit Application(AppEnvironment env);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // ---- the program's life ----
    // Runs start-up in its order. False: the program ends now (exit code 0);
    // whatever had started is shut down again.
    [[nodiscard]] bool startUp();
    // The close box or "Exit": asks to save when some unit is edited. True
    // when the window is to be destroyed now.
    [[nodiscard]] bool closeRequested();
    // The window is being destroyed: stores its rectangle and the link table
    // (once per run), shuts down and ends the event loop with exit code 0.
    void windowDestroyed();
    // Releases everything in reverse order; safe to call more than once.
    void shutDown();
    bool running() const { return running_; }

    // ---- what the window hands in ----
    // Takes and handles every queued message.
    void pumpMessages();
    void dispatch(const units::Message& message);
    void onTimer(int id);
    // A menu command or accelerator.
    void command(int id);
    // The units pane became `width` pixels wide (the window was sized).
    void paneResized(int width);
    void scroll(ScrollAction action, int thumbPosition = 0);

    // ---- the flash jobs (one at a time) ----
    // The emulation requests of a unit panel (msg::kRestoreAllEmulations,
    // msg::kLoadSingleEmulation, msg::kRemoveSingleEmulation,
    // msg::kBackupAllEmulations) for the unit in row `row`.
    void emulationRequest(std::uint32_t message, std::size_t row);
    // "Update Quadrel firmware...", and with `autoStart` the version
    // check's Yes: the Update Firmware dialog over every active unit.
    void updateFirmware(bool autoStart);
    // A job (or its dialog) exists now.
    bool jobRunning() const { return jobActive_; }
    // Whether every unit's set-up outcome has been taken (the window does
    // not wait for it: the poll ticks take each as it comes).
    bool everyUnitSetUp() const;

    // ---- state, for the window and for tests ----
    UnitsPane& pane() { return pane_; }
    units::MessageQueue& queue() { return units_.messages(); }
    units::Roster& roster() { return roster_; }
    units::ActiveUnits& activeUnits() { return units_.active(); }
    units::Linking& linking() { return units_.linking(); }
    persist::SettingsFiles& settingsFiles() { return *files_; }
    const surface::SkinImages& skin() const { return skin_; }
    int view() const { return view_; }
    std::size_t panelCount() const { return panels_.size(); }
    AppPanel* panel(std::size_t index);

    // ---- RosterHost ----
    std::size_t activeCount() const override;
    const units::UnitRecord& activeRecord(std::size_t index) const override;
    void setActiveStatus(std::size_t index, units::UnitStatus status) override;
    void setActiveAddressUnknown(std::size_t index, bool unknown) override;
    bool applyActiveList() override;
    void reapplyLinks() override;
    void stopPolling() override;
    void disconnectAll() override;
    void connectAll() override;
    void storeRosterAfterDeviceSetup() override;
    void storeRosterAfterFirstRunAdd() override;
    void resizeWindow() override;

    // ---- JobHost: the units put aside for a flash job ----
    void suspendUnits() override;
    void resumeUnits() override;

    // ---- PaneModel ----
    std::size_t unitCount() const override;
    units::UnitStatus unitStatus(std::size_t index) const override;
    PaneUnit* unit(std::size_t index) override;
    void reconnect(std::size_t index) override;
    void remove(std::size_t index) override;
    void drawingDisconnected(std::size_t index) override;

    // ---- PanelFileActions ----
    void loadChannel(int unit, int channel) override;
    void saveChannel(int unit, int channel) override;
    void loadUnit(int unit) override;
    void saveUnit(int unit) override;

private:
    bool sameUnitsAsTable() const;
    void buildPanels();
    void destroyPanels();
    void afterUnitsChanged();
    void updateLimits();
    void showLinkLabels(const std::vector<units::LinkAssignment>& assigned);
    void afterPollTick();
    // A unit's set-up ended after its panel was built: its links, views,
    // plug-ins and firmware notice follow.
    void unitSetUp(int unit);
    void storeRosterIfChanged();

    void deviceSetup();
    void switchView(int view);
    void showHardwareVersions();
    void showMessage(const std::string& text, const char* caption);
    bool anyUnitEdited();
    void runFlashDialog(std::unique_ptr<FlashDialog> dialog);

    AppEnvironment env_;
    UnitsOnlyPipe unitsOnlyPipe_;
    PipeService& pipe_;
    PanelPipeSurface pipeSurface_{[this](std::size_t index) { return panel(index); }};
    units::Roster roster_;
    // The message queue, the active units and their linking.
    units::UnitSession units_;
    std::unique_ptr<persist::ActiveSettingsUnits> settingsUnits_;
    std::unique_ptr<persist::SettingsFiles> files_;
    surface::SkinImages skin_;
    surface::PanelServices services_;
    PanelFactory panelFactory_;
    UnitsPane pane_;
    platform::InstanceLock instanceLock_;

    // Destroyed before the controllers they show (shutDown, destroyPanels).
    std::vector<std::unique_ptr<PanelWindow>> panelWindows_;
    std::vector<std::unique_ptr<AppPanel>> panels_;

    int view_ = surface::kExpandedView;
    persist::WindowRect startRect_;
    // The window's size when it was last shrunk; Expand View goes back to it.
    std::optional<persist::WindowRect> sizeBeforeShrink_;
    bool networkStarted_ = false;
    bool running_ = false;
    // The version check asked for the firmware update before start-up was over.
    bool firmwareUpdateAsked_ = false;
    bool stored_ = false;      // rectangle and link table stored this run
    bool shutDown_ = false;
    bool jobActive_ = false;  // a flash job or its dialog exists
};

}  // namespace quadrel::app
