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
    // The job holds at its first request until the dialog waits for it after
    // Cancel (the timer below only runs inside that wait), so it cannot end
    // both units before Cancel is pressed.
    std::atomic<bool> cancelPressed{false};
    world.observe = [&](const FlashRequest&) {
        for (int i = 0; i < 10000 && !cancelPressed.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        cancelPressed.store(true);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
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
    model.reset();
    EXPECT_TRUE(host.paired());
}

// The close box stops the job where Cancel would (before the next unit),
// without the question, and how it ended is shown: the closing message used
// to be thrown away with the job.
TEST_F(FlashJobDialogTwoUnits, TheCloseBoxMidUpdateStopsTheJobWithoutAQuestionAndShowsHowItEnded) {
    int boxes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->done(0);
        }
    });
    watch.start(10);
    QTest::mouseClick(&dialog.startButton(), Qt::LeftButton);
    ASSERT_TRUE(model->running());
    dialog.close();  // returns when the job has stopped
    QTest::qWait(3 * qt::FlashJobDialog::kRefreshMs);
    watch.stop();
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(world.count(link::Opcode::EraseSector, 1), 0);
    model.reset();
    EXPECT_TRUE(host.paired());
}

}  // namespace
}  // namespace quadrel::test
