/*
 * Opens an X display and maps a plain 400×300 window on it, which stands in for a host's parent
 * window; destroy() removes it while the display stays open until destruction.
 */
#include "tests/plugin/lv2/x11_host_window.h"

#include <X11/Xlib.h>

namespace quadrel::plugin::testing {

HostWindow::HostWindow(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    display_ = display;
    // With no display, window_ stays 0, so ok() reports false.
    if (!display) return;
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(display, window_);
    // Waits until the server has mapped the window before a UI is given it as parent.
    XSync(display, False);
}

HostWindow::~HostWindow() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void HostWindow::destroy() {
    auto* display = static_cast<Display*>(display_);
    XDestroyWindow(display, window_);
    XSync(display, False);
}

}  // namespace quadrel::plugin::testing
