/*
 * Hosts the units pane and a horizontal scroll bar under a menu bar built from app::mainMenu. It
 * also carries out the window side of the application's requests: geometry, repaints, scroll-bar
 * state, modal dialogs and ending. Menu commands and scroll actions go to the app::Application
 * given to attach, which must come before the pane exists. Until then, app_, paneWidget_ and
 * scrollBar_ are null and the methods using them do nothing. The window registers with the QtShell
 * while it lives, and each dialog is registered there only for the length of its exec.
 */
#include "surface/qt/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenuBar>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "surface/app/main_menu.h"
#include "surface/qt/device_setup_dialog.h"
#include "surface/qt/flash_job_dialog.h"
#include "surface/qt/qt_shell.h"
#include "surface/qt/ui_busy.h"
#include "surface/qt/units_pane_widget.h"

namespace quadrel::qt {

MainWindow::MainWindow(QtShell* qtShell) : qtShell_(qtShell) {
    setWindowTitle(QStringLiteral("Orvalink"));
    setObjectName(QStringLiteral("ORVALINK"));
    // Caption, system menu, sizing frame and minimise box; no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildMenus();
    // qtShell_ may be null, as every call through it checks.
    if (qtShell_) qtShell_->setMainWindow(this);
}

MainWindow::~MainWindow() {
    if (qtShell_) qtShell_->setMainWindow(nullptr);
}

void MainWindow::buildMenus() {
    // The menus are always built from the expanded view's menu, and view changes later only move
    // the check marks through setViewChecked.
    for (const units::MenuItem& top : app::mainMenu(app::kExpandedView)) {
        QMenu* menu = menuBar()->addMenu(QString::fromStdString(top.text));
        for (const units::MenuItem& item : top.submenu) {
            if (item.separator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromStdString(item.text));
            const int id = item.command;
            if (id == app::command::kExpandView || id == app::command::kShrinkView) {
                action->setCheckable(true);
                action->setChecked(item.checked);
            }
            connect(action, &QAction::triggered, this, [this, id] {
                // Remote Control goes to the window's own hook instead of the application. Other
                // commands are dropped until attach has set app_.
                if (id == app::command::kRemoteControl) {
                    if (openRemoteControl) openRemoteControl();
                    return;
                }
                if (app_) app_->command(id);
            });
            // The map is keyed by command id, so a duplicate id in the menu leaves only its last
            // action reachable through action().
            actions_[id] = action;
        }
    }
    QList<QKeySequence> keys;
    for (const app::Accelerator& a : app::accelerators())
        keys.append(QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(a.character))));
    if (QAction* about = action(app::command::kAbout)) {
        about->setShortcuts(keys);
        // Every accelerator is bound to the About action, and application-wide context makes it
        // work whichever window of the program is active.
        about->setShortcutContext(Qt::ApplicationShortcut);
    }
}

void MainWindow::attach(app::Application& application) {
    app_ = &application;
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    paneWidget_ = new UnitsPaneWidget(
        app_->pane(), [this](int width) { app_->paneResized(width); },
        [this](app::ScrollAction a, int thumb) { app_->scroll(a, thumb); }, central);
    scrollBar_ = new QScrollBar(Qt::Horizontal, central);
    scrollBar_->setObjectName(QStringLiteral("UnitsScrollBar"));
    scrollBar_->setSingleStep(app::kScrollLine);
    // The bar stays disabled until setScrollBar reports a scroll limit above 0.
    scrollBar_->setEnabled(false);
    layout->addWidget(paneWidget_);
    layout->addWidget(scrollBar_);
    setCentralWidget(central);
    connect(scrollBar_, &QScrollBar::actionTriggered, this, &MainWindow::scrollAction);
    paneWidget_->setFocus();
}

QAction* MainWindow::action(int command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

// ---- geometry ----

int MainWindow::chromeHeight() const {
    // The scroll bar counts only after attach has made it.
    return menuBar()->sizeHint().height() + (scrollBar_ ? scrollBar_->sizeHint().height() : 0);
}

// A fixed height means the user can resize the window only in width.
void MainWindow::applyHeight() { setFixedHeight(chromeHeight() + paneHeight_); }

persist::WindowRect MainWindow::geometry() const {
    const QRect g = QWidget::geometry();
    // right and bottom are exclusive edges, left + width and top + height, and setGeometry
    // converts them back the same way.
    return persist::WindowRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// Within the size limits, no wider than the screen, and somewhere on a
// screen (a rectangle stored on a monitor that is gone is brought back).
QRect MainWindow::fitted(QRect wanted) const {
    const QScreen* screen = QGuiApplication::screenAt(wanted.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
    // The upper bound is at least the minimum, so clamp always gets a valid range.
    int width = std::clamp(wanted.width(), minimumWidth(), std::max(minimumWidth(), maximumWidth()));
    // Screen width caps the window, but never below its minimum. For example, a wanted width of
    // 3000 with a minimum of 400 and a maximum of 5000 on a 1920-wide area gives 1920.
    width = std::min(width, std::max(minimumWidth(), area.width()));
    QPoint at = wanted.topLeft();
    // A top-left corner on no screen, such as one on a removed monitor, is moved 50 pixels into
    // the chosen area.
    if (!QGuiApplication::screenAt(at)) at = area.topLeft() + QPoint(50, 50);
    // The wanted height is ignored, and the height always comes from the menu, the scroll bar and
    // the pane.
    return QRect(at, QSize(width, chromeHeight() + paneHeight_));
}

void MainWindow::setGeometry(const persist::WindowRect& rect) {
    QWidget::setGeometry(
        fitted(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top)));
}

void MainWindow::resizePane(int paneWidth) {
    // The window keeps its position and takes the pane width as its own width. The height of 1 is
    // discarded by fitted.
    const QRect f = fitted(QRect(QWidget::geometry().topLeft(), QSize(paneWidth, 1)));
    resize(f.size());
}

void MainWindow::setPaneLimits(int minWidth, int maxWidth, int height) {
    paneHeight_ = height;
    if (paneWidget_) paneWidget_->setFixedHeight(height);
    setMinimumWidth(minWidth);
    // The maximum is raised to the minimum when it is lower, which keeps Qt's limits consistent.
    setMaximumWidth(std::max(minWidth, maxWidth));
    applyHeight();
}

void MainWindow::show() {
    // An already visible window may be minimised, so it is restored instead of being shown again.
    if (isVisible())
        showNormal();
    else
        QMainWindow::show();
    if (paneWidget_) paneWidget_->setFocus();
}

void MainWindow::repaint() {
    if (paneWidget_) paneWidget_->update();
}

void MainWindow::repaintPane() { repaint(); }

// One update for all of them: Qt merges them into one paint either way.
void MainWindow::repaintPaneAreas(const std::vector<surface::Rect>& areas) {
    if (!paneWidget_) return;
    QRegion region;
    for (const surface::Rect& a : areas) region += QRect(a.left, a.top, a.width(), a.height());
    paneWidget_->update(region);
}

void MainWindow::setScrollBar(const app::ScrollBarState& state) {
    if (!scrollBar_) return;
    // The blocker keeps these programmatic changes from emitting the bar's signals back into the
    // window while it lasts.
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setRange(0, state.limit);
    // The page step is two less than a page but at least 1. For example, a page of 10 gives 8, and
    // a page of 2 gives 1.
    scrollBar_->setPageStep(std::max(1, state.page - 2));
    scrollBar_->setValue(state.position);
    scrollBar_->setEnabled(state.limit > 0);
}

void MainWindow::scrollAction(int action) {
    if (!app_) return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: app_->scroll(app::ScrollAction::LineRight); break;
    case QAbstractSlider::SliderSingleStepSub: app_->scroll(app::ScrollAction::LineLeft); break;
    case QAbstractSlider::SliderPageStepAdd: app_->scroll(app::ScrollAction::PageRight); break;
    case QAbstractSlider::SliderPageStepSub: app_->scroll(app::ScrollAction::PageLeft); break;
    case QAbstractSlider::SliderToMinimum: app_->scroll(app::ScrollAction::Thumb, 0); break;
    case QAbstractSlider::SliderToMaximum:
        // Jumping to the end asks for the pane's own limit, not the bar's maximum.
        app_->scroll(app::ScrollAction::Thumb, app_->pane().scrollLimit());
        break;
    case QAbstractSlider::SliderMove:
        // During a drag, sliderPosition is the thumb's new place before the value follows.
        app_->scroll(app::ScrollAction::Thumb, scrollBar_->sliderPosition());
        break;
    default: break;
    }
    // The pane decides where it went; the bar follows.
    scrollBar_->setSliderPosition(app_->pane().scrollPosition());
}

void MainWindow::setViewChecked(int view) {
    if (QAction* a = action(app::command::kExpandView)) a->setChecked(!app::isShrunk(view));
    if (QAction* a = action(app::command::kShrinkView)) a->setChecked(app::isShrunk(view));
}

// ---- dialogs, pages, ending ----

bool MainWindow::runDeviceSetup(units::DeviceSetup& setup, const std::function<void()>& rescan) {
    DeviceSetupDialog dialog(setup, rescan, this);
    // The shell sees the dialog only while exec runs, and the stack dialog is gone after this
    // function returns.
    if (qtShell_) qtShell_->setUnitWindow(&dialog);
    // The hook captures the dialog by reference, which is valid because the dialog lives until
    // exec returns.
    if (onDeviceSetupOpen) dialog.afterOpeningScan = [this, &dialog] { onDeviceSetupOpen(dialog); };
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (qtShell_) qtShell_->setUnitWindow(nullptr);
    return ok;
}

void MainWindow::runFlashDialog(app::FlashDialog& model) {
    FlashJobDialog dialog(model, this);
    if (qtShell_) qtShell_->setJobDialog(&dialog);
    // The zero-delay timer fires once exec's loop is running. With the dialog as its context, the
    // call is dropped if the dialog goes first.
    if (onFlashDialogOpen) QTimer::singleShot(0, &dialog, [this, &dialog] { onFlashDialogOpen(dialog); });
    dialog.exec();
    if (qtShell_) qtShell_->setJobDialog(nullptr);
}

void MainWindow::openWebPage(const std::string& url) {
    // A set hook replaces opening the page through the desktop.
    if (onOpenWebPage) {
        onOpenWebPage(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void MainWindow::requestClose() { close(); }

// Only a running event loop is ended: asked with none running, exit() would
// make every later loop (a dialog's) return at once.
void MainWindow::quit(int exitCode) {
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode);
}

// Only the flag is recorded here, and no mouse grab is made.
void MainWindow::captureMouse(bool on) { captured_ = on; }

void MainWindow::caretChanged() {
    if (paneWidget_) paneWidget_->caretChanged();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Once the window has closed, later close events pass straight through.
    if (closed_) {
        event->accept();
        return;
    }
    // Not while the UI thread waits for a search: the state is in flux.
    if (UiBusy::on() || (app_ && !app_->closeRequested())) {
        // The close is also refused when the application declines it, and the window stays open.
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
    // The application is told once, after the close has been accepted.
    if (app_) app_->windowDestroyed();
}

}  // namespace quadrel::qt
