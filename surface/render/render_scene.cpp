#include "surface/render/render_scene.h"

#include <memory>

#include "link/udp_transport.h"
#include "persist/active_settings_units.h"
#include "persist/settings_file_io.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "quadrelctl/console_shell.h"
#include "quadrelctl/edit_command.h"
#include "surface/panel/unit_panel.h"
#include "surface/skin/image_ids.h"
#include "units/active_units.h"
#include "units/link_messages.h"
#include "units/linking.h"
#include "units/roster.h"
#include "units/version_check.h"

namespace quadrel::surface {

namespace {

// One unit wired the way the application wires it: a placeholder unit (no
// network at all) or the live unit at an address.
struct Session {
    explicit Session(const RenderRequest& request)
        : context{transport,
                  platform::MicroClock::process(),
                  queue,
                  shell,
                  notices,
                  [](std::uint32_t, const std::string&) {},
                  [] {},
                  [this](int global) { return linking.busOf(global); },
                  units::kUnitLinkTimeout,
                  units::kRenameRestartWait,
                  /*runSyncThread=*/false} {
        shell.yesNo = false;
        if (request.live) {
            units::UnitRecord record;
            record.address = *request.live;
            (void)roster.persistent().active.append(record);
            roster.resetWorking();
        }
    }
    void handleLinkMessages() {
        while (auto m = queue.take()) (void)units::handleLinkMessage(*m, linking);
    }

    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    units::MessageQueue queue;
    ctl::ConsoleShell shell;
    units::VersionNotices notices;
    units::ControllerContext context;
    units::ManualTimers timers;
    units::Roster roster;
    units::ActiveUnits active{context, timers, nullptr};
    units::Linking linking{active, queue};
};

}  // namespace

Surface statusImage(const SkinImages& skin, int viewKind, ShownAs shownAs) {
    const bool shrunk = viewKind == kShrunkView;
    const Surface* image =
        shownAs == ShownAs::Reserved
            ? skin.image(image::kBgReserved)
            : skin.image(shrunk ? image::kGreySmallUnit : image::kBgDisconnected);
    if (!image) return {};
    if (shownAs == ShownAs::Disconnected) return *image;
    // Cut to the panel's size around the middle, where the notice sits.
    const int width = std::min(image->width(), panelWidth(viewKind));
    Surface out(width, std::min(image->height(), panelHeight(viewKind)));
    copy(out, 0, 0, *image, (image->width() - width) / 2, 0, width, out.height());
    return out;
}

RenderResult renderPanel(const SkinImages& skin, const RenderRequest& request) {
    RenderResult result;
    if (request.shownAs != ShownAs::Panel) {
        result.image = statusImage(skin, request.viewKind, request.shownAs);
        result.ok = !result.image.empty();
        if (!result.ok) result.error = "the skin has no picture for that unit status";
        return result;
    }

    auto session = std::make_unique<Session>(request);
    if (request.live && !link::ok(session->transport.startNetwork())) {
        result.error = "cannot start the network";
        return result;
    }
    (void)session->active.applyActiveList(session->roster);
    (void)session->linking.adoptUnitLinks();
    session->handleLinkMessages();
    units::UnitController* controller = session->active.controller(0);
    if (!controller) {
        result.error = "no unit";
        return result;
    }
    if (request.live && controller->status() != units::unit_status::kAvailable) {
        result.error = "the unit did not answer (status " + std::to_string(controller->status()) + ")";
        return result;
    }
    if (!request.live) controller->record().setName(request.unitName);

    persist::ActiveSettingsUnits units(session->active);
    if (!request.settingsFile.empty()) {
        const persist::FileResult r = persist::loadUnitFile(request.settingsFile, 0, units,
                                                            session->linking, session->shell);
        if (!persist::ok(r)) {
            result.error = std::string("cannot load the settings file: ") + persist::resultText(r);
            return result;
        }
    }
    for (const auto& edit : request.edits) {
        units::ParameterImage image = controller->current();
        const ctl::EditResult r = ctl::applyEdit(image, edit, controller->catalogue());
        if (!r.ok) {
            result.error = r.message;
            return result;
        }
        (void)controller->edit([&](units::ParameterImage& im) {
            im = image;
            return true;
        });
    }
    // A lit session-saver LED needs the channel's indicator byte, or the
    // strip's refresh puts it out again.
    (void)controller->edit([&](units::ParameterImage& im) {
        for (int c = 0; c < 4; ++c)
            if (request.saverLit[static_cast<std::size_t>(c)]) im.setSessionSaverByte(c, 1);
        return true;
    });
    for (int c = 0; c < 4; ++c)
        if (request.links[static_cast<std::size_t>(c)] != 0)
            session->linking.onLinkAssigned(c, request.links[static_cast<std::size_t>(c)]);
    session->handleLinkMessages();

    NullWidgetWindow window;
    NoFileActions files;
    PanelServices services{session->queue, session->shell, session->linking, files, skin};
    UnitPanel panel(services, window, *controller, 0, request.viewKind);
    controller->attachViews(&panel);
    if (request.live) {
        for (int i = 0; i < request.livePolls; ++i) {
            (void)controller->pollUnit();
            platform::MicroClock::process().sleepMicros(100'000);
        }
    } else {
        for (int c = 0; c < 4; ++c) {
            const auto i = static_cast<std::size_t>(c);
            panel.showMeter(c, request.meters[i]);
            panel.showClip(c, request.clips[i]);
            panel.showSessionSaverIndicator(c, request.saverLit[i]);
        }
        panel.showClockLock(request.lock);
    }
    panel.refresh(false);
    result.image = panel.backBuffer();
    controller->attachViews(nullptr);
    result.ok = true;
    return result;
}

}  // namespace quadrel::surface
