// Stand-ins for what the main window's logic talks to: a window that
// records what it is asked (and reports the pane's width back as a real
// window does when it is sized), and unit panels that record what reaches
// them. Plus a settings store in a temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "surface/app/app_panel.h"
#include "surface/app/window_host.h"

namespace quadrel::test {

// A panel of the given size that remembers every call.
class FakePanel final : public app::AppPanel {
public:
    struct Log {
        std::vector<std::string> calls;
        void add(std::string s) { calls.push_back(std::move(s)); }
    };
    FakePanel(int unit, int view, Log& log)
        : unit_(unit), view_(view), log_(log),
          buffer_(app::unitWidth(view), app::unitHeight(view), surface::rgb(10, 20, static_cast<std::uint8_t>(30 + unit))) {}

    const surface::Surface& backBuffer() const override { return buffer_; }
    std::vector<surface::Rect> takeDirty() override { return buffer_.takeDirty(); }
    // Tests draw here as the panel would.
    surface::Surface& buffer() { return buffer_; }
    app::UnitClick click(int x, int y) override {
        log_.add("click " + std::to_string(unit_) + " " + std::to_string(x) + "," + std::to_string(y));
        return clickResult;
    }
    bool dragKnob(int dx, int dy, bool down) override {
        log_.add("drag " + std::to_string(unit_) + " " + std::to_string(dx) + "," + std::to_string(dy) +
                 (down ? " down" : " up"));
        return !down;
    }
    bool key(surface::EditKey) override {
        if (!selected) return false;
        log_.add("key " + std::to_string(unit_));
        return true;
    }
    bool character(char c) override {
        if (!selected) return false;
        log_.add(std::string("char ") + std::to_string(unit_) + " " + c);
        return true;
    }
    bool hasSelectedBox() const override { return selected; }
    void commitSelectedBox() override {
        log_.add("commit " + std::to_string(unit_));
        selected = false;
    }
    void notification(int controlId, int tag, std::uint32_t message, int delta) override {
        log_.add("note " + std::to_string(unit_) + " " + std::to_string(message) + " id " +
                 std::to_string(controlId) + " tag " + std::to_string(tag) + " delta " + std::to_string(delta));
    }
    void showLink(int channel, int bus) override {
        log_.add("link " + std::to_string(unit_) + " " + std::to_string(channel) + " " + std::to_string(bus));
    }
    void changeView(int view) override {
        view_ = view;
        buffer_ = surface::Surface(app::unitWidth(view), app::unitHeight(view));
        log_.add("view " + std::to_string(unit_) + " " + std::to_string(view));
    }
    void updateEditedIndicator() override {}
    bool editedShown() override { return edited; }
    std::string modelToRemove() const override { return toRemove; }

    app::UnitClick clickResult = app::UnitClick::Control;
    bool selected = false;
    bool edited = false;
    std::string toRemove;  // the model confirmed in "Remove Single Emulation..."

private:
    int unit_;
    int view_;
    Log& log_;
    surface::Surface buffer_;
};

// A window that keeps what it is told. Sizing it reports the new pane width
// to `resized` (the application), as the real window's resize does.
class FakeWindow final : public app::WindowHost {
public:
    persist::WindowRect rect{0, 0, 0, 0};
    int minPane = 0, maxPane = 0, paneHeight = 0;
    bool shown = false;
    int shows = 0;
    int repaints = 0;
    std::vector<surface::Rect> areas;  // the partial repaints asked for
    int view = 0;
    app::ScrollBarState bar;
    bool captured = false;
    int caretChanges = 0;
    std::vector<std::string> pages;
    int closeRequests = 0;
    std::vector<int> quits;
    std::function<void(int)> resized;
    // What the Device Setup dialog does while it is open: returns OK (true)
    // or Cancel (false).
    std::function<bool(units::DeviceSetup&, const std::function<void()>&)> deviceSetup;
    int deviceSetupRuns = 0;

    int paneWidth() const { return rect.right - rect.left; }

    persist::WindowRect geometry() const override { return rect; }
    void setGeometry(const persist::WindowRect& r) override {
        rect = r;
        fit();
    }
    void resizePane(int width) override {
        rect.right = rect.left + width;
        fit();
    }
    void setPaneLimits(int minWidth, int maxWidth, int height) override {
        minPane = minWidth;
        maxPane = maxWidth;
        paneHeight = height;
        fit();
    }
    void show() override {
        shown = true;
        ++shows;
    }
    void repaint() override { ++repaints; }
    void setScrollBar(const app::ScrollBarState& s) override { bar = s; }
    void setViewChecked(int v) override { view = v; }
    bool runDeviceSetup(units::DeviceSetup& setup, const std::function<void()>& rescan) override {
        ++deviceSetupRuns;
        rescan();  // the scan made when it opens
        return deviceSetup ? deviceSetup(setup, rescan) : false;
    }
    // What the user does in an Update Emulations or Update Firmware dialog
    // while it is open; the dialog closes when it returns. None: the dialog
    // closes at once (its close box).
    std::function<void(app::FlashDialog&)> flashDialog;
    std::vector<std::string> flashDialogs;  // the titles, in order
    void runFlashDialog(app::FlashDialog& dialog) override {
        flashDialogs.push_back(dialog.title());
        if (flashDialog) flashDialog(dialog);
    }
    void openWebPage(const std::string& url) override { pages.push_back(url); }
    void requestClose() override { ++closeRequests; }
    void quit(int code) override { quits.push_back(code); }
    void repaintPane() override { ++repaints; }
    void repaintPaneAreas(const std::vector<surface::Rect>& asked) override {
        areas.insert(areas.end(), asked.begin(), asked.end());
    }
    void captureMouse(bool on) override { captured = on; }
    void caretChanged() override { ++caretChanges; }

private:
    // The window's width is the pane's (no side panes), within the limits.
    void fit() {
        int w = rect.right - rect.left;
        if (maxPane > 0) w = std::min(w, maxPane);
        w = std::max(w, minPane);
        rect.right = rect.left + w;
        rect.bottom = rect.top + paneHeight + 40;  // menu bar and scroll bar
        if (resized) resized(w);
    }
};

// A folder removed with the test.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/orvalink-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path_ = made ? made : "/tmp";
    }
    ~TempFolder() {
        std::error_code e;
        std::filesystem::remove_all(path_, e);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace quadrel::test
