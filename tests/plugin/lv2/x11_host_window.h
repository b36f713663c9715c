// A host's window on an X display, for the UI tests; kept apart so that
// Xlib's macros stay out of the tests.
#pragma once

#include <cstdint>
#include <string>

namespace quadrel::plugin::testing {

class HostWindow {
public:
    // Opens the display and maps a window on it; ok() false when it failed.
    explicit HostWindow(const std::string& display);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool ok() const { return window_ != 0; }
    std::uintptr_t window() const { return window_; }
    // Destroys the window (and every child in it) and waits for the server.
    void destroy();

private:
    void* display_ = nullptr;
    std::uintptr_t window_ = 0;
};

}  // namespace quadrel::plugin::testing
