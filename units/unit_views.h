// UnitViews: what a unit controller asks of the unit panel and the four
// channel strips that show it. Every call comes on the UI thread, from the
// poll, connection and setup. The worker never calls views: the edited
// indicator it maintains is an atomic flag on the controller that the panel
// reads when it paints (UnitController::editedIndicator).
//
// NoViews does nothing; a controller without views (command-line tools,
// tests, units whose panels are not built yet) uses it.
#pragma once

#include <string>

namespace quadrel::units {

// The clip LED: dark, red while clips are reported, amber (held) from one
// second after the last report until the user clicks it.
enum class ClipState { Off, Red, Held };

class UnitViews {
public:
    virtual ~UnitViews() = default;

    // UI thread, each call. `channel` is 0-3.
    virtual void showMeter(int channel, double level) = 0;  // 0.0 to 127.0
    virtual void showClip(int channel, ClipState state) = 0;
    virtual void showSessionSaverIndicator(int channel, bool lit) = 0;
    virtual void showClockLock(bool lit) = 0;
    virtual void showModelLabel(int channel, const std::string& label) = 0;
    // The strip's controls no longer match the current image.
    virtual void redrawStrip(int channel) = 0;
    virtual void relabelChannel(int channel, const std::string& name) = 0;
    // The unit panel (master section) no longer matches the current image.
    virtual void redrawPanel() = 0;
    virtual void relabelUnit(const std::string& name) = 0;
};

class NoViews final : public UnitViews {
public:
    void showMeter(int, double) override {}
    void showClip(int, ClipState) override {}
    void showSessionSaverIndicator(int, bool) override {}
    void showClockLock(bool) override {}
    void showModelLabel(int, const std::string&) override {}
    void redrawStrip(int) override {}
    void relabelChannel(int, const std::string&) override {}
    void redrawPanel() override {}
    void relabelUnit(const std::string&) override {}
};

}  // namespace quadrel::units
