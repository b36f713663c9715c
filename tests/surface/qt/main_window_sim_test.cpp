// The whole program — main window, timers, message pump, the application's
// logic, the real unit panels — on the offscreen platform against simulated
// units in the private network, with a scripted user. Start-up with and
// without a stored roster, the close question, the scroll bar, the two
// views, Device Setup, and a unit that stops answering.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <filesystem>
#include <sys/stat.h>

#include "bridge/pipe_protocol.h"
#include "persist/store/store_values.h"
#include "platform/pipe_socket.h"
#include "sim/sim_server.h"
#include "surface/app/main_menu.h"
#include "surface/panel/channel_strip.h"
#include "surface/qt/device_setup_dialog.h"
#include "surface/qt/program.h"
#include "surface/qt/units_pane_widget.h"
#include "surface/skin/image_ids.h"
#include "surface/widgets/control_ids.h"
#include "tests/support/private_network.h"
#include "tests/support/scripted_shell.h"
#include "tests/surface/app/app_fakes.h"
#include "tests/surface/qt/window_sim_fixture.h"
#include "units/messages.h"
#include "units/parameter_image.h"

namespace quadrel::test {
namespace {

using units::Answer;
using status = units::UnitStatus;

TEST_F(WindowSim, FirstRunAsksAndYesAddsEveryUnitFoundWhileNoShowsDemoUnits) {
    ASSERT_NO_FATAL_FAILURE(startUnits(2));
    for (Answer answer : {Answer::No, Answer::Yes}) {
        relaunchFresh();
        shell.shown.clear();
        shell.answers = {answer};
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_EQ(shell.captions(), std::vector<std::string>{"Startup"});
        EXPECT_TRUE(window().isVisible());
        if (answer == Answer::No) {
            ASSERT_EQ(app().unitCount(), 3u);
            EXPECT_EQ(app().activeRecord(2).nameText(), "DEMO UNIT");
            EXPECT_FALSE(value(persist::kRemoteDialogStateValue).has_value());
            continue;
        }
        ASSERT_EQ(app().unitCount(), 2u);
        EXPECT_EQ(app().activeRecord(0).address, simUnit(0));
        EXPECT_EQ(app().activeRecord(1).nameText(), "QUADREL 2   ");
        EXPECT_EQ(app().panelCount(), 2u);
        ASSERT_TRUE(value(persist::kRemoteDialogStateValue).has_value());
        EXPECT_EQ(value(persist::kRemoteDialogStateValue)->size(), units::kRosterBlockSize);
        // The window opened as wide as both units, and the poll runs.
        EXPECT_TRUE(waitForPaneWidth(2 * 396));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return app().activeUnits().controller(0)->indicators(0).meter > 0.0; }, 5000));
    }
}

TEST_F(WindowSim, AStoredRosterIsFoundExceptTheUnitThatIsNotThere) {
    ASSERT_NO_FATAL_FAILURE(startUnits(2));
    storeRoster({known(0), known(1), known(2)});  // nothing answers on the third address
    ASSERT_NO_FATAL_FAILURE(launch());
    // The window does not wait for the units: what each set-up found shows
    // as it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().everyUnitSetUp(); }, 15000));
    EXPECT_TRUE(shell.shown.empty());
    const units::RosterBlock& block = app().roster().persistent();
    EXPECT_EQ(block.available.records[0].addressUnknown, 0u);
    EXPECT_EQ(block.available.records[1].addressUnknown, 0u);
    EXPECT_EQ(block.available.records[2].addressUnknown, 1u);
    EXPECT_EQ(block.active.records[2].addressUnknown, 1u);
    EXPECT_EQ(app().unitStatus(0), status::Available);
    EXPECT_EQ(app().unitStatus(1), status::Available);
    EXPECT_EQ(app().unitStatus(2), status::NoIdentify);
    app().pane().setWidth(3 * 396);
    EXPECT_EQ(pictureOf(2), app().skin().image(surface::image::kBgDisconnected));
    EXPECT_EQ(pictureOf(0), &app().panel(0)->backBuffer());
}

TEST_F(WindowSim, TheCloseQuestionsThreeAnswers) {
    ASSERT_NO_FATAL_FAILURE(startUnits(1));
    struct Case {
        Answer answer;
        bool closes;
    };
    for (const Case& c : {Case{Answer::Cancel, false}, Case{Answer::No, true}, Case{Answer::Yes, true}}) {
        relaunchFresh();
        storeRoster({known(0)});
        ASSERT_NO_FATAL_FAILURE(launch());
        // An edit on the panel: +48 V of channel 1.
        app().queue().post(units::msg::kButtonPressed, surface::control::kPhantom, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app().panel(0)->editedShown(); }, 15000));
        shell.shown.clear();
        shell.answers = {c.answer};
        const std::string project = folder.path() + "/run" + std::to_string(run) + ".vrp";
        shell.fileChoices = {units::FileChoice{true, project, false}};
        window().close();
        ASSERT_EQ(shell.captions(), std::vector<std::string>{"Quadrel Control"});
        EXPECT_EQ(shell.shown[0].text, "Do you want to save your settings before quiting ?");
        EXPECT_EQ(window().isVisible(), !c.closes);
        EXPECT_EQ(app().running(), !c.closes);
        EXPECT_EQ(std::filesystem::exists(project), c.answer == Answer::Yes);
        // Closed: the window's rectangle and the linkage were stored.
        EXPECT_EQ(value(persist::kAppPositioningValue).has_value(), c.closes);
        EXPECT_EQ(value(persist::kLinkInfoValue).has_value(), c.closes);
    }
}

TEST_F(WindowSim, TheScrollBarMovesThePaneWithinItsLimits) {
    ASSERT_NO_FATAL_FAILURE(startUnits(3));
    storeRoster({known(0), known(1), known(2)});
    ASSERT_NO_FATAL_FAILURE(launch());
    window().resizePane(500);
    ASSERT_TRUE(waitForPaneWidth(500));
    QScrollBar& bar = window().scrollBar();
    EXPECT_EQ(bar.maximum(), 3 * 396 - 500);
    EXPECT_TRUE(bar.isEnabled());
    struct Step {
        QAbstractSlider::SliderAction action;
        int expected;
    };
    const Step steps[] = {
        {QAbstractSlider::SliderSingleStepSub, 0},  {QAbstractSlider::SliderPageStepAdd, 50},
        {QAbstractSlider::SliderSingleStepAdd, 51}, {QAbstractSlider::SliderToMaximum, 688},
        {QAbstractSlider::SliderPageStepAdd, 688},  {QAbstractSlider::SliderPageStepSub, 638},
        {QAbstractSlider::SliderToMinimum, 0},
    };
    for (const Step& s : steps) {
        bar.triggerAction(s.action);
        EXPECT_EQ(app().pane().scrollPosition(), s.expected) << s.action;
        EXPECT_EQ(bar.value(), s.expected);
    }
    // Wide enough for every unit: nothing to scroll.
    window().resizePane(3 * 396);
    if (waitForPaneWidth(3 * 396)) {
        EXPECT_FALSE(bar.isEnabled());
    }
}

TEST_F(WindowSim, ShrinkingAndExpandingSwitchTheViewAndRestoreTheSize) {
    ASSERT_NO_FATAL_FAILURE(startUnits(2));
    storeRoster({known(0), known(1)});
    ASSERT_NO_FATAL_FAILURE(launch());
    window().resizePane(600);
    ASSERT_TRUE(waitForPaneWidth(600));
    const int chrome = window().chromeHeight();
    EXPECT_EQ(window().height(), chrome + 630);

    window().action(app::command::kShrinkView)->trigger();
    EXPECT_EQ(app().view(), app::kShrunkView);
    EXPECT_TRUE(window().action(app::command::kShrinkView)->isChecked());
    EXPECT_FALSE(window().action(app::command::kExpandView)->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().height() == chrome + 531; }, 15000));
    EXPECT_EQ(window().paneWidget().height(), 531);
    EXPECT_EQ(window().maximumWidth(), 2 * 252);
    EXPECT_EQ(app().panel(1)->backBuffer().width(), 252);

    window().resizePane(300);
    ASSERT_TRUE(waitForPaneWidth(300));
    window().action(app::command::kExpandView)->trigger();
    EXPECT_EQ(app().view(), app::kExpandedView);
    EXPECT_TRUE(window().action(app::command::kExpandView)->isChecked());
    EXPECT_TRUE(waitForPaneWidth(600));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().height() == chrome + 630; }, 15000));
    EXPECT_EQ(app().panel(0)->backBuffer().width(), 396);
}

TEST_F(WindowSim, DeviceSetupReordersOnOkAndLeavesEverythingOnCancel) {
    ASSERT_NO_FATAL_FAILURE(startUnits(3));
    storeRoster({known(0), known(1)});
    ASSERT_NO_FATAL_FAILURE(launch());

    // OK: the third unit (found by the dialog's scan) goes first, the second
    // is left out.
    window().onDeviceSetupOpen = [](QDialog& d) {
        auto& dialog = static_cast<qt::DeviceSetupDialog&>(d);
        QTreeWidget& list = dialog.list();
        ASSERT_EQ(list.topLevelItemCount(), 3);
        EXPECT_EQ(list.topLevelItem(2)->text(1), QStringLiteral("10.77.0.13"));
        EXPECT_EQ(list.topLevelItem(2)->checkState(0), Qt::Unchecked);
        list.topLevelItem(2)->setCheckState(0, Qt::Checked);
        dialog.dropRow(2, 0, false);
        list.topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(&dialog.okButton(), Qt::LeftButton);
    };
    window().action(app::command::kDeviceSetup)->trigger();
    ASSERT_EQ(app().unitCount(), 2u);
    EXPECT_EQ(app().activeRecord(0).address, simUnit(2));
    EXPECT_EQ(app().activeRecord(1).address, simUnit(0));
    EXPECT_EQ(app().panelCount(), 2u);
    ASSERT_TRUE(value(persist::kRemoteDialogStateValue).has_value());
    EXPECT_EQ(value(persist::kRemoteDialogStateValue)->size(), persist::kRemoteDialogStateCapacity);
    EXPECT_TRUE(waitForStatus(0, status::Available));
    EXPECT_TRUE(program->app().activeUnits().controller(0) != nullptr);

    // Cancel: whatever was done in the dialog is forgotten; polling goes on.
    const auto before = value(persist::kRemoteDialogStateValue);
    window().onDeviceSetupOpen = [](QDialog& d) {
        auto& dialog = static_cast<qt::DeviceSetupDialog&>(d);
        dialog.dropRow(0, 1, true);
        QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton);
    };
    window().action(app::command::kDeviceSetup)->trigger();
    EXPECT_EQ(app().activeRecord(0).address, simUnit(2));
    EXPECT_EQ(value(persist::kRemoteDialogStateValue), before);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return app().activeUnits().controller(1)->indicators(0).meter > 0.0;
    }, 5000));
}

TEST_F(WindowSim, AUnitThatStopsAnsweringCanBeReconnectedOrRemoved) {
    ASSERT_NO_FATAL_FAILURE(startUnits(2));
    storeRoster({known(0), known(1)});
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitForPaneWidth(2 * 396));
    qt::UnitsPaneWidget& pane = window().paneWidget();

    // Polls refused, over and over: not responding, drawn disconnected.
    control("fault 2 status statuspoll 5");
    ASSERT_TRUE(waitForStatus(1, status::NotResponding));
    EXPECT_EQ(pictureOf(1), app().skin().image(surface::image::kBgDisconnected));

    // Reconnect, Try Again: connected again once the unit answers.
    control("fault 2 clear");
    shell.shown.clear();
    shell.answers = {Answer::TryAgain};
    QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(396 + 130, 275));
    ASSERT_EQ(shell.captions(), std::vector<std::string>{"Unit Disconnected"});
    EXPECT_EQ(shell.shown[0].buttons, units::Buttons::CancelTryContinue);
    EXPECT_EQ(app().unitStatus(1), status::Available);
    QTest::qWait(400);
    EXPECT_EQ(app().unitStatus(1), status::Available);
    EXPECT_EQ(pictureOf(1), &app().panel(1)->backBuffer());

    // Again, and this time Remove: the unit is gone, also from the store.
    control("fault 2 status statuspoll 5");
    ASSERT_TRUE(waitForStatus(1, status::NotResponding));
    QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(396 + 250, 274));
    ASSERT_EQ(app().unitCount(), 1u);
    EXPECT_EQ(app().activeRecord(0).address, simUnit(0));
    EXPECT_EQ(window().maximumWidth(), 396);
    units::Roster reread;
    ASSERT_TRUE(persist::readRoster(store(), reread));
    EXPECT_EQ(reread.persistent().active.count, 1u);
}

// Every paint of a widget, by the region it was asked to paint.
struct PaintRecorder final : QObject {
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// Idle, the window repaints nothing; a poll that moves one meter repaints
// that meter and nothing else of the window.
TEST_F(WindowSim, APollThatMovesOneMeterRepaintsThatMeterOnly) {
    ASSERT_NO_FATAL_FAILURE(startUnits(2));
    storeRoster({known(0), known(1)});
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitForPaneWidth(2 * 396));
    ASSERT_TRUE(waitForStatus(0, status::Available));
    ASSERT_TRUE(waitForStatus(1, status::Available));
    for (int unit = 1; unit <= 2; ++unit)
        for (int channel = 1; channel <= 4; ++channel)
            control("signal " + std::to_string(unit) + " " + std::to_string(channel) + " 0");
    // The meters start dark: polls must have shown the units' signal first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app().activeUnits().entry(0).polls > 2 && app().activeUnits().entry(1).polls > 2; },
        15000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (std::size_t unit = 0; unit < 2; ++unit)
                for (int c = 0; c < 4; ++c)
                    if (app().activeUnits().controller(unit)->indicators(c).meter != 0.0) return false;
            return true;
        },
        15000));
    QTest::qWait(300);  // the last steps of the fall reach the screen

    PaintRecorder paints;
    window().paneWidget().installEventFilter(&paints);
    QTest::qWait(400);
    EXPECT_TRUE(paints.regions.empty()) << "idle: nothing repainted";

    control("signal 2 3 60");  // unit 2, channel 3
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }, 15000));
    QTest::qWait(400);  // more polls at the same level
    const surface::Surface* meter = app().skin().image(surface::image::kMeterSmall);
    ASSERT_NE(meter, nullptr);
    const QRect meterOnScreen(396 + 2 * 99 + 20, 87 + 108, meter->width() / surface::kMeterFrames,
                              meter->height());
    for (const QRegion& r : paints.regions)
        EXPECT_TRUE((r - QRegion(meterOnScreen)).isEmpty()) << "painted beyond the meter: " << r.boundingRect().x()
                                                            << "," << r.boundingRect().y() << " "
                                                            << r.boundingRect().width() << "x"
                                                            << r.boundingRect().height();
    window().paneWidget().removeEventFilter(&paints);
}

// A gain from the client reaches the unit; a change on the unit's front panel
// reaches the client, once.
TEST_F(PipeSim, APluginDrivesTheUnitAndHearsItsFrontPanelOnce) {
    ASSERT_NO_FATAL_FAILURE(startWithTwoUnits());
    auto client = connectClient();
    ASSERT_TRUE(client);
    send(*client, 0, 0, bridge::param::kPresence, bridge::presence::kHello);
    const auto hello = collect(*client, 1000);
    EXPECT_EQ(count(hello, {0, 0, bridge::param::kPresence, 2}), 1u);
    EXPECT_EQ(count(hello, {0, 0, bridge::param::kPresence, 64 + 2}), 1u);

    // Mic gain code 22 (+36 dB) on unit 2, channel 3.
    send(*client, 1, 2, bridge::param::kGain, 60);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return units::channel_word::micCode(unitWord(1, units::word::channel(2))) == 22u; }, 5000));
    const auto afterGain = collect(*client, 500);
    EXPECT_EQ(count(afterGain, {1, 2, bridge::param::kGain, 60}), 0u) << "not echoed";

    // Harmonics 7 on unit 1, channel 1, set on the unit itself.
    const std::uint32_t w = unitWord(0, units::word::channel(0));
    control("set 1 " + std::to_string(units::word::channel(0)) + " " +
            std::to_string(units::channel_word::withField(w, 20, 4, 7)));
    const auto fromUnit = collect(*client, 2500);
    EXPECT_EQ(count(fromUnit, {0, 0, bridge::param::kHarmonics, 7}), 1u);

    // Meters flow on every poll while the plug-in is present.
    const auto meters = collect(*client, 600, true);
    const auto meterMessages = std::count_if(meters.begin(), meters.end(), [](const auto& m) {
        return m.parameter == bridge::param::kMeter;
    });
    EXPECT_GE(meterMessages, 8) << "two units, four channels, every 100 ms";
}

// One client at a time; a message too long for the server ends that
// connection; the socket is the user's alone.
TEST_F(PipeSim, OneClientAtATimeAndAnOversizeMessageEndsTheConnection) {
    ASSERT_NO_FATAL_FAILURE(startWithTwoUnits());
    struct stat st {};
    ASSERT_EQ(::stat(pipePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto first = connectClient();
    ASSERT_TRUE(first);
    (void)collect(*first, 300);  // the pipe thread takes the client
    std::string error;
    EXPECT_FALSE(platform::PipeClient::connect(pipePath(), error)) << "a second client while one is served";
    first.reset();

    std::unique_ptr<platform::PipeClient> second;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        second = platform::PipeClient::connect(pipePath(), error);
        return second != nullptr;
    }, 5000)) << error;
    ASSERT_TRUE(second);
    const std::array<std::uint8_t, 5> tooLong = {0xB0, 0x09, 0x02, 0x00, 0x00};
    ASSERT_TRUE(second->send(tooLong));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        std::array<std::uint8_t, 16> buffer{};
        std::size_t length = 0;
        return second->receive(buffer, length, 0) == platform::PipeClient::ReadStatus::Closed;
    }, 5000));

    // The next client is served: its hello is answered.
    std::unique_ptr<platform::PipeClient> third;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        third = platform::PipeClient::connect(pipePath(), error);
        return third != nullptr;
    }, 5000)) << error;
    send(*third, 0, 0, bridge::param::kPresence, bridge::presence::kHello);
    EXPECT_EQ(count(collect(*third, 1000), {0, 0, bridge::param::kPresence, 66}), 1u);
}

// Demo units only (no unit is looked for): the menus and accelerators, and
// typing into the panels.
class WindowDemo : public WindowSim {
protected:
    void SetUp() override {
        QUADREL_REQUIRE_PRIVATE_NETWORK();
        shell.answers = {Answer::No};
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_EQ(app().unitCount(), 3u);
        shell.shown.clear();
    }
};

TEST_F(WindowDemo, EveryMenuCommandIsThereAndTheAcceleratorsOpenAbout) {
    std::vector<std::string> pages;
    window().onOpenWebPage = [&](const std::string& url) { pages.push_back(url); };
    const QList<QAction*> menus = window().menuBar()->actions();
    const std::vector<units::MenuItem> model = app::mainMenu(app::kExpandedView);
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(model.size()));
    for (std::size_t m = 0; m < model.size(); ++m) {
        EXPECT_EQ(menus[static_cast<qsizetype>(m)]->text().toStdString(), model[m].text);
        for (const units::MenuItem& item : model[m].submenu) {
            if (item.separator) continue;
            QAction* action = window().action(item.command);
            ASSERT_NE(action, nullptr) << item.text;
            EXPECT_EQ(action->text().toStdString(), item.text);
        }
    }
    QTest::keyClick(&window(), Qt::Key_Slash, Qt::AltModifier);
    QTest::keyClick(&window(), Qt::Key_Question, Qt::AltModifier);
    window().action(app::command::kShowHardwareVersions)->trigger();
    window().action(app::command::kMakerHomePage)->trigger();
    window().action(app::command::kProductHomePage)->trigger();
    EXPECT_EQ(shell.captions(), (std::vector<std::string>{"About Orvalink", "About Orvalink", "Firmware Version"}));
    EXPECT_EQ(shell.shown[2].text,
              "Quadrel Firmware Versions:\nUnit 1: Demo Unit\nUnit 2: Demo Unit\nUnit 3: Demo Unit\n");
    EXPECT_EQ(pages.size(), 2u);
    // Exit goes the way of the close box.
    window().action(app::command::kExit)->trigger();
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(app().running());
}

TEST_F(WindowDemo, TypingGoesToTheSelectedBoxAndClickingElsewhereCommitsIt) {
    qt::UnitsPaneWidget& pane = window().paneWidget();
    ASSERT_TRUE(waitForPaneWidth(3 * 396) || app().pane().width() >= 2 * 396);
    // Channel 1's name box of the first unit: select it, type, Enter.
    QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(40, 125));
    QTest::keyClicks(&pane, "VOX");
    QTest::keyClick(&pane, Qt::Key_Return);
    EXPECT_EQ(app().activeUnits().controller(0)->current().channelName(0).substr(0, 3), "VOX");
    // The same box again; typing, then a click on the second unit commits it.
    QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(40, 125));
    QTest::keyClicks(&pane, "KICK");
    EXPECT_TRUE(app().panel(0)->hasSelectedBox());
    QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(396 + 200, 620));
    EXPECT_FALSE(app().panel(0)->hasSelectedBox());
    EXPECT_EQ(app().activeUnits().controller(0)->current().channelName(0).substr(0, 4), "KICK");
    // Nothing selected: keys go nowhere.
    QTest::keyClicks(&pane, "ZZ");
    EXPECT_EQ(app().activeUnits().controller(0)->current().channelName(0).substr(0, 4), "KICK");
}

}  // namespace
}  // namespace quadrel::test
