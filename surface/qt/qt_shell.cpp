/*
 * Implements units::Shell with Qt widgets. Each message box, popup menu and file dialog is built,
 * run with exec on the calling thread, and its outcome is turned back into the core's answer,
 * command or file choice. Owners are looked up through guarded pointers at each call, with hidden
 * or destroyed windows treated as absent. Long work goes to a helper thread through runBusy while
 * this thread processes only non-input events, which keeps the wait window's spinner turning. Wait
 * cursors are counted so that each one set can be undone.
 */
#include "surface/qt/qt_shell.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <atomic>
#include <chrono>
#include <thread>

#include "surface/qt/ui_busy.h"
#include "surface/qt/file_dialog_filter.h"

namespace quadrel::qt {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

// None, and any value not listed, gets no icon.
QMessageBox::Icon iconOf(units::Icon icon) {
    switch (icon) {
    case units::Icon::Information: return QMessageBox::Information;
    case units::Icon::Warning: return QMessageBox::Warning;
    case units::Icon::Error: return QMessageBox::Critical;
    case units::Icon::Question: return QMessageBox::Question;
    case units::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Recurses into submenus. Plain items carry their command as action data. Only checked items are
// made checkable; unchecked ones are plain actions.
void addItems(QMenu& menu, const std::vector<units::MenuItem>& items) {
    for (const units::MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        // An item with submenu entries becomes a submenu, and its own command is not used. A
        // disabled submenu is still filled.
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(fromUtf8(item.text));
            sub->setEnabled(item.enabled);
            addItems(*sub, item.submenu);
            continue;
        }
        QAction* action = menu.addAction(fromUtf8(item.text));
        action->setData(item.command);
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

}  // namespace

QtShell::QtShell() : waitWindow_(std::make_unique<MessageWindow>()) {}

// Every wait cursor still pushed is popped, so Qt's override cursor stack is not left holding wait
// cursors.
QtShell::~QtShell() {
    while (waitCursorDepth_ > 0) setWaitCursor(false);
}

QWidget* QtShell::ownerFor(units::Owner owner) const {
    // A hidden window counts as absent, so the box falls back to the next owner or to none.
    auto visible = [](QWidget* w) { return w != nullptr && w->isVisible() ? w : nullptr; };
    switch (owner) {
    case units::Owner::None: return visible(jobDialog_.data());
    case units::Owner::UnitWindow:
        // For a unit's window, the dialog in front is tried first, then the main window, then no
        // owner.
        if (QWidget* w = visible(unitWindow_.data())) return w;
        return visible(mainWindow_.data());
    case units::Owner::MainWindow: return visible(mainWindow_.data());
    }
    return nullptr;
}

QtShell::BuiltBox QtShell::buildBox(const units::MessageBox& box) {
    BuiltBox built;
    built.box = std::make_unique<QMessageBox>(ownerFor(box.owner));
    QMessageBox& b = *built.box;
    b.setWindowTitle(fromUtf8(box.caption));
    b.setText(fromUtf8(box.text));
    b.setIcon(iconOf(box.icon));
    b.setTextFormat(Qt::PlainText);
    // Boxes asked to be task-modal, and boxes without a visible owner, are made application-modal.
    if (box.taskModal || !b.parentWidget()) b.setWindowModality(Qt::ApplicationModal);
    // Buttons are recorded in the order they are added, and CancelTryContinue below relies on that
    // order by index.
    auto add = [&](QMessageBox::StandardButton standard, units::Answer answer) {
        built.answers.emplace_back(b.addButton(standard), answer);
    };
    auto addNamed = [&](const char* label, QMessageBox::ButtonRole role, units::Answer answer) {
        built.answers.emplace_back(b.addButton(QString::fromLatin1(label), role), answer);
    };
    switch (box.buttons) {
    case units::Buttons::Ok: add(QMessageBox::Ok, units::Answer::Ok); break;
    case units::Buttons::OkCancel:
        add(QMessageBox::Ok, units::Answer::Ok);
        add(QMessageBox::Cancel, units::Answer::Cancel);
        break;
    case units::Buttons::YesNo:
        add(QMessageBox::Yes, units::Answer::Yes);
        add(QMessageBox::No, units::Answer::No);
        break;
    case units::Buttons::YesNoCancel:
        add(QMessageBox::Yes, units::Answer::Yes);
        add(QMessageBox::No, units::Answer::No);
        add(QMessageBox::Cancel, units::Answer::Cancel);
        break;
    case units::Buttons::CancelTryContinue: {
        addNamed("Cancel", QMessageBox::RejectRole, units::Answer::Cancel);
        addNamed("&Try Again", QMessageBox::AcceptRole, units::Answer::TryAgain);
        addNamed("&Continue", QMessageBox::AcceptRole, units::Answer::Continue);
        // Escape acts as Cancel, the first button, and Try Again, the second, is the default.
        b.setEscapeButton(built.answers.front().first);
        b.setDefaultButton(static_cast<QPushButton*>(built.answers[1].first));
        break;
    }
    }
    return built;
}

units::Answer QtShell::ask(const units::MessageBox& box) {
    BuiltBox built = buildBox(box);
    built.box->exec();
    const QAbstractButton* clicked = built.box->clickedButton();
    for (const auto& [button, answer] : built.answers)
        if (button == clicked) return answer;
    // Closed without a button: the box's way out.
    switch (box.buttons) {
    case units::Buttons::Ok: return units::Answer::Ok;
    case units::Buttons::YesNo: return units::Answer::No;
    default: return units::Answer::Cancel;
    }
}

void QtShell::showWaitWindow(const std::string& text) {
    waitWindow_->showMessage(fromUtf8(text), ownerFor(units::Owner::MainWindow));
}

void QtShell::hideWaitWindow() { waitWindow_->hide(); }

// Each "on" is counted, and an "off" without a matching "on" does nothing, so it cannot pop
// another override cursor.
void QtShell::setWaitCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++waitCursorDepth_;
    } else if (waitCursorDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --waitCursorDepth_;
    }
}

std::unique_ptr<QMenu> QtShell::buildMenu(const std::vector<units::MenuItem>& items) {
    auto menu = std::make_unique<QMenu>();
    addItems(*menu, items);
    return menu;
}

// For example, a cursor at (500, 300) and a menu 180 wide gives (320, 300), putting the right edge
// at the cursor.
QPoint QtShell::popupPosition(QPoint cursor, int width) { return QPoint(cursor.x() - width, cursor.y()); }

int QtShell::popupMenu(const std::vector<units::MenuItem>& items) {
    std::unique_ptr<QMenu> menu = buildMenu(items);
    const QAction* chosen = menu->exec(popupPosition(QCursor::pos(), menu->sizeHint().width()));
    // A dismissed menu gives command 0.
    return chosen ? chosen->data().toInt() : 0;
}

units::FileChoice QtShell::chooseFile(const units::FileDialog& d) {
    QFileDialog dialog(ownerFor(d.owner), fromUtf8(d.title), fromUtf8(d.initialFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Save accepts a new name, while open requires an existing file.
    dialog.setFileMode(d.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString ext = fromUtf8(d.defaultExtension);
    // One filter entry, the dialog's own, matching every file of its type.
    dialog.setNameFilter(fromUtf8(fileDialogNameFilter(d.filter)));
    // The default suffix is appended when the user types a name without one.
    dialog.setDefaultSuffix(ext);
    if (!d.initialName.empty()) dialog.selectFile(fromUtf8(d.initialName));
    units::FileChoice choice;
    // A cancelled dialog or an empty selection returns the default FileChoice, with chosen left
    // false.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return choice;
    choice.chosen = true;
    const QString path = dialog.selectedFiles().front();
    choice.path = path.toStdString();
    // The final suffix is compared without regard to case. For example, "a.XYZ" against "xyz" does
    // not differ, but "a.txt" does.
    choice.extensionDiffers = QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) != 0;
    return choice;
}

void QtShell::runBusy(const std::function<void()>& work) {
    UiBusy::Scope busy;
    std::atomic<bool> done{false};
    // The lambda refers to `work` and `done` on this stack frame; the join below keeps both alive
    // until the helper has finished.
    std::thread helper([&] {
        work();
        done.store(true);
    });
    // The flag is polled about every 5 ms. User input is excluded, so no click reaches the program
    // while the work runs.
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    helper.join();
}

void QtShell::waitPainting(const std::function<void()>& wait) {
    // After the application object has gone (the last release at exit)
    // there is nothing left to paint.
    if (QCoreApplication::instance() == nullptr) return wait();
    // With an application object present, the wait runs on a helper thread while windows keep
    // painting.
    runBusy(wait);
}

units::UnitFinder QtShell::keepingWindowsPainted(units::UnitFinder find) {
    return [this, find = std::move(find)](std::vector<units::UnitRecord>& found) {
        link::Status status = link::Status::Ok;
        // status is written on the helper thread and read only after runBusy has joined it.
        runBusy([&] { status = find(found); });
        return status;
    };
}

}  // namespace quadrel::qt
