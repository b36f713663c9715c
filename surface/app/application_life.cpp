// The program's life: start-up in its fixed order, the close request, the
// window's destruction and shut-down.
#include <cstdio>
#include <string>
#include <utility>

#include "surface/app/app_texts.h"
#include "surface/app/application.h"
#include "units/roster_flows.h"

namespace quadrel::app {

bool Application::startUp() {
    // One running program per user.
    if (!env_.lockPath.empty() &&
        instanceLock_.acquire(env_.lockPath) == platform::InstanceLock::Result::HeldElsewhere) {
        (void)env_.shell.ask(units::MessageBox{text::kAlreadyOpen, text::kAlreadyOpenCaption,
                                               units::Icon::Warning, units::Buttons::Ok, false,
                                               units::Owner::None});
        return false;
    }

    // The network, once; a failure ends the program without a word.
    if (!link::ok(env_.transport.startNetwork())) {
        shutDown();
        return false;
    }
    networkStarted_ = true;

    env_.store.setMakerName(persist::kMakerName);
    env_.store.setProgramName(persist::kProgramName);

    // The window's rectangle and view, and the roster of the last run.
    const persist::WindowPlacement placement = persist::readWindowPlacement(env_.store);
    startRect_ = placement.rect;
    view_ = placement.view == persist::StartView::Shrunk ? kShrunkView : kExpandedView;
    (void)persist::readRoster(env_.store, roster_);

    // The skin, and the wait window with its spinner while the rest runs.
    skin_.load(env_.images, env_.trace);
    env_.window.setGeometry(startRect_);
    env_.shell.showWaitWindow(text::kLoading);

    pane_.setView(view_);
    env_.window.setViewChecked(view_);
    updateLimits();

    // Where the stored units are now.
    if (roster_.persistent().active.count > 0)
        units::startUpRoster(roster_, *this, env_.finder, env_.shell);

    // The bridge starts by connecting every active unit.
    pipe_.start(
        PipeContext{*this, units_.active(), units_.linking(), units_.messages(), pipeSurface_});
    if (env_.remote)
        env_.remote->start(RemoteControlContext{units_.active(), units_.linking(), units_.messages(),
                                                pipeSurface_, env_.clock, env_.shell});

    // The linkage of the last run, if the user wants it back.
    if (std::optional<units::LinkTable> saved = persist::readLinkInfo(env_.store)) {
        showLinkLabels(units_.linking().reapplyLinks(*saved, env_.shell));
    }

    env_.shell.hideWaitWindow();
    // Again now that the limits know the units.
    env_.window.setGeometry(startRect_);
    running_ = true;
    env_.window.show();
    if (std::exchange(firmwareUpdateAsked_, false)) units_.messages().post(kUpdateFirmwareRequest, 1, 0);

    // The first run: offer every unit on the network.
    if (roster_.persistent().active.count == 0)
        units::startUpRoster(roster_, *this, env_.finder, env_.shell);

    env_.window.repaint();
    return true;
}

bool Application::closeRequested() {
    if (!running_) return true;
    if (!anyUnitEdited()) return true;
    const units::Answer a =
        env_.shell.ask(units::MessageBox{text::kSaveBeforeQuit, text::kSaveBeforeQuitCaption,
                                         units::Icon::Question, units::Buttons::YesNoCancel});
    switch (a) {
    case units::Answer::Yes: {
        // A cancelled dialog still closes: the user chose not to pick a file.
        // A save that failed does not: closing would lose what the user
        // just asked to keep, without a word.
        const persist::FileResult r = files_->projectSave(true);
        if (r == persist::FileResult::Ok || r == persist::FileResult::Cancelled) return true;
        (void)env_.shell.ask(units::MessageBox{
            std::string(text::kSaveFailed) + persist::resultText(r) + ".\n" + text::kSaveFailedStaysOpen,
            text::kSaveBeforeQuitCaption, units::Icon::Warning, units::Buttons::Ok});
        return false;
    }
    case units::Answer::No: return true;
    default: return false;
    }
}

void Application::windowDestroyed() {
    if (running_ && !stored_) {
        stored_ = true;
        (void)persist::storeWindowRect(env_.store, env_.window.geometry());
        (void)persist::storeLinkInfo(env_.store, units_.linking().table());
    }
    shutDown();
    env_.window.quit(0);
}

// Reverse order of start-up. The panels go before the skin they draw from
// and before the controllers they show.
void Application::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    running_ = false;
    units_.active().stopPolling();
    if (env_.remote) env_.remote->stop();
    pipe_.stop();
    destroyPanels();
    // Every unit released at once, not one after another's time-outs.
    units_.active().disconnectAll();
    units_.active().table().clear();
    skin_ = surface::SkinImages{};
    instanceLock_.release();
    networkStarted_ = false;
}

}  // namespace quadrel::app
