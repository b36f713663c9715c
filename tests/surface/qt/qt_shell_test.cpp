// The Qt user interface of the core: message boxes with their texts,
// captions, icons and buttons and the answer each button gives; popup menus
// that return the command chosen; the wait window's pictures and spinner;
// and holding the program's messages and timers back while the UI thread
// waits for a helper.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "surface/app/app_texts.h"
#include "surface/qt/qt_shell.h"
#include "surface/qt/qt_timers.h"
#include "surface/qt/ui_busy.h"
#include "surface/skin/image_ids.h"
#include "units/roster_flows.h"
#include "units/unit_controller.h"

namespace quadrel::test {
namespace {

using units::Answer;
using units::Buttons;

std::vector<QString> buttonTexts(const QMessageBox& box) {
    std::vector<QString> out;
    // '&' marks a mnemonic and is stripped. The texts are sorted, so the check does not depend on
    // the order the style lays the buttons out in.
    for (QAbstractButton* b : box.buttons()) out.push_back(b->text().remove(QLatin1Char('&')));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(QtShellBoxes, EachKindOfBoxHasItsButtonsTextCaptionAndIcon) {
    qt::QtShell shell;
    struct Case {
        Buttons buttons;
        units::Icon icon;
        QMessageBox::Icon qtIcon;
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {Buttons::Ok, units::Icon::Information, QMessageBox::Information, {"OK"}},
        {Buttons::OkCancel, units::Icon::Question, QMessageBox::Question, {"Cancel", "OK"}},
        {Buttons::YesNo, units::Icon::Warning, QMessageBox::Warning, {"No", "Yes"}},
        {Buttons::YesNoCancel, units::Icon::Error, QMessageBox::Critical, {"Cancel", "No", "Yes"}},
        {Buttons::CancelTryContinue, units::Icon::None, QMessageBox::NoIcon, {"Cancel", "Continue", "Try Again"}},
    };
    for (const Case& c : cases) {
        // The trailing space and the newline must come through as given.
        const units::MessageBox box{"First line\nsecond line ", "A Caption", c.icon, c.buttons};
        qt::QtShell::BuiltBox built = shell.buildBox(box);
        EXPECT_EQ(built.box->text(), QStringLiteral("First line\nsecond line "));
        EXPECT_EQ(built.box->windowTitle(), QStringLiteral("A Caption"));
        EXPECT_EQ(built.box->icon(), c.qtIcon);
        EXPECT_EQ(buttonTexts(*built.box), c.texts) << static_cast<int>(c.buttons);
        // There is one answer for each button shown.
        EXPECT_EQ(built.answers.size(), c.texts.size());
    }
}

// Clicks the button labelled `label` of the next box that opens.
void clickWhenShown(const QString& label) {
    // A zero timer fires only once ask() has opened the box and is waiting in its modal loop.
    QTimer::singleShot(0, [label] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // ASSERT inside the lambda leaves only the lambda, not the test.
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')) == label) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << label.toStdString();
        // Rejecting closes the box, so a missing button fails the test instead of hanging it.
        box->reject();
    });
}

TEST(QtShellBoxes, EachButtonGivesItsAnswer) {
    qt::QtShell shell;
    struct Case {
        Buttons buttons;
        const char* click;
        Answer answer;
    };
    const Case cases[] = {
        {Buttons::Ok, "OK", Answer::Ok},
        {Buttons::OkCancel, "Cancel", Answer::Cancel},
        {Buttons::YesNo, "Yes", Answer::Yes},
        {Buttons::YesNo, "No", Answer::No},
        {Buttons::YesNoCancel, "No", Answer::No},
        {Buttons::YesNoCancel, "Cancel", Answer::Cancel},
        {Buttons::CancelTryContinue, "Try Again", Answer::TryAgain},
        {Buttons::CancelTryContinue, "Continue", Answer::Continue},
        {Buttons::CancelTryContinue, "Cancel", Answer::Cancel},
    };
    for (const Case& c : cases) {
        clickWhenShown(QString::fromLatin1(c.click));
        EXPECT_EQ(shell.ask(units::MessageBox{"?", "Question", units::Icon::Question, c.buttons}), c.answer)
            << c.click;
    }
}

TEST(QtShellBoxes, ClosingABoxWithEscapeIsItsWayOut) {
    qt::QtShell shell;
    for (auto [buttons, answer] : {std::pair{Buttons::YesNo, Answer::No}, std::pair{Buttons::YesNoCancel, Answer::Cancel},
                                   std::pair{Buttons::CancelTryContinue, Answer::Cancel}}) {
        // Escape gives No when the box has no Cancel, and Cancel when it has one.
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        EXPECT_EQ(shell.ask(units::MessageBox{"?", "Question", units::Icon::Question, buttons}), answer);
    }
}

TEST(QtShellBoxes, BoxesBelongToTheWindowTheyAreFor) {
    qt::QtShell shell;
    QWidget main;
    QWidget dialog;
    shell.setMainWindow(&main);
    shell.setUnitWindow(&dialog);
    // ownerFor gives null for a window that is not yet shown.
    EXPECT_EQ(shell.ownerFor(units::Owner::MainWindow), nullptr);  // not shown yet
    main.show();
    EXPECT_EQ(shell.ownerFor(units::Owner::MainWindow), &main);
    // A unit box falls back to the main window while the unit window is hidden.
    EXPECT_EQ(shell.ownerFor(units::Owner::UnitWindow), &main);  // no dialog in front
    dialog.show();
    EXPECT_EQ(shell.ownerFor(units::Owner::UnitWindow), &dialog);
    EXPECT_EQ(shell.ownerFor(units::Owner::None), nullptr);
    units::MessageBox standalone{"Multiple instances of Orvalink not permitted. ", "Orvalink Already Open",
                                 units::Icon::Warning, Buttons::Ok, false, units::Owner::None};
    // Owner::None gives a box with no parent that is application modal. Each buildBox call makes a
    // new box.
    EXPECT_EQ(shell.buildBox(standalone).box->parentWidget(), nullptr);
    EXPECT_EQ(shell.buildBox(standalone).box->windowModality(), Qt::ApplicationModal);
}

// ---- popups ----

std::vector<units::MenuItem> inputLikeMenu() {
    // The fields are read as text, command, checked, enabled, separator and submenu, as the test
    // below checks them.
    units::MenuItem digi{"Digi", 0, false, true, false, {}};
    digi.submenu = {units::MenuItem{"AES LEFT", 301, true, true, false, {}},
                    units::MenuItem{"AES RIGHT", 302, false, true, false, {}}};
    return {units::MenuItem{"Mic", 100, false, true, false, {}}, units::MenuItem{"Line", 101, false, false, false, {}},
            units::MenuItem{"", 0, false, true, true, {}}, digi};
}

TEST(QtShellPopups, TheMenuCarriesCommandsChecksSubmenusAndSeparators) {
    std::unique_ptr<QMenu> menu = qt::QtShell::buildMenu(inputLikeMenu());
    const QList<QAction*> top = menu->actions();
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0]->text(), QStringLiteral("Mic"));
    EXPECT_EQ(top[0]->data().toInt(), 100);
    EXPECT_FALSE(top[0]->isChecked());
    EXPECT_FALSE(top[1]->isEnabled());
    EXPECT_TRUE(top[2]->isSeparator());
    ASSERT_NE(top[3]->menu(), nullptr);
    const QList<QAction*> sub = top[3]->menu()->actions();
    ASSERT_EQ(sub.size(), 2);
    EXPECT_TRUE(sub[0]->isChecked());
    EXPECT_EQ(sub[0]->data().toInt(), 301);
    EXPECT_EQ(sub[1]->data().toInt(), 302);
}

TEST(QtShellPopups, ThePopupReturnsTheChosenCommandOrNone) {
    qt::QtShell shell;
    for (int pick : {0, -1}) {
        // The 50 ms delay lets popupMenu open the menu before the key is pressed.
        QTimer::singleShot(50, [pick] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            if (pick < 0) {
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            menu->setActiveAction(menu->actions()[pick]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Return on the first item gives its command, 100; Escape gives 0.
        EXPECT_EQ(shell.popupMenu(inputLikeMenu()), pick < 0 ? 0 : 100);
    }
}

TEST(QtShellPopups, PopupsHangLeftOfTheCursor) {
    // The popup is moved left by its width: 500 − 120 = 380, with y unchanged.
    EXPECT_EQ(qt::QtShell::popupPosition(QPoint(500, 300), 120), QPoint(380, 300));
}

// ---- the wait window ----

TEST(QtShellWaitWindow, EachMessageHasItsPicture) {
    qt::QtShell shell;
    struct Case {
        std::string text;
        int image;
        bool spinner;
    };
    const Case cases[] = {
        {app::text::kLoading, surface::image::kLoadingBackground, true},
        {units::roster_text::kSearchingText, surface::image::kSearchingNotice, false},
        {std::string(units::kRenameWaitText), surface::image::kNameChangedNotice, false},
        {"Something else", 0, false},
    };
    for (const Case& c : cases) {
        shell.showWaitWindow(c.text);
        qt::MessageWindow& w = shell.waitWindow();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Message"));
        EXPECT_EQ(w.picture().image, c.image) << c.text;
        EXPECT_EQ(w.picture().spinner, c.spinner);
        // A known picture sizes the window to its image. Text with no picture, image 0, falls back
        // to 203 × 135.
        if (const surface::image::ImageInfo* info = surface::image::find(c.image))
            EXPECT_EQ(w.size(), QSize(info->width, info->height));
        else
            EXPECT_EQ(w.size(), QSize(203, 135));
        shell.hideWaitWindow();
        EXPECT_FALSE(w.isVisible());
    }
}

TEST(QtShellWaitWindow, TheSpinnerTurnsWhileTheUiThreadWaitsForAHelper) {
    qt::QtShell shell;
    shell.showWaitWindow(app::text::kLoading);
    const int before = shell.waitWindow().spinnerFrame();
    // runBusy runs the function off the UI thread while the UI thread keeps the spinner turning;
    // 400 ms is long enough to pass at least one frame.
    shell.runBusy([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    EXPECT_NE(shell.waitWindow().spinnerFrame(), before);
    // A click on it hides it.
    QTest::mouseClick(&shell.waitWindow(), Qt::LeftButton);
    EXPECT_FALSE(shell.waitWindow().isVisible());
}

TEST(QtShellWaitWindow, NothingOfTheProgramRunsWhileTheUiThreadWaits) {
    qt::QtShell shell;
    units::MessageQueue queue;
    std::vector<std::uint32_t> handled;
    // The pump handles posted messages on the UI thread, taking every queued one each time it
    // runs.
    qt::MessagePump pump(queue, [&] {
        while (auto m = queue.take()) handled.push_back(m->id);
    });
    int ticks = 0;
    qt::QtTimers timers([&](int) { ++ticks; });
    // Timer id 116, every 10 ms, bumps `ticks` on each tick.
    timers.start(116, 10);
    shell.runBusy([&] {
        // Message id 40000, with the values 1 and 2, is posted from the helper thread.
        queue.post(40000, 1, 2);  // from the helper thread
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    // While runBusy waits, the queued message and the 10 ms ticks are both held back, so nothing
    // has run yet.
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(ticks, 0);
    // Once the wait is over, the held message is handled exactly once and the timer ticks again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handled.empty() && ticks > 0; }, 15000));
    EXPECT_EQ(handled, (std::vector<std::uint32_t>{40000}));
    timers.stop(116);
    EXPECT_FALSE(timers.running(116));
}

}  // namespace
}  // namespace quadrel::test
