// MainWindow: the program's top-level window — the menu bar with its
// accelerators, the units pane with its horizontal scroll bar, the size
// limits of the view in force — and the WindowHost the application's logic
// drives. The close box and "Exit" ask the application; an accepted close
// destroys the window's state (geometry and linkage stored once) and ends
// the event loop. UI thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>

#include "surface/app/application.h"
#include "surface/app/window_host.h"

class QAction;
class QScrollBar;

namespace quadrel::qt {

class QtShell;
class UnitsPaneWidget;

class MainWindow final : public QMainWindow, public app::WindowHost {
    Q_OBJECT
public:
    // `qtShell` (may be null in tests) is told which dialog is in front.
    explicit MainWindow(QtShell* qtShell);
    ~MainWindow() override;

    // The application this window shows; set once, before start-up.
    void attach(app::Application& application);

    // ---- WindowHost ----
    persist::WindowRect geometry() const override;
    void setGeometry(const persist::WindowRect& rect) override;
    void resizePane(int paneWidth) override;
    void setPaneLimits(int minWidth, int maxWidth, int height) override;
    void show() override;
    void repaint() override;
    void setScrollBar(const app::ScrollBarState& state) override;
    void setViewChecked(int view) override;
    bool runDeviceSetup(units::DeviceSetup& setup, const std::function<void()>& rescan) override;
    void runFlashDialog(app::FlashDialog& dialog) override;
    void openWebPage(const std::string& url) override;
    void requestClose() override;
    void quit(int exitCode) override;
    void repaintPane() override;
    void repaintPaneAreas(const std::vector<surface::Rect>& areas) override;
    void captureMouse(bool on) override;
    void caretChanged() override;

    // ---- for tests and screenshots ----
    UnitsPaneWidget& paneWidget() { return *paneWidget_; }
    QScrollBar& scrollBar() { return *scrollBar_; }
    QAction* action(int command) const;
    bool mouseCaptured() const { return captured_; }
    int chromeHeight() const;
    // Called with each Device Setup dialog once it is open (tests drive it).
    std::function<void(QDialog&)> onDeviceSetupOpen;
    std::function<void(const std::string&)> onOpenWebPage;
    // Called with each Update Emulations or Update Firmware dialog once it
    // is open (tests and screenshots drive it).
    std::function<void(QDialog&)> onFlashDialogOpen;
    // "Remote Control...": the program opens its dialog.
    std::function<void()> openRemoteControl;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void scrollAction(int action);
    void applyHeight();
    QRect fitted(QRect wanted) const;

    QtShell* qtShell_ = nullptr;
    app::Application* app_ = nullptr;
    UnitsPaneWidget* paneWidget_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    std::map<int, QAction*> actions_;
    int minPane_ = 0, maxPane_ = 0, paneHeight_ = 0;
    bool captured_ = false;
    bool closed_ = false;
};

}  // namespace quadrel::qt
