// The main window's logic without a window or a network: start-up in its
// order and with its questions, the close question, the once-only store at
// the end, the private messages, the menu commands, the views and Device
// Setup. Units that are found do not answer here (a silent scripted
// network), which is all the flows need of them.
#include "surface/app/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "persist/store/store_values.h"
#include "surface/app/app_texts.h"
#include "surface/app/automation.h"
#include "surface/app/main_menu.h"
#include "surface/widgets/widget_math.h"
#include "tests/support/fake_network.h"
#include "tests/support/scripted_shell.h"
#include "tests/surface/app/app_fakes.h"
#include "tests/units/controller_fake_unit.h"
#include "units/messages.h"
#include "units/roster_flows.h"

namespace quadrel::test {
namespace {

using units::Answer;
using units::UnitRecord;
namespace msg = units::msg;

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

UnitRecord found(int i, units::UnitStatus status = units::UnitStatus::Available) {
    UnitRecord r;
    r.address = platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
    r.identifier = 0x51AD0000u + static_cast<std::uint32_t>(i);
    r.setName("UNIT " + std::to_string(i));
    r.status = status;
    return r;
}

class AppFixture : public ::testing::Test {
protected:
    void make() {
        app = std::make_unique<app::Application>(app::AppEnvironment{
            shellInUse ? *shellInUse : static_cast<units::Shell&>(shell), timers, window, transport, clock, store,
            [this](std::vector<UnitRecord>& out) {
                ++finds;
                out = toFind;
                return link::Status::Ok;
            },
            folder.path() + "/files", folder.path() + "/orvalink.lock",
            [](int) -> std::optional<surface::Surface> { return std::nullopt; },
            [](const std::string&) {},
            [this](units::UnitController&, int unit, int view, surface::WidgetWindow&) {
                auto p = std::make_unique<FakePanel>(unit, view, log);
                made.push_back(p.get());
                return p;
            },
            nullptr, 0, false});
        window.resized = [this](int width) { app->paneResized(width); };
    }
    void start() {
        make();
        ASSERT_TRUE(app->startUp());
    }
    // The store as the program sees it (maker and program names set).
    persist::SettingsStore& programStore() {
        store.setMakerName(persist::kMakerName);
        store.setProgramName(persist::kProgramName);
        return store;
    }
    void storeRoster(const std::vector<UnitRecord>& active) {
        units::Roster r;
        for (const UnitRecord& u : active) {
            (void)r.persistent().available.append(u);
            (void)r.persistent().active.append(u);
        }
        ASSERT_TRUE(programStore().write(persist::kRemoteDialogStateValue, r.storedForm()));
    }
    bool stored(const char* value) {
        return programStore().read(value, persist::kRemoteDialogStateCapacity).has_value();
    }

    TempFolder folder;
    persist::SettingsStore store{folder.path() + "/config"};
    ScriptedShell shell;
    units::Shell* shellInUse = nullptr;  // null: `shell`
    units::ManualTimers timers;
    FakeWindow window;
    FakeClock clock;
    FakeNetwork network{clock};  // nobody answers
    link::UdpTransport transport{network, clock};
    std::vector<UnitRecord> toFind;
    int finds = 0;
    FakePanel::Log log;
    std::vector<FakePanel*> made;
    std::optional<FakeUnit> answering;  // a unit that answers at every address, when a test wants one
    std::unique_ptr<app::Application> app;
};

// ---- start-up ----

TEST_F(AppFixture, EmptyRosterAndNoToTheQuestionRunsTheDemoUnitsAndStoresNothing) {
    shell.answers = {Answer::No};
    start();
    ASSERT_EQ(shell.shown.size(), 1u);
    const units::MessageBox& q = shell.shown[0];
    EXPECT_EQ(q.text, units::roster_text::kAddAllQuestion);
    EXPECT_EQ(q.caption, "Startup");
    EXPECT_EQ(q.icon, units::Icon::Information);
    EXPECT_EQ(q.buttons, units::Buttons::YesNo);
    EXPECT_EQ(finds, 0);
    ASSERT_EQ(app->activeUnits().count(), 3u);
    EXPECT_EQ(app->activeRecord(0).nameText(), "DEMO UNIT");
    EXPECT_EQ(made.size(), 3u);
    EXPECT_FALSE(timers.running(units::kPollTimerId));  // placeholders are never polled
    EXPECT_TRUE(window.shown);
    // The Loading window came and went before the window was shown.
    EXPECT_EQ(shell.waitWindows, (std::vector<std::string>{app::text::kLoading}));
    EXPECT_EQ(shell.waitWindowsHidden, 1);
    // The default rectangle, bounded by the limits: three units wide.
    EXPECT_EQ(window.rect.left, 50);
    EXPECT_EQ(window.paneWidth(), 3 * 396);
    EXPECT_FALSE(stored(persist::kRemoteDialogStateValue));
    EXPECT_FALSE(stored(persist::kAppPositioningValue));
}

TEST_F(AppFixture, EmptyRosterAndYesAddsWhatIsFoundButNotTheReservedOnes) {
    toFind = {found(0), found(1, units::UnitStatus::Reserved), found(2)};
    shell.answers = {Answer::Yes};
    start();
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Startup", "Reserved Units"}));
    EXPECT_EQ(shell.shown[1].icon, units::Icon::Information);
    EXPECT_EQ(shell.waitWindows.back(), units::roster_text::kSearchingText);
    // The two available units are active now, in the order found.
    ASSERT_EQ(app->activeUnits().count(), 2u);
    EXPECT_EQ(app->activeRecord(0).address, found(0).address);
    EXPECT_EQ(app->activeRecord(1).address, found(2).address);
    EXPECT_EQ(app->roster().persistent().available.count, 3u);
    // Stored in its own size, and the window made as wide as the units.
    const auto value = programStore().read(persist::kRemoteDialogStateValue, persist::kRemoteDialogStateCapacity);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->size(), units::kRosterBlockSize);
    EXPECT_EQ(window.paneWidth(), 2 * 396);
}

TEST_F(AppFixture, AStoredRosterIsLookedForBeforeTheUnitsConnect) {
    storeRoster({found(0), found(1), found(2)});
    toFind = {found(0), found(2)};  // unit 1 is not there
    start();
    EXPECT_EQ(finds, 1);
    EXPECT_TRUE(shell.shown.empty());  // no first-run question
    const auto& block = app->roster().persistent();
    EXPECT_EQ(block.available.records[0].addressUnknown, 0u);
    EXPECT_EQ(block.available.records[1].addressUnknown, 1u);
    EXPECT_EQ(block.active.records[1].addressUnknown, 1u);
    EXPECT_EQ(block.active.records[2].addressUnknown, 0u);
    ASSERT_EQ(app->activeUnits().count(), 3u);
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(AppFixture, ASecondInstanceIsToldAndEnds) {
    platform::InstanceLock first;
    ASSERT_EQ(first.acquire(folder.path() + "/orvalink.lock"), platform::InstanceLock::Result::Acquired);
    make();
    EXPECT_FALSE(app->startUp());
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].text, "Multiple instances of Orvalink not permitted. ");
    EXPECT_EQ(shell.shown[0].caption, "Orvalink Already Open");
    EXPECT_EQ(shell.shown[0].icon, units::Icon::Warning);
    EXPECT_EQ(shell.shown[0].owner, units::Owner::None);
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(network.socketsOpened, 0);
    // Once the first is gone the next one runs.
    first.release();
    app.reset();
    shell.answers = {Answer::No};
    start();
}

TEST_F(AppFixture, TheStoredRectangleChoosesTheView) {
    struct Case {
        std::optional<persist::WindowRect> rect;
        int view;
    };
    const Case cases[] = {
        {persist::WindowRect{10, 20, 800, 20 + 644}, app::kShrunkView},
        {persist::WindowRect{10, 20, 800, 20 + 645}, app::kExpandedView},
        {std::nullopt, app::kExpandedView},
    };
    for (const Case& c : cases) {
        app.reset();
        std::filesystem::remove_all(folder.path() + "/config");
        if (c.rect) {
            ASSERT_TRUE(persist::storeWindowRect(programStore(), *c.rect));
        }
        shell.answers = {Answer::No};
        start();
        EXPECT_EQ(app->view(), c.view);
        EXPECT_EQ(window.view, c.view);
        EXPECT_EQ(app->pane().unitWidthNow(), app::unitWidth(c.view));
        if (c.rect) {
            EXPECT_EQ(window.rect.left, c.rect->left);
        }
    }
}

TEST_F(AppFixture, TheSavedLinkageIsOfferedAndRestoredOnYes) {
    units::LinkTable saved{};
    saved[1] = 3;   // unit 0 channel 1 on bus 3
    saved[6] = 12;  // unit 1 channel 2 on relative bus 4
    saved[40] = 5;  // a unit that is not there: not offered
    ASSERT_TRUE(persist::storeLinkInfo(programStore(), saved));
    for (Answer answer : {Answer::No, Answer::Yes}) {
        app.reset();
        log.calls.clear();
        shell.shown.clear();
        shell.answers = {answer, Answer::No};  // the linkage, then the first-run question
        start();
        EXPECT_EQ(shell.captions(), (std::vector<std::string>{"Restore Previous Linkage", "Startup"}));
        EXPECT_EQ(shell.shown[0].owner, units::Owner::None);
        EXPECT_EQ(app->linking().busOf(1), answer == Answer::Yes ? 3 : 0);
        EXPECT_EQ(app->linking().busOf(6), answer == Answer::Yes ? 12 : 0);
        const bool labelled = std::find(log.calls.begin(), log.calls.end(), "link 0 1 3") != log.calls.end();
        EXPECT_EQ(labelled, answer == Answer::Yes);
    }
}

TEST_F(AppFixture, LinksTheUnitsHoldAreShownAtStartAndLeaveThemUnedited) {
    // Both units answer, each holding channel 1 on absolute bus 2 and
    // channel 2 on relative bus 2. Unit 1's channel 1 joins unit 0's on bus
    // 2 and takes over its settings, which clears its per-channel word.
    FakeUnit& unit = answering.emplace(network);
    unit.params[units::word::kUnitLink] = 0x00120200u;
    unit.params[units::word::channelExtra(1)] = 5;
    storeRoster({found(0), found(1)});
    toFind = {found(0), found(1)};
    start();
    app->pumpMessages();

    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(app->linking().busOf(u * 4 + 1), 2);
        EXPECT_EQ(app->linking().busOf(u * 4 + 2), 10);
        // Their link boxes show F2 and R2.
        for (const char* channelAndBus : {" 1 2", " 2 10"}) {
            const std::string call = "link " + std::to_string(u) + channelAndBus;
            EXPECT_NE(std::find(log.calls.begin(), log.calls.end(), call), log.calls.end()) << call;
        }
    }
    units::UnitController& joined = *app->activeUnits().controller(1);
    EXPECT_EQ(joined.current()[units::word::channelExtra(1)], 0u);  // the take-over happened

    // The take-over reaches the unit, and the units still count as unedited.
    for (int i = 0; i < 20 && (joined.dirty() || app->activeUnits().controller(0)->dirty()); ++i) {
        joined.syncRound();
        app->activeUnits().controller(0)->syncRound();
    }
    ASSERT_FALSE(joined.dirty());
    EXPECT_FALSE(joined.editedIndicator());
    EXPECT_FALSE(app->activeUnits().controller(0)->editedIndicator());
    shell.shown.clear();
    EXPECT_TRUE(app->closeRequested());
    EXPECT_TRUE(shell.shown.empty());  // nothing to save
}

// ---- closing ----

TEST_F(AppFixture, TheCloseQuestionComesOnlyForEditedUnits) {
    shell.answers = {Answer::No};
    start();
    shell.shown.clear();
    EXPECT_TRUE(app->closeRequested());  // nothing edited: no question
    EXPECT_TRUE(shell.shown.empty());

    made[1]->edited = true;
    struct Case {
        Answer answer;
        bool closes;
        std::size_t saveDialogs;
    };
    // Yes saves (here the save dialog is cancelled) and closes all the same.
    for (const Case& c : {Case{Answer::Cancel, false, 0}, Case{Answer::No, true, 0}, Case{Answer::Yes, true, 1}}) {
        shell.shown.clear();
        shell.fileDialogs.clear();
        shell.answers = {c.answer};
        EXPECT_EQ(app->closeRequested(), c.closes);
        ASSERT_EQ(shell.shown.size(), 1u);
        EXPECT_EQ(shell.shown[0].text, "Do you want to save your settings before quiting ?");
        EXPECT_EQ(shell.shown[0].caption, "Quadrel Control");
        EXPECT_EQ(shell.shown[0].buttons, units::Buttons::YesNoCancel);
        EXPECT_EQ(shell.fileDialogs.size(), c.saveDialogs);
    }
}

TEST_F(AppFixture, ASaveThatFailsWhenQuittingKeepsTheProgramOpen) {
    shell.answers = {Answer::No};
    start();
    made[0]->edited = true;
    shell.shown.clear();
    shell.answers = {Answer::Yes};
    shell.fileChoices = {units::FileChoice{true, folder.path() + "/no/such/folder/all.vrp", false}};
    EXPECT_FALSE(app->closeRequested());
    ASSERT_EQ(shell.captions(), (std::vector<std::string>{"Quadrel Control", "Quadrel Control"}));
    EXPECT_EQ(shell.shown[1].icon, units::Icon::Warning);
    EXPECT_NE(shell.shown[1].text.find("could not be saved"), std::string::npos);
    // Saved where it can be: closes.
    shell.answers = {Answer::Yes};
    shell.fileChoices = {units::FileChoice{true, folder.path() + "/all.vrp", false}};
    EXPECT_TRUE(app->closeRequested());
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/all.vrp"));
}

TEST_F(AppFixture, DestructionStoresRectangleAndLinkageOnceAndEndsWithZero) {
    shell.answers = {Answer::No};
    start();
    (void)app->linking().assignLink(2, 5);
    window.rect = {120, 130, 900, 800};
    app->windowDestroyed();
    EXPECT_EQ(window.quits, (std::vector<int>{0}));
    EXPECT_EQ(persist::readWindowPlacement(programStore()).rect, (persist::WindowRect{120, 130, 900, 800}));
    const auto links = persist::readLinkInfo(programStore());
    ASSERT_TRUE(links.has_value());
    EXPECT_EQ((*links)[5], 2);
    EXPECT_EQ(app->activeUnits().count(), 0u);  // shut down
    EXPECT_EQ(app->panelCount(), 0u);
    // A second destruction stores nothing more.
    window.rect = {1, 2, 3, 4};
    app->windowDestroyed();
    EXPECT_EQ(persist::readWindowPlacement(programStore()).rect.left, 120);
}

// ---- messages and commands ----

TEST_F(AppFixture, WidgetNotificationsReachThePanelOfTheirTag) {
    shell.answers = {Answer::No};
    start();
    log.calls.clear();
    const int delta = -7;
    app->dispatch({msg::kButtonPressed, 7, 9});           // unit 2, channel 1
    app->dispatch({msg::kButtonPressed, 16, 0});          // the side panes' button: nothing
    app->dispatch({msg::kKnobTurned, 30, surface::packKnobTurned(delta, 5)});
    app->dispatch({msg::kKnobTurned, 31, surface::packKnobTurned(12, 11)});
    app->dispatch({msg::kKnobReleased, 30, 5});
    app->dispatch({msg::kButtonPressed, 1, 4 * 9});       // no unit 9: nothing
    EXPECT_EQ(log.calls, (std::vector<std::string>{"note 2 40000 id 7 tag 9 delta 0",
                                                   "note 1 40001 id 30 tag 5 delta -7",
                                                   "note 2 40001 id 31 tag 11 delta 12",
                                                   "note 1 40002 id 30 tag 5 delta 0"}));
}

TEST_F(AppFixture, DemoUnitsTakeNoEmulationJobAndTheFirmwareDialogHasNoUnits) {
    shell.answers = {Answer::No};
    start();
    shell.shown.clear();
    for (std::uint32_t m : {msg::kRestoreAllEmulations, msg::kLoadSingleEmulation, msg::kRemoveSingleEmulation,
                            msg::kBackupAllEmulations})
        app->dispatch({m, 0, 0});
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_TRUE(window.flashDialogs.empty());
    std::optional<maintenance::ProgressView> seen;
    window.flashDialog = [&](app::FlashDialog& d) { seen = d.view(); };
    app->command(app::command::kUpdateFirmware);
    EXPECT_EQ(window.flashDialogs, std::vector<std::string>{"Update Firmware"});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->unitText, "No Units Connected!");
    EXPECT_FALSE(seen->startEnabled);
    EXPECT_FALSE(app->jobRunning());
    EXPECT_TRUE(shell.shown.empty());

    // Auto-start (the version check's Yes) with no unit: nothing to do, and
    // the update says it is complete.
    window.flashDialog = [&](app::FlashDialog& d) {
        while (d.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        (void)d.poll();
        seen = d.view();
    };
    app->queue().post(app::kUpdateFirmwareRequest, 1, 0);
    app->pumpMessages();
    EXPECT_EQ(window.flashDialogs.size(), 2u);
    EXPECT_EQ(seen->unitText, "No Units Connected!");
    EXPECT_EQ(seen->closeLabel, "Close");
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].caption, "Firmware Update OK");
    EXPECT_EQ(shell.shown[0].text.substr(0, 18), "Update Complete...");
}

TEST_F(AppFixture, FirmwareAndHelpCommands) {
    shell.answers = {Answer::No};
    start();
    shell.shown.clear();
    app->command(app::command::kAbout);
    app->command(app::command::kShowEmbeddedFirmwareVersion);
    app->command(app::command::kShowHardwareVersions);
    app->command(app::command::kMakerHomePage);
    app->command(app::command::kProductHomePage);
    app->command(app::command::kExit);
    ASSERT_EQ(shell.shown.size(), 3u);
    EXPECT_EQ(shell.shown[0].text.substr(0, shell.shown[0].text.find('\n')), "Orvalink Version 1.1 (build 0)");
    EXPECT_EQ(shell.shown[1].text, "This Version of Software can upgrade the Hardware to Version: 1.1 (build 0)");
    EXPECT_EQ(shell.shown[2].text,
              "Quadrel Firmware Versions:\nUnit 1: Demo Unit\nUnit 2: Demo Unit\nUnit 3: Demo Unit\n");
    EXPECT_EQ(shell.shown[2].caption, "Firmware Version");
    EXPECT_EQ(window.pages, (std::vector<std::string>{app::kMakerHomePage, app::kProductHomePage}));
    EXPECT_EQ(window.closeRequests, 1);
}

TEST_F(AppFixture, ShrinkingRemembersTheSizeThatExpandingRestores) {
    shell.answers = {Answer::No};
    start();
    window.setGeometry({50, 50, 50 + 700, 50 + 680});  // about 1.8 units wide
    const int wide = window.paneWidth();
    log.calls.clear();
    app->command(app::command::kShrinkView);
    EXPECT_EQ(app->view(), app::kShrunkView);
    EXPECT_EQ(window.view, app::kShrunkView);
    EXPECT_EQ(window.paneHeight, 531);
    EXPECT_EQ(window.maxPane, 3 * 252);
    EXPECT_LT(window.paneWidth(), wide);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"view 0 11", "view 1 11", "view 2 11"}));
    window.resizePane(300);  // the user narrows the shrunk window
    app->command(app::command::kExpandView);
    EXPECT_EQ(app->view(), app::kExpandedView);
    EXPECT_EQ(window.paneWidth(), wide);
    EXPECT_EQ(window.paneHeight, 630);
    EXPECT_EQ(app->pane().width(), wide);
}

// ---- Device Setup ----

TEST_F(AppFixture, DeviceSetupOkStoresTheNewOrderAndRebuildsThePanels) {
    storeRoster({found(0), found(1)});
    toFind = {found(0), found(1)};
    start();
    toFind = {found(1), found(2)};  // what the dialog's scan finds
    window.deviceSetup = [](units::DeviceSetup& setup, const std::function<void()>&) {
        EXPECT_EQ(setup.entries().size(), 3u);  // unit 2 was added, unchecked
        setup.setChecked(2, true);
        setup.move(2, 0);
        setup.setChecked(2, false);  // unit 1, now last
        return true;
    };
    made.clear();
    app->command(app::command::kDeviceSetup);
    EXPECT_EQ(window.deviceSetupRuns, 1);
    ASSERT_EQ(app->activeUnits().count(), 2u);
    EXPECT_EQ(app->activeRecord(0).address, found(2).address);
    EXPECT_EQ(app->activeRecord(1).address, found(0).address);
    EXPECT_EQ(made.size(), 2u);  // panels built anew
    const auto value = programStore().read(persist::kRemoteDialogStateValue, persist::kRemoteDialogStateCapacity);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->size(), persist::kRemoteDialogStateCapacity);
}

TEST_F(AppFixture, DeviceSetupCancelChangesNothing) {
    storeRoster({found(0), found(1)});
    toFind = {found(0), found(1)};
    start();
    const auto before = programStore().read(persist::kRemoteDialogStateValue, persist::kRemoteDialogStateCapacity);
    window.deviceSetup = [](units::DeviceSetup& setup, const std::function<void()>&) {
        setup.move(0, 1);
        return false;
    };
    made.clear();
    app->command(app::command::kDeviceSetup);
    EXPECT_EQ(app->activeRecord(0).address, found(0).address);
    EXPECT_TRUE(made.empty());  // same units: nothing rebuilt
    EXPECT_EQ(programStore().read(persist::kRemoteDialogStateValue, persist::kRemoteDialogStateCapacity), before);
}

// ---- a unit that does not answer ----

TEST_F(AppFixture, AUnitThatNeverAnswersIsShownDisconnectedAndCanBeRemoved) {
    storeRoster({found(0), found(1)});
    toFind = {};
    start();
    // Neither answered when claimed: nothing connected, nothing to poll.
    ASSERT_EQ(app->unitStatus(1), units::UnitStatus::NoIdentify);
    EXPECT_FALSE(timers.running(units::kPollTimerId));
    app->paneResized(2 * 396);
    // Its Remove button: the unit is gone, and so it stays at the next start.
    app->pane().leftButtonDown(396 + 230, 272, 0, 0);
    ASSERT_EQ(app->activeUnits().count(), 1u);
    EXPECT_EQ(app->activeRecord(0).address, found(0).address);
    units::Roster reread;
    EXPECT_TRUE(persist::readRoster(programStore(), reread));
    EXPECT_EQ(reread.persistent().active.count, 1u);
}

// ---- automation (scripts drive the program through its own roads) ----

class AutomationFixture : public AppFixture {
protected:
    void SetUp() override {
        shellInUse = &answering;
        storeRoster({found(0), found(1)});
        start();
        automation.emplace(folder.path(), *app, answering);
        shell.shown.clear();
    }
    std::string file(const char* name) { return folder.path() + "/" + name; }

    app::AnsweringShell answering{shell};
    std::optional<app::Automation> automation;
};

TEST_F(AutomationFixture, RequestsTakeTheUsersRoadsWithTheDialogsAnswered) {
    // Channel 2 of unit 1 gets +48 V and a gain; saved, then undone, then
    // loaded back through the unit panel's road.
    units::UnitController& unit = *app->activeUnits().controller(1);
    (void)unit.edit([](units::ParameterImage& image) {
        image.channelWord(2) = 0x80000000u | 0x80500u | 33u;
        return true;
    });
    EXPECT_EQ(automation->perform("save-unit 1 " + file("one.vru")), "ok");
    EXPECT_EQ(std::filesystem::file_size(file("one.vru")), 768u);
    (void)unit.edit([](units::ParameterImage& image) {
        image.channelWord(2) = 0x80500u;
        return true;
    });
    EXPECT_EQ(automation->perform("load-unit 1 " + file("one.vru")), "ok; answered: Phantom Power");
    EXPECT_EQ(unit.current().channelWord(2), 0x80000000u | 0x80500u | 33u);
    // The channel words as the program holds them.
    std::string channels = "ok";
    for (int c = 0; c < 4; ++c) channels += " 0x" + hex(unit.current().channelWord(c));
    EXPECT_EQ(automation->perform("channels 1"), channels);
    EXPECT_NE(channels.find(" 0x80080521 "), std::string::npos);

    EXPECT_EQ(automation->perform("save-channel 1 2 " + file("two.vrc")), "ok");
    EXPECT_EQ(automation->perform("load-channel 0 3 " + file("two.vrc")), "ok; answered: Phantom Power");
    EXPECT_EQ(app->activeUnits().controller(0)->current().channelWord(3), 0x80000000u | 0x80500u | 33u);

    EXPECT_EQ(automation->perform("save-all " + file("all.vrp")), "ok");
    EXPECT_EQ(std::filesystem::file_size(file("all.vrp")), 256u * 4);
    EXPECT_EQ(automation->perform("load-all " + file("all.vrp")), "ok; answered: Phantom Power Phantom Power");

    // Nothing reached the person at the screen, and no dialog is left armed:
    // the program's own questions go to them again.
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_TRUE(shell.fileDialogs.empty());
    app->command(app::command::kSaveAll);
    EXPECT_EQ(shell.fileDialogs.size(), 1u);
}

TEST_F(AutomationFixture, StatusReconnectCloseAndRefusals) {
    // Neither unit answered when claimed.
    EXPECT_EQ(automation->perform("status"), "ok 10.77.0.11=97/0/0 10.77.0.12=97/0/0");
    struct Case {
        const char* request;
        const char* reply;
    };
    for (const Case& c : {Case{"", "error: empty request"},
                          Case{"load-unit 2 x.vru", "error: no unit 2"},
                          Case{"channels 2", "error: no unit 2"},
                          Case{"save-channel 0 4 x.vrc", "error: no channel 0 4"},
                          Case{"reconnect -1", "error: no unit -1"},
                          Case{"reconnect 0 later", "error: reconnect later: again or search"},
                          Case{"status now", "error: unknown request: status now"},
                          Case{"fly", "error: unknown request: fly"},
                          Case{"screenshots", "error: unknown request: screenshots"}})
        EXPECT_EQ(automation->perform(c.request), c.reply) << c.request;
    // The toolkit side's own requests come first; what it declines is ours.
    automation->setExtension([](const std::vector<std::string>& w) -> std::optional<std::string> {
        if (w.size() == 1 && w[0] == "screenshots") return "ok";
        return std::nullopt;
    });
    EXPECT_EQ(automation->perform("screenshots"), "ok");
    EXPECT_EQ(automation->perform("fly"), "error: unknown request: fly");
    EXPECT_EQ(automation->perform("status"), "ok 10.77.0.11=97/0/0 10.77.0.12=97/0/0");
    automation->setExtension(nullptr);
    // Reconnecting: Try Again keeps the unit's place; Continue searches the
    // network and the unit found goes to the end of the row.
    toFind = {found(0), found(1)};
    EXPECT_EQ(automation->perform("reconnect 0"), "ok; answered: Unit Disconnected");
    EXPECT_EQ(app->activeRecord(0).address, found(0).address);
    const int paintedWaits = shell.paintedWaits;
    EXPECT_EQ(automation->perform("reconnect 0 search"),
              "ok; answered: Unit Disconnected Unit Found at same address");
    // The units were released for the search with the window painted, as
    // without a driver (the answering shell waited on its own, the window
    // standing still).
    EXPECT_GT(shell.paintedWaits, paintedWaits);
    EXPECT_EQ(automation->perform("status"), "ok 10.77.0.12=97/0/0 10.77.0.11=97/0/0");
    // A load whose file is missing fails quietly, as it does for a user.
    EXPECT_EQ(automation->perform("load-unit 0 " + file("missing.vru")), "ok");

    // Close: the save question is answered No, and the window asked to close.
    made[0]->edited = true;
    EXPECT_EQ(automation->perform("close"), "ok");
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_TRUE(app->closeRequested());
    EXPECT_TRUE(shell.shown.empty());
}

TEST_F(AutomationFixture, PressAndTurnTakeThePanelsRoadAndWordsShowsTheWholeImage) {
    // A press or a turn reaches the panel as the window hands in a widget's
    // notification: the button's or knob's id, the channel's tag, the delta.
    const units::UnitController& one = *app->activeUnits().controller(1);
    const units::UnitController& zero = *app->activeUnits().controller(0);
    log.calls.clear();
    EXPECT_EQ(automation->perform("press 1 2 phantom"), "ok 0x" + hex(one.current().channelWord(2)));
    EXPECT_EQ(automation->perform("press 0 0 highpass"), "ok 0x" + hex(zero.current().channelWord(0)));
    EXPECT_EQ(automation->perform("turn 0 3 gain -5"), "ok 0x" + hex(zero.current().channelWord(3)));
    EXPECT_EQ(automation->perform("turn 1 1 harmonics 7"), "ok 0x" + hex(one.current().channelWord(1)));
    EXPECT_EQ(log.calls, (std::vector<std::string>{
                             "note 1 40000 id 7 tag 6 delta 0", "note 0 40000 id 4 tag 0 delta 0",
                             "note 0 40001 id 30 tag 3 delta -5", "note 0 40002 id 30 tag 3 delta 0",
                             "note 1 40001 id 31 tag 5 delta 7", "note 1 40002 id 31 tag 5 delta 0"}));
    struct Case {
        const char* request;
        const char* reply;
    };
    for (const Case& c : {Case{"press 2 0 phase", "error: no channel 2 0"},
                          Case{"press 0 4 phase", "error: no channel 0 4"},
                          Case{"press 0 0 volume", "error: press volume: hiz, phase, highpass, saver or phantom"},
                          Case{"turn 0 0 phase 1", "error: turn phase: gain or harmonics"},
                          Case{"turn 0 0 gain 128", "error: turn by -127 to 127 steps"},
                          Case{"turn 0 0 gain 3x", "error: turn by -127 to 127 steps"},
                          Case{"press 0 0", "error: unknown request: press 0 0"},
                          Case{"words 2", "error: no unit 2"}})
        EXPECT_EQ(automation->perform(c.request), c.reply) << c.request;
    EXPECT_EQ(log.calls.size(), 6u);  // a refused request reaches no panel

    std::string image = "ok";
    for (const std::uint32_t w : one.current().words) image += w == 0 ? " 0" : " 0x" + hex(w);
    EXPECT_EQ(automation->perform("words 1"), image);
}

TEST(BeatLatenessTest, EachBeatIsLateByWhatItCameAfterAPeriodAndTheHistogramKeepsWholeMilliseconds) {
    app::BeatLateness l;
    std::uint64_t t = 1'000'000;
    l.beat(t);  // the first beat only sets the time
    EXPECT_EQ(l.describe(), "beats=0 p50-us=0 p99-us=0 max-us=0 worst= hist=");
    for (int i = 0; i < 97; ++i) l.beat(t += 5000);
    l.beat(t += 4000);             // early counts as on time
    l.beat(t += 5000 + 120'400);   // held up 120.4 ms
    l.beat(t -= 1);                // a clock that went back: not a beat, the time taken anew
    l.beat(t += 5000 + 2'500'000); // past the last bucket
    EXPECT_EQ(l.beats(), 100u);
    EXPECT_EQ(l.maxMicros(), 2'500'000u);
    EXPECT_EQ(l.percentileMicros(0.5), 1000u);
    EXPECT_EQ(l.percentileMicros(0.99), 121'000u);
    EXPECT_EQ(l.percentileMicros(1.0), 2'500'000u);
    EXPECT_EQ(l.describe(), "beats=100 p50-us=1000 p99-us=121000 max-us=2500000 worst=4119399:2500000,"
                            "1614400:120400 hist=0:98,120:1,1999:1");
    // Only the beats held up longest are kept with their times, longest
    // first: of 2 + 25 late beats (1 to 25 ms, in a scrambled order), the
    // two above and the 18 latest.
    std::map<std::uint64_t, std::uint64_t> timeOf;  // late -> when it came
    for (std::uint64_t i = 0; i < 25; ++i) {
        const std::uint64_t late = 1000 * (1 + (i * 7) % 25);
        l.beat(t += 5000 + late);
        timeOf[late] = t;
    }
    EXPECT_EQ(l.beats(), 125u);
    std::string worst = " worst=4119399:2500000,1614400:120400";
    for (std::uint64_t late = 25000; late > 7000; late -= 1000)
        worst += "," + std::to_string(timeOf[late]) + ":" + std::to_string(late);
    EXPECT_NE(l.describe().find(worst + " "), std::string::npos) << l.describe();
    l.reset();
    l.beat(t += 50'000);
    EXPECT_EQ(l.beats(), 0u);
}

TEST_F(AutomationFixture, LatenessIsReadAndResetThroughTheFolder) {
    automation->beat(10'000);
    automation->beat(15'000);
    automation->beat(27'000);
    EXPECT_EQ(automation->perform("lateness"),
              "ok beats=2 p50-us=1000 p99-us=7000 max-us=7000 worst=27000:7000 hist=0:1,7:1");
    EXPECT_EQ(automation->perform("lateness reset"), "ok beats=0 p50-us=0 p99-us=0 max-us=0 worst= hist=");
    automation->beat(40'000);
    EXPECT_EQ(automation->perform("lateness"), "ok beats=0 p50-us=0 p99-us=0 max-us=0 worst= hist=");
    EXPECT_EQ(automation->perform("lateness now"), "error: unknown request: lateness now");
}

TEST_F(AutomationFixture, ARequestFileIsTakenAndAnsweredInTheReplyFile) {
    automation->poll();  // nothing waiting: nothing written
    EXPECT_FALSE(std::filesystem::exists(file("reply")));
    {
        std::ofstream(file("request")) << "status\n";
    }
    automation->poll();
    EXPECT_FALSE(std::filesystem::exists(file("request")));
    std::ifstream reply(file("reply"));
    std::string line;
    std::getline(reply, line);
    EXPECT_EQ(line, "ok 10.77.0.11=97/0/0 10.77.0.12=97/0/0");
}

}  // namespace
}  // namespace quadrel::test
