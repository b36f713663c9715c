// QtShell: the program's user interface for the core — message boxes and
// questions with the exact texts, captions, icons and buttons asked for,
// popup menus at the cursor that return the chosen command, the file
// dialogs, the wait window and the wait cursor. UI thread only.
//
// Owners: boxes for the main window are centred over it; boxes for a unit's
// window over the dialog in front (Device Setup), else the main window;
// boxes with no owner go over a flash job's dialog while one is open, else
// stand alone.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "surface/qt/message_window.h"
#include "units/find_all_units.h"
#include "units/shell.h"

class QMenu;
class QMessageBox;
class QAbstractButton;

namespace quadrel::qt {

class QtShell final : public units::Shell {
public:
    QtShell();
    ~QtShell() override;

    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    // The dialog in front while it is open (null when it closes).
    void setUnitWindow(QWidget* window) { unitWindow_ = window; }
    // The flash job's dialog while it is open: the job's boxes, which have
    // no owner of their own, go over it.
    void setJobDialog(QWidget* dialog) { jobDialog_ = dialog; }

    units::Answer ask(const units::MessageBox& box) override;
    void showWaitWindow(const std::string& text) override;
    void hideWaitWindow() override;
    void setWaitCursor(bool on) override;
    int popupMenu(const std::vector<units::MenuItem>& items) override;
    units::FileChoice chooseFile(const units::FileDialog& dialog) override;
    void waitPainting(const std::function<void()>& wait) override;

    // Runs `work` on a helper thread; meanwhile this thread keeps the
    // windows painted (the wait window's spinner turns) but runs nothing of
    // the program and takes no input.
    void runBusy(const std::function<void()>& work);
    // `find` run through runBusy.
    units::UnitFinder keepingWindowsPainted(units::UnitFinder find);

    // ---- the pieces, for tests ----
    // The box `ask` would show, not yet shown; `answers` maps each of its
    // buttons back to an answer.
    struct BuiltBox {
        std::unique_ptr<QMessageBox> box;
        std::vector<std::pair<QAbstractButton*, units::Answer>> answers;
    };
    BuiltBox buildBox(const units::MessageBox& box);
    // The popup `popupMenu` would show; each item's action carries its
    // command as data.
    static std::unique_ptr<QMenu> buildMenu(const std::vector<units::MenuItem>& items);
    // Where a popup of `width` goes for a cursor at `cursor`: its right edge
    // at the cursor.
    static QPoint popupPosition(QPoint cursor, int width);
    MessageWindow& waitWindow() { return *waitWindow_; }
    QWidget* ownerFor(units::Owner owner) const;

private:
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> unitWindow_;
    QPointer<QWidget> jobDialog_;
    std::unique_ptr<MessageWindow> waitWindow_;
    int waitCursorDepth_ = 0;
};

}  // namespace quadrel::qt
