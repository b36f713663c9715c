// WindowHost: what the main window's logic (Application) asks of the real
// window around it — geometry and size limits, showing, repainting, the
// scroll bar, the mouse capture and caret of the units pane, the View check
// marks, the Device Setup dialog, the browser, and ending the program.
// The Qt main window implements it; tests record.
//
// Sizes are in the units pane's terms: the window adds its own menu bar and
// scroll bar around a pane of the width and height asked for. Rectangles
// are the window's as stored in the settings store (screen coordinates).
// UI thread only.
#pragma once

#include <functional>
#include <string>

#include "persist/store/store_values.h"
#include "surface/app/flash_dialog.h"
#include "surface/app/units_pane.h"
#include "units/device_setup.h"

namespace quadrel::app {

class WindowHost : public PaneWindow {
public:
    // The window's rectangle, and moving and sizing it (the size limits
    // bound what is asked; the window may still be hidden).
    virtual persist::WindowRect geometry() const = 0;
    virtual void setGeometry(const persist::WindowRect& rect) = 0;
    // Resizes the window, without moving it, so that the units pane is as
    // wide as `paneWidth` (within the limits and the screen).
    virtual void resizePane(int paneWidth) = 0;
    // The units pane may be `minWidth` to `maxWidth` wide; its height is
    // fixed at `height`.
    virtual void setPaneLimits(int minWidth, int maxWidth, int height) = 0;
    // Shows the window normally (also after a view switch).
    virtual void show() = 0;
    virtual void repaint() = 0;
    virtual void setScrollBar(const ScrollBarState& state) = 0;
    // The View menu's check mark (10 expanded, 11 shrunk).
    virtual void setViewChecked(int view) = 0;
    // Runs the Device Setup dialog over `setup` until OK (true) or Cancel
    // (false); "Rescan" and the scan made when it opens call `rescan`.
    virtual bool runDeviceSetup(units::DeviceSetup& setup, const std::function<void()>& rescan) = 0;
    // Runs the Update Emulations or Update Firmware dialog over `dialog`,
    // modally, until it is closed: a timer calls dialog.poll() and redraws
    // it from dialog.view(); "Cancel" and the close box go through
    // dialog.cancelPressed with the event loop pumped meanwhile.
    virtual void runFlashDialog(FlashDialog& dialog) = 0;
    virtual void openWebPage(const std::string& url) = 0;
    // The same as the window's close box ("Exit").
    virtual void requestClose() = 0;
    // Ends the program's event loop with this exit code.
    virtual void quit(int exitCode) = 0;
};

}  // namespace quadrel::app
