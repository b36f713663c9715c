// The Update Emulations and Update Firmware dialogs on the offscreen
// platform: their texts, bars and buttons from the job's progress, "Cancel"
// relabelled "Close" when the job has ended, and Cancel in the middle of a
// firmware update against simulated units (scripted network, no sockets):
// the job's "Are you sure you want stop?" box comes up over the dialog while
// it waits, a Yes ends the job, and the dialog closes.
// First: it names a parameter "slots", which Qt's headers make a macro.
#include "tests/maintenance/flash_world.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "maintenance/firmware_image.h"
#include "maintenance/job_texts.h"
#include "surface/qt/flash_job_dialog.h"
#include "surface/qt/qt_shell.h"

namespace quadrel::test {
namespace {

namespace texts = maintenance::texts;

// A job whose progress the test sets.
class ScriptedJob final : public app::FlashDialog {
public:
    explicit ScriptedJob(Kind k) : kind_(k) {}
    Kind kind() const override { return kind_; }
    maintenance::ProgressView view() const override { return shown; }
    void selectFile() override { ++selects; }
    void start() override { ++starts; }
    bool poll() override { return false; }
    bool running() const override { return false; }

    maintenance::ProgressView shown;
    int selects = 0;
    int starts = 0;

protected:
    void requestCancel() override {}
    void waitUntilEnded(const std::function<void()>&) override {}
    void answerEveryQuestionYes() override {}

private:
    Kind kind_;
};

QString text(const char* s) { return QString::fromLatin1(s); }

TEST(FlashJobDialog, EachDialogShowsItsProgressAndButtonsAndReadsCloseWhenTheJobHasEnded) {
    struct Case {
        app::FlashDialog::Kind kind;
        const char* title;
        const char* startLabel;
        const char* firstText;
        bool selects;
    };
    const Case cases[] = {
        {app::FlashDialog::Kind::UpdateEmulations, "Update Emulations", texts::kUpdateAllUnits,
         texts::kChooseFile, true},
        {app::FlashDialog::Kind::UpdateFirmware, "Update Firmware", texts::kUpdateUnits,
         texts::kPressUpdate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedJob job(c.kind);
        job.shown = {c.firstText, "Overall Progress, doing unit 1 of 1... (0% done)", 0, 0, true,
                     c.startLabel, texts::kCancel};
        qt::FlashJobDialog dialog(job, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), text(c.title));
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.unitBox().title(), text("Progress for this unit..."));
        EXPECT_EQ(dialog.overallBox().title(), text("Overall Progress"));
        EXPECT_EQ(dialog.unitText().text(), text(c.firstText));
        EXPECT_EQ(dialog.startButton().text(), text(c.startLabel));
        EXPECT_TRUE(dialog.startButton().isEnabled());
        EXPECT_EQ(dialog.cancelButton().text(), text("Cancel"));
        ASSERT_EQ(dialog.selectButton() != nullptr, c.selects);
        if (c.selects) {
            EXPECT_EQ(dialog.selectButton()->text(), text("Select Emulations"));
            QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
            EXPECT_EQ(job.selects, 1);
        }
        QTest::mouseClick(&dialog.startButton(), Qt::LeftButton);
        EXPECT_EQ(job.starts, 1);

        // Running, then finished: the timer redraws.
        job.shown = {"Updating unit 1... (42% done)", "Overall Progress, doing unit 1 of 1... (42% done)", 42, 42,
                     false, c.startLabel, texts::kCancel};
        QTest::qWait(3 * qt::FlashJobDialog::kRefreshMs);
        EXPECT_EQ(dialog.unitText().text(), text("Updating unit 1... (42% done)"));
        EXPECT_EQ(dialog.unitBar().value(), 42);
        EXPECT_EQ(dialog.overallBar().value(), 42);
        EXPECT_FALSE(dialog.startButton().isEnabled());
        job.shown = {"Programmed 1 units OK", "Overall Progress, done 1 units of 1... (100% done)", 0, 100, false,
                     c.startLabel, texts::kClose};
        QTest::qWait(3 * qt::FlashJobDialog::kRefreshMs);
        EXPECT_EQ(dialog.cancelButton().text(), text("Close"));
        EXPECT_EQ(dialog.overallText().text(), text("Overall Progress, done 1 units of 1... (100% done)"));
        if (c.selects) {
            EXPECT_FALSE(dialog.selectButton()->isEnabled());
        }
        QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// The Update Firmware dialog shown over a firmware update of two simulated
// units on the scripted network.
class FlashJobDialogTwoUnits : public ::testing::Test {
protected:
    FlashJobDialogTwoUnits() {
        world.addUnit(0);
        world.addUnit(1);
        shell.setJobDialog(&dialog);
    }
    void SetUp() override {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    FlashWorld world;
    qt::QtShell shell;
    RecordingHost host;
    const maintenance::FirmwareSetup setup{world.transport, world.clock, shell, host};
    std::unique_ptr<app::FlashDialog> model = app::firmwareDialog(std::make_unique<maintenance::FirmwareUpdate>(
        setup, std::vector<link::Ipv4Address>{flashUnit(0), flashUnit(1)}, maintenance::firmwareImage(), false));
    qt::FlashJobDialog dialog{*model, nullptr};
};

TEST_F(FlashJobDialogTwoUnits, CancelDuringAFirmwareUpdateAsksOverTheDialogAndClosesItWhenTheJobHasEnded) {
    EXPECT_EQ(dialog.unitText().text(), text(texts::kPressUpdate));

    // The boxes that come up are answered: Yes to the stop question, OK to
    // the closing message.
    std::vector<std::pair<QString, QString>> boxes;  // caption, text
    std::vector<bool> overDialog;
    std::vector<bool> buttonsDisabled;
    // Cancel is pressed once the job is in its first unit, which it then
    // holds at every request until the dialog has said that it stops after
    // that unit: so it cannot end both units before Cancel is pressed.
    std::atomic<bool> inUnit{false}, saidStopping{false};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);  // a fault: no hang
    world.observe = [&](const FlashRequest&) {
        inUnit.store(true);
        while (!saidStopping.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<QString> waitingTexts;  // the unit text while no box is up
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            waitingTexts.push_back(dialog.unitText().text());
            if (waitingTexts.back().startsWith(text("Stopping after this unit... ("))) saidStopping.store(true);
            return;
        }
        boxes.emplace_back(box->windowTitle(), box->text());
        overDialog.push_back(box->parentWidget() == &dialog);
        buttonsDisabled.push_back(!dialog.cancelButton().isEnabled() && !dialog.startButton().isEnabled());
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (!button) button = box->button(QMessageBox::Ok);
        ASSERT_NE(button, nullptr);
        button->click();
    });
    answer.start(20);

    QTest::mouseClick(&dialog.startButton(), Qt::LeftButton);
    EXPECT_TRUE(model->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return inUnit.load(); }, 10000));
    QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton);  // returns when the job has ended
    answer.stop();

    EXPECT_FALSE(model->running());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::make_pair(text("Update Firmware"), text("Are you sure you want stop?")));
    for (bool b : overDialog) EXPECT_TRUE(b);
    for (bool b : buttonsDisabled) EXPECT_TRUE(b);
    // The second unit was not started: the job stopped before it.
    EXPECT_EQ(world.count(link::Opcode::EraseSector, 1), 0);
    // Until then the first unit was finished, and the dialog said so.
    EXPECT_TRUE(std::any_of(waitingTexts.begin(), waitingTexts.end(), [](const QString& t) {
        return t.startsWith(text("Stopping after this unit... ("));
    })) << (waitingTexts.empty() ? std::string("(none)") : waitingTexts.back().toStdString());
    model.reset();
    EXPECT_TRUE(host.paired());
}

// The close box stops the job where Cancel would (before the next unit),
// without the question, and how it ended is shown: the closing message used
// to be thrown away with the job. While the unit in hand is finished, the
// dialog stays up and says so (it used to vanish at once, the job going on
// unseen).
TEST_F(FlashJobDialogTwoUnits, TheCloseBoxMidUpdateStopsTheJobWithoutAQuestionAndShowsHowItEnded) {
    int boxes = 0;
    // The job holds at its requests in the first unit until the close waits
    // for it and the dialog has said that it stops after that unit.
    std::atomic<bool> inUnit{false}, saidStopping{false};
    bool closeCalled = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);  // a fault: no hang
    world.observe = [&](const FlashRequest&) {
        inUnit.store(true);
        while (!saidStopping.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<std::pair<bool, QString>> waiting;  // shown, unit text
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->done(0);
        } else if (closeCalled && model->running()) {
            waiting.emplace_back(dialog.isVisible() && !dialog.cancelButton().isEnabled(),
                                 dialog.unitText().text());
            if (waiting.back().second.startsWith(text("Stopping after this unit... ("))) saidStopping.store(true);
        }
    });
    watch.start(10);
    QTest::mouseClick(&dialog.startButton(), Qt::LeftButton);
    ASSERT_TRUE(model->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return inUnit.load(); }, 10000));
    closeCalled = true;
    dialog.close();  // returns when the job has stopped
    QTest::qWait(3 * qt::FlashJobDialog::kRefreshMs);
    watch.stop();
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(world.count(link::Opcode::EraseSector, 1), 0);
    EXPECT_GT(world.count(link::Opcode::EraseSector, 0), 0);
    ASSERT_FALSE(waiting.empty());
    EXPECT_TRUE(std::all_of(waiting.begin(), waiting.end(), [](const auto& w) { return w.first; }))
        << "the dialog went (or took clicks) while the job ran on";
    EXPECT_TRUE(std::any_of(waiting.begin(), waiting.end(), [](const auto& w) {
        return w.second.startsWith(text("Stopping after this unit... ("));
    })) << waiting.back().second.toStdString();
    model.reset();
    EXPECT_TRUE(host.paired());
}

}  // namespace
}  // namespace quadrel::test
