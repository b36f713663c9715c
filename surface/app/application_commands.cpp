// The main window's private messages, its timer, its menu commands and the
// switch between the expanded and the shrunk view.
#include <cstdio>
#include <string>

#include "surface/app/app_texts.h"
#include "surface/app/application.h"
#include "surface/app/main_menu.h"
#include "surface/widgets/control_ids.h"
#include "surface/widgets/widget_math.h"
#include "units/device_setup.h"
#include "units/messages.h"

namespace quadrel::app {

namespace {

// The patterns are the program's own constants (app_texts.h), each used with
// the arguments it names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class... Args>
std::string format(const char* pattern, Args... args) {
    // snprintf writes at most 255 characters and the terminating zero, so a longer text is cut
    // short there rather than running past the buffer.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}
#pragma GCC diagnostic pop

}  // namespace

// The loop runs until take() comes back empty, so messages that dispatching posts are handled in
// the same pump.
void Application::pumpMessages() {
    while (std::optional<units::Message> m = units_.messages().take()) dispatch(*m);
}

void Application::dispatch(const units::Message& m) {
    // After shutDown the panels and units are gone, so anything still queued is dropped unhandled.
    if (shutDown_) return;
    namespace msg = units::msg;
    switch (m.id) {
    case msg::kButtonPressed: {
        const int id = static_cast<int>(m.first);
        const std::int64_t tag = m.second;
        // The multi-unit setup button lives on the side panes, which are
        // never wider than 0: nothing can press it.
        if (id == surface::control::kMultiUnitSetup || tag < 0) return;
        // The tag numbers channels across all units, kChannels per unit, so dividing gives the
        // panel row; with 4 channels per unit, tag 9 goes to row 2. When panel() gives null the
        // press is dropped, but the window still repaints.
        if (AppPanel* p = panel(static_cast<std::size_t>(tag / units::kChannels)))
            p->notification(id, static_cast<int>(tag), m.id, 0);
        env_.window.repaint();
        return;
    }
    case msg::kKnobTurned:
    case msg::kKnobReleased: {
        // A turn carries its delta with the tag; a release the tag alone.
        const surface::KnobTurned knob = surface::KnobTurned::unpack(m.second);
        const int tag = knob.tag;
        // A release carries no movement, so its panel is handed a delta of 0.
        const int delta = m.id == msg::kKnobTurned ? knob.delta : 0;
        if (AppPanel* p = panel(static_cast<std::size_t>(tag / units::kChannels)))
            p->notification(static_cast<int>(m.first), tag, m.id, delta);
        env_.window.repaint();
        return;
    }
    case msg::kLinkAssigned:
        units_.linking().onLinkAssigned(static_cast<int>(m.first), static_cast<int>(m.second));
        env_.window.repaint();
        return;
    case msg::kAbsoluteLinkChange:
        // Absolute changes use only values 1 to 8; any other value is ignored without a repaint.
        if (m.second >= 1 && m.second <= 8) {
            units_.linking().onLinkChange(static_cast<int>(m.first), static_cast<int>(m.second));
            env_.window.repaint();
        }
        return;
    case msg::kRelativeLinkChange:
        // Relative changes are the values from 9 up, so they never overlap the absolute range
        // above.
        if (m.second >= 9) {
            units_.linking().onLinkChange(static_cast<int>(m.first), static_cast<int>(m.second));
            env_.window.repaint();
        }
        return;
    // Channel changes go straight to the pipe service, with no repaint.
    case msg::kChannelChanged: pipe_.channelChanged(m.first, m.second); return;
    case msg::kPipeInput:
    case msg::kModelListRequest:
        pipe_.pipeMessage(m);
        env_.window.repaint();
        return;
    case kOscInput:
        if (env_.remote) env_.remote->received();
        env_.window.repaint();
        return;
    case msg::kRestoreAllEmulations:
    case msg::kLoadSingleEmulation:
    case msg::kRemoveSingleEmulation:
    case msg::kBackupAllEmulations:
        // A negative row is rejected before the cast, which would otherwise turn it into a huge
        // index.
        if (m.first >= 0) emulationRequest(m.id, static_cast<std::size_t>(m.first));
        return;
    // A non-zero first value is the version check's Yes, which startUp also posts as 1 once it is
    // over.
    case kUpdateFirmwareRequest: updateFirmware(m.first != 0); return;
    case kFirmwareVersionNotice:
        // A negative row, or a unit whose firmware version is unknown, gives no notice.
        if (m.first >= 0)
            if (std::optional<link::FirmwareVersion> v = units_.active().firmwareVersion(static_cast<std::size_t>(m.first)))
                units_.noticeFirmwareVersion(v->number());
        return;
    default: return;
    }
}

void Application::onTimer(int id) {
    // Any other timer id, and any tick after shutDown, is ignored.
    if (id == units::kPollTimerId && !shutDown_) units_.active().pollTick();
}

void Application::command(int id) {
    // Commands before startUp has finished, or after shutDown, do nothing.
    if (!running_) return;
    switch (id) {
    case command::kSaveAll: (void)files_->projectSave(false); return;
    case command::kLoadAll:
        (void)files_->projectLoad();
        env_.window.repaint();
        return;
    case command::kExit: env_.window.requestClose(); return;
    case command::kDeviceSetup: deviceSetup(); return;
    case command::kShowHardwareVersions: showHardwareVersions(); return;
    case command::kShowEmbeddedFirmwareVersion:
        showMessage(format(text::kEmbeddedFirmwareFormat, kEmbeddedFirmwareMajor,
                           kEmbeddedFirmwareMinor, kEmbeddedFirmwareBuild),
                    text::kEmbeddedFirmwareCaption);
        return;
    case command::kUpdateFirmware: updateFirmware(false); return;
    case command::kExpandView: switchView(kExpandedView); return;
    case command::kShrinkView: switchView(kShrunkView); return;
    case command::kMakerHomePage: env_.window.openWebPage(kMakerHomePage); return;
    case command::kProductHomePage: env_.window.openWebPage(kProductHomePage); return;
    case command::kAbout:
        showMessage(format(text::kAboutFormat, kVersionMajor, kVersionMinor, kVersionBuild) +
                        "\n" + text::kAboutSecondLine,
                    text::kAboutCaption);
        return;
    default: return;
    }
}

void Application::showMessage(const std::string& message, const char* caption) {
    (void)env_.shell.ask(units::MessageBox{message, caption, units::Icon::Information, units::Buttons::Ok});
}

void Application::showHardwareVersions() {
    std::string message = text::kHardwareVersionsHeader;
    // With no stored active units the box lists kPlaceholderUnits demo lines, numbered from 1,
    // instead of real units.
    if (roster_.persistent().active.count == 0) {
        for (int i = 1; i <= units::kPlaceholderUnits; ++i) message += format(text::kDemoUnitLine, i);
    } else {
        for (std::size_t i = 0; i < units_.active().count(); ++i) {
            const int number = static_cast<int>(i) + 1;
            // A unit that was not connected when it was set up has no version
            // to show; it is said so rather than shown as 0.0.0.
            if (std::optional<link::FirmwareVersion> v = units_.active().firmwareVersion(i))
                message += format(text::kHardwareVersionLine, number, v->major, v->minor, v->build);
            else
                message += format(text::kHardwareVersionUnknownLine, number);
        }
    }
    showMessage(message, text::kHardwareVersionsCaption);
}

void Application::deviceSetup() {
    // The setup works on the roster with this object as its RosterHost; OK accepts the edits into
    // the roster, any other ending cancels them.
    units::DeviceSetup setup(roster_, *this);  // polling stops while it is open
    // The callback lets the dialog run a fresh scan with the environment's finder and shell as
    // often as it asks.
    const bool ok = env_.window.runDeviceSetup(setup, [&] { setup.rescan(env_.finder, env_.shell); });
    if (ok)
        setup.accept(roster_);
    else
        setup.cancel();
    env_.window.repaint();
}

void Application::paneResized(int width) {
    pane_.setWidth(width);
    // The scroll bar is set after the width, so its range reflects the new width.
    env_.window.setScrollBar(pane_.scrollBar());
    env_.window.repaint();
}

void Application::scroll(ScrollAction action, int thumbPosition) {
    // The window's scroll bar is only updated when the pane reports that its position moved.
    if (pane_.scroll(action, thumbPosition)) env_.window.setScrollBar(pane_.scrollBar());
}

// Every panel is rebuilt in the new view, the window follows. Shrinking
// remembers the window's size first; expanding goes back to that size, so
// a shrink and an expand leave the window as it was.
void Application::switchView(int view) {
    // Choosing the current view again only re-sets the menu check mark.
    if (view == view_) {
        env_.window.setViewChecked(view_);
        return;
    }
    const int oldUnitWidth = unitWidth(view_);
    // Taken with the old view's unit width, before view_ changes; a 450-pixel pane of 200-pixel
    // units gives 225.
    const int visibleUnits100 = pane_.width() * 100 / oldUnitWidth;  // in hundredths of a unit
    // The size is read before any panel is rebuilt or the window is resized, so it is the expanded
    // size.
    if (isShrunk(view)) sizeBeforeShrink_ = env_.window.geometry();
    view_ = view;
    for (auto& p : panels_)
        if (p) p->changeView(view_);
    pane_.setView(view_);
    // Runs only after every panel and the pane carry the new view.
    afterUnitsChanged();
    // Expanding with a remembered size keeps the current top-left corner and restores the old
    // width and height; before {0,0,800,600} and now at left 100, top 50 gives {100,50,900,650}.
    if (!isShrunk(view_) && sizeBeforeShrink_) {
        const persist::WindowRect now = env_.window.geometry();
        const persist::WindowRect& before = *sizeBeforeShrink_;
        env_.window.setGeometry(persist::WindowRect{now.left, now.top,
                                                    now.left + (before.right - before.left),
                                                    now.top + (before.bottom - before.top)});
    } else {
        // As many units in sight as before.
        env_.window.resizePane((visibleUnits100 * unitWidth(view_) + 99) / 100);
    }
    // The check mark, show and repaint follow whichever way the window was sized.
    env_.window.setViewChecked(view_);
    env_.window.show();
    env_.window.repaint();
}

}  // namespace quadrel::app
