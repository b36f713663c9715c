// The flash jobs as the main window runs them, headless: the application
// with a scripted shell and a recording window against simulated units in
// the private network. Each request goes through the window's messages or
// menu commands; the dialogs are driven as a user would; what ends up in
// the units, what the user is told and that the units come back connected
// and polled on every way out are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "maintenance/emulation_file_writer.h"
#include "maintenance/job_texts.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "sim/sim_server.h"
#include "surface/app/app_texts.h"
#include "surface/app/application.h"
#include "surface/app/main_menu.h"
#include "tests/maintenance/flash_world.h"
#include "tests/support/private_network.h"
#include "tests/support/scripted_shell.h"
#include "tests/surface/app/app_fakes.h"
#include "units/find_all_units.h"
#include "units/messages.h"
#include "units/version_check.h"

namespace quadrel::test {
namespace {

using units::Answer;
namespace msg = units::msg;
namespace texts = maintenance::texts;

platform::Ipv4Address simUnit(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

units::UnitRecord known(int i) {
    units::UnitRecord r;
    r.address = simUnit(i);
    r.identifier = 0x51AD0000u | static_cast<std::uint32_t>(11 + i);
    r.setName("QUADREL " + std::to_string(i + 1));
    r.status = units::UnitStatus::Available;
    return r;
}

// The user presses the start button (after choosing `file`, in Update
// Emulations) and waits for the end, as the dialog's timer would.
void runToEnd(app::FlashDialog& d) {
    d.start();
    while (d.running()) {
        if (!d.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    (void)d.poll();
}

class AppJobsSim : public ::testing::Test {
protected:
    void SetUp() override {
        QUADREL_REQUIRE_PRIVATE_NETWORK();
        (void)transport.startNetwork();
    }
    void startUnits(int count, const char* firmware = nullptr) {
        server = std::make_unique<sim::SimServer>(sim::SimServer::Options{});
        for (int i = 0; i < count; ++i) server->addUnit(simUnit(i));
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        for (int i = 0; firmware && i < count; ++i)
            control("version " + std::to_string(i + 1) + " " + firmware);
        units::Roster r;
        for (int i = 0; i < count; ++i) {
            (void)r.persistent().available.append(known(i));
            (void)r.persistent().active.append(known(i));
        }
        persist::SettingsStore s(folder.path() + "/config");
        s.setMakerName(persist::kMakerName);
        s.setProgramName(persist::kProgramName);
        ASSERT_TRUE(s.write(persist::kRemoteDialogStateValue, r.storedForm()));
    }
    std::string control(const std::string& line) {
        const std::string reply = server->command(line);
        EXPECT_EQ(reply.rfind("ok", 0), 0u) << line << " -> " << reply;
        return reply;
    }
    void launch() {
        app.reset();
        made.clear();
        app = std::make_unique<app::Application>(app::AppEnvironment{
            shell, timers, window, transport, platform::MicroClock::process(), store,
            units::networkFinder(transport), folder.path(), "",
            [](int) -> std::optional<surface::Surface> { return std::nullopt; },
            [](const std::string&) {},
            [this](units::UnitController&, int unit, int view, surface::WidgetWindow&) {
                auto p = std::make_unique<FakePanel>(unit, view, log);
                made.push_back(p.get());
                return p;
            },
            nullptr, 0});
        window.resized = [this](int width) { app->paneResized(width); };
        ASSERT_TRUE(app->startUp());
    }
    // The window does not wait for the units' set-up: the poll ticks take
    // each outcome as it comes, and its firmware notice is queued.
    void settle() {
        for (int i = 0; i < 2500 && !app->everyUnitSetUp(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            app->onTimer(units::kPollTimerId);
        }
        ASSERT_TRUE(app->everyUnitSetUp());
    }
    // Every unit connected and answering its polls, the poll timer running:
    // what must hold after every job, however it ended.
    void expectUnitsBack(const std::string& after) {
        SCOPED_TRACE(after);
        EXPECT_FALSE(app->jobRunning());
        EXPECT_TRUE(timers.running(units::kPollTimerId));
        for (int tick = 0; tick < 3; ++tick) app->onTimer(units::kPollTimerId);
        for (std::size_t i = 0; i < app->unitCount(); ++i)
            EXPECT_EQ(app->unitStatus(i), units::UnitStatus::Available) << "unit " << i;
    }
    // Inside a dialog: the units are put aside.
    void expectUnitsAside() { EXPECT_FALSE(timers.running(units::kPollTimerId)); }
    std::vector<std::string> captionsSince(std::size_t from) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < shell.shown.size(); ++i) out.push_back(shell.shown[i].caption);
        return out;
    }
    std::string file(const char* name) const { return folder.path() + "/" + name; }

    TempFolder folder;
    persist::SettingsStore store{folder.path() + "/config"};
    ScriptedShell shell;
    units::ManualTimers timers;
    FakeWindow window;
    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    FakePanel::Log log;
    std::vector<FakePanel*> made;
    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<app::Application> app;
};

TEST_F(AppJobsSim, BackupRemoveRestoreAndLoadThroughTheUnitsRequests) {
    ASSERT_NO_FATAL_FAILURE(startUnits(1));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_EQ(app->unitStatus(0), units::UnitStatus::Available);

    // Backup all: three questions, then the save dialog.
    std::size_t from = shell.shown.size();
    shell.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
    shell.fileChoices = {{true, file("all.vrb"), false}};
    app->dispatch({msg::kBackupAllEmulations, 0, 0});
    EXPECT_EQ(captionsSince(from), (std::vector<std::string>{texts::kBackupCaption, texts::kFindEmulationsCaption,
                                                             texts::kUploadOkCaption}));
    ASSERT_TRUE(std::filesystem::exists(file("all.vrb")));
    // The read runs under the "Loading" picture with its spinner.
    EXPECT_EQ(shell.waitWindows.back(), app::text::kLoading);
    expectUnitsBack("backup");

    // Remove single: the model confirmed in the panel's menu.
    made[0]->toRemove = "VALVE 53";
    from = shell.shown.size();
    app->dispatch({msg::kRemoveSingleEmulation, 0, 0});
    EXPECT_EQ(captionsSince(from), std::vector<std::string>{texts::kDeleteOkCaption});
    expectUnitsBack("remove");

    // Restore all from the backup, in the Update Emulations dialog.
    from = shell.shown.size();
    shell.fileChoices = {{true, file("all.vrb"), false}};
    std::vector<std::string> unitTexts;
    window.flashDialog = [&](app::FlashDialog& d) {
        expectUnitsAside();
        EXPECT_EQ(d.title(), "Update Emulations");
        unitTexts.push_back(d.view().unitText);
        d.selectFile();
        unitTexts.push_back(d.view().unitText);
        runToEnd(d);
        unitTexts.push_back(d.view().unitText);
        EXPECT_EQ(d.view().closeLabel, "Close");
    };
    app->dispatch({msg::kRestoreAllEmulations, 0, 0});
    EXPECT_EQ(captionsSince(from), std::vector<std::string>{texts::kEmulationOkCaption});
    EXPECT_EQ(unitTexts, (std::vector<std::string>{texts::kChooseFile, texts::kPressUpdate,
                                                   "Programmed 1 units OK"}));
    expectUnitsBack("restore");

    // Load single: a new emulation from a .vrm file.
    std::vector<std::uint8_t> blocks = makeBlock("NEW ONE", 44100, 7);
    const auto second = makeBlock("NEW ONE", 96000, 8);
    blocks.insert(blocks.end(), second.begin(), second.end());
    ASSERT_TRUE(maintenance::writeEmulationBackup(file("one.vrm"), blocks));
    from = shell.shown.size();
    shell.answers = {Answer::Ok};  // the analysis
    shell.fileChoices = {{true, file("one.vrm"), false}};
    window.flashDialog = [&](app::FlashDialog& d) {
        expectUnitsAside();
        d.selectFile();
        runToEnd(d);
    };
    app->dispatch({msg::kLoadSingleEmulation, 0, 0});
    EXPECT_EQ(captionsSince(from),
              (std::vector<std::string>{texts::kFindEmulationsCaption, texts::kEmulationOkCaption}));
    expectUnitsBack("load");
    EXPECT_EQ(window.flashDialogs.size(), 2u);

    // The unit's own view after a restart: VALVE 53 came back with the
    // restore, NEW ONE was added.
    const std::string models = control("power-cycle 1") + control("models 1");
    EXPECT_NE(models.find("VALVE 53"), std::string::npos) << models;
    EXPECT_NE(models.find("NEW ONE"), std::string::npos) << models;
}

TEST_F(AppJobsSim, ASecondRequestWhileAJobExistsStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(startUnits(1));
    ASSERT_NO_FATAL_FAILURE(launch());
    made[0]->toRemove = "VALVE 53";
    std::size_t shownInside = 0;
    window.flashDialog = [&](app::FlashDialog&) {
        const std::size_t before = shell.shown.size();
        for (std::uint32_t m : {msg::kRestoreAllEmulations, msg::kLoadSingleEmulation,
                                msg::kRemoveSingleEmulation, msg::kBackupAllEmulations})
            app->dispatch({m, 0, 0});
        app->command(app::command::kUpdateFirmware);
        app->dispatch({app::kUpdateFirmwareRequest, 1, 0});
        shownInside = shell.shown.size() - before;
    };
    app->command(app::command::kUpdateFirmware);
    EXPECT_EQ(window.flashDialogs.size(), 1u);
    EXPECT_EQ(shownInside, 0u);
    const std::string models = control("models 1");
    EXPECT_NE(models.find("VALVE 53"), std::string::npos);  // nothing was removed
    expectUnitsBack("the dialog closed unused");
}

// A unit at 1.0.3: the version check offers the update; Yes starts it at
// once in the dialog. After a power cycle the unit runs 1.1.0 and a new run
// of the program offers nothing.
// The Yes is kept whatever event loop takes its request from the queue (the
// saved-linkage question's used to drop it). The window does not wait for
// the units: the linkage question comes at start-up, the version notice
// when the unit's set-up is over.
TEST_F(AppJobsSim, TheVersionChecksYesSurvivesTheLinkageQuestion) {
    ASSERT_NO_FATAL_FAILURE(startUnits(1, "1.0.3"));
    {
        persist::SettingsStore s(folder.path() + "/config");
        s.setMakerName(persist::kMakerName);
        s.setProgramName(persist::kProgramName);
        units::LinkTable links{};
        links[1] = 2;
        ASSERT_TRUE(persist::storeLinkInfo(s, links));
    }
    // The version question, asked inside the linkage question's loop, is
    // answered first.
    shell.answers = {Answer::Yes, Answer::No};
    shell.whileAsking = [&](const units::MessageBox& box) {
        if (box.caption == units::kRestoreLinkageCaption && app) {
            // The unit is set up while the question is open.
            ASSERT_NO_FATAL_FAILURE(settle());
            app->pumpMessages();
        }
    };
    window.flashDialog = [&](app::FlashDialog& d) {
        EXPECT_EQ(d.title(), "Update Firmware");
        runToEnd(d);
    };
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_EQ(shell.captions(), (std::vector<std::string>{units::kRestoreLinkageCaption,
                                                          std::string(units::kOlderFirmwareCaption)}));
    shell.whileAsking = nullptr;
    app->pumpMessages();
    EXPECT_EQ(window.flashDialogs.size(), 1u);
    expectUnitsBack("update");
}

TEST_F(AppJobsSim, TheVersionChecksYesUpdatesAnOlderUnitWhichThenReportsTheNewVersion) {
    ASSERT_NO_FATAL_FAILURE(startUnits(1, "1.0.3"));
    shell.answers = {Answer::Yes};
    std::optional<maintenance::ProgressView> first;
    window.flashDialog = [&](app::FlashDialog& d) {
        expectUnitsAside();
        first = d.view();
        EXPECT_EQ(d.title(), "Update Firmware");
        runToEnd(d);
    };
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(shell.captions().empty()) << "the window does not wait for the unit";
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(shell.captions().empty()) << "not from inside the poll tick";
    app->pumpMessages();
    ASSERT_EQ(window.flashDialogs.size(), 1u);
    EXPECT_EQ(shell.captions()[0], units::kOlderFirmwareCaption);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->startEnabled);  // auto-start
    ASSERT_EQ(shell.shown.size(), 2u);
    EXPECT_EQ(shell.shown[1].caption, texts::kFirmwareOkCaption);
    EXPECT_EQ(shell.shown[1].text, texts::kFirmwareComplete);
    expectUnitsBack("update");

    EXPECT_NE(control("power-cycle 1").find("1.1.0"), std::string::npos);
    shell = ScriptedShell{};
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(settle());
    app->pumpMessages();
    EXPECT_TRUE(shell.shown.empty());
    app->command(app::command::kShowHardwareVersions);
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].text, "Quadrel Firmware Versions:\nUnit 1: 1.1.0\n");
}

// However the update ends, the units come back connected and polled.
TEST_F(AppJobsSim, TheUnitsComeBackAfterSuccessFailureCancelAndTheDialogClosedMidJob) {
    struct Case {
        const char* what;
        const char* fault;  // on unit 1, or null
        // What the user does in the open dialog.
        std::function<void(app::FlashDialog&, ScriptedShell&)> user;
        const char* closingCaption;  // null: no closing message
    };
    const std::vector<Case> cases = {
        {"success", nullptr, [](app::FlashDialog& d, ScriptedShell&) { runToEnd(d); },
         texts::kFirmwareOkCaption},
        {"failure", "fault 1 status writeflash 5", [](app::FlashDialog& d, ScriptedShell&) { runToEnd(d); },
         texts::kFirmwareFailedCaption},
        {"cancel, answered Yes", nullptr,
         [](app::FlashDialog& d, ScriptedShell& user) {
             d.start();
             user.answers = {Answer::Yes};
             d.cancelPressed({});
             EXPECT_FALSE(d.running());
         },
         // Not "Firmware Update OK": the second unit was never updated.
         texts::kFirmwareStoppedCaption},
        // The closing message is shown although the dialog went: it used to
        // be thrown away with the job.
        {"closed mid-job", nullptr,
         [](app::FlashDialog& d, ScriptedShell&) {
             d.start();
             while (d.running() && d.view().unitPercent < 20)
                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
         },
         texts::kFirmwareStoppedCaption},
    };
    // Older units, the update declined at start-up: then taken from the menu.
    ASSERT_NO_FATAL_FAILURE(startUnits(2, "1.0.3"));
    shell.answers = {Answer::No};
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(settle());
    app->pumpMessages();
    ASSERT_EQ(shell.captions(), std::vector<std::string>{std::string(units::kOlderFirmwareCaption)});
    EXPECT_TRUE(window.flashDialogs.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fault) control(c.fault);
        shell = ScriptedShell{};
        window.flashDialog = [&](app::FlashDialog& d) {
            expectUnitsAside();
            c.user(d, shell);
        };
        app->command(app::command::kUpdateFirmware);
        if (c.fault) control("fault 1 clear");
        std::vector<std::string> stops;
        for (const auto& b : shell.shown)
            if (b.text == texts::kStopQuestion) stops.push_back(b.caption);
        if (std::string(c.what).rfind("cancel", 0) == 0)
            EXPECT_EQ(stops, std::vector<std::string>{texts::kUpdateFirmwareCaption});
        else
            EXPECT_TRUE(stops.empty());
        if (c.closingCaption) {
            ASSERT_FALSE(shell.shown.empty());
            EXPECT_EQ(shell.shown.back().caption, c.closingCaption);
        } else {
            EXPECT_TRUE(shell.shown.empty());
        }
        expectUnitsBack(c.what);
    }
}

}  // namespace
}  // namespace quadrel::test
