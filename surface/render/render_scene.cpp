/*
 * Builds the picture that quadrel-render writes. For a disconnected or reserved unit it just cuts
 * a skin image. For a panel it sets up a UnitSession, either as a placeholder or on a live unit,
 * and changes the parameter image in a fixed order: the settings file first, then each edit by
 * name, the session-saver bytes, and the link buses. It then attaches a UnitPanel with a null
 * window, lets it draw, and takes its back buffer. Any failure along the way returns at once with
 * a user-facing error and ok left false.
 */
#include "surface/render/render_scene.h"

#include <memory>

#include "link/udp_transport.h"
#include "persist/files/active_settings_units.h"
#include "persist/files/settings_file_io.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "surface/panel/unit_panel.h"
#include "surface/skin/image_ids.h"
#include "units/edit_by_name.h"
#include "units/unattended_shell.h"
#include "units/unit_session.h"

namespace quadrel::surface {

namespace {

// The renderer's own network: started only for a live unit, before the
// session sets the unit up.
struct Network {
    // The transport holds the POSIX network and the process clock. It is always built, because
    // UnitSession needs one, but renderPanel starts it only for a live unit.
    platform::PosixNetwork posix;
    link::UdpTransport transport{posix, platform::MicroClock::process()};
};

}  // namespace

// Reserved uses the same expanded image in both views. Disconnected picks the shrunk grey picture
// or the expanded background and returns it whole.
Surface statusImage(const SkinImages& skin, int viewKind, ShownAs shownAs) {
    const bool shrunk = viewKind == kShrunkView;
    const Surface* image =
        shownAs == ShownAs::Reserved
            ? skin.image(image::kBgReserved)
            : skin.image(shrunk ? image::kGreySmallUnit : image::kBgDisconnected);
    if (!image) return {};
    if (shownAs == ShownAs::Disconnected) return *image;
    // Cut to the panel's size around the middle, where the notice sits.
    const int width = std::min(image->width(), unitSize(viewKind).width);
    Surface out(width, std::min(image->height(), unitSize(viewKind).height));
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

    // Declared before the session, which refers to its transport, so it is destroyed after the
    // session.
    auto network = std::make_unique<Network>();
    if (request.live && !link::ok(network->transport.startNetwork())) {
        result.error = "cannot start the network";
        return result;
    }
    units::UnattendedShell shell;
    shell.yesNo = false;
    // A placeholder unit (no network at all) or the live unit at an address.
    auto session = std::make_unique<units::UnitSession>(network->transport, request.live, shell);
    units::UnitController* controller = &session->controller();
    // A placeholder unit is never checked; a live unit has to be Available by this point, or
    // nothing is drawn.
    if (request.live && controller->status() != units::UnitStatus::Available) {
        result.error = "the unit did not answer (status " + std::to_string(link::code(controller->status())) + ")";
        return result;
    }
    // Only the placeholder takes --name; a live unit keeps the name it reports.
    if (!request.live) controller->record().setName(request.unitName);

    persist::ActiveSettingsUnits units(session->active());
    if (!request.settingsFile.empty()) {
        const persist::FileResult r = persist::loadUnitFile(request.settingsFile, 0, units,
                                                            session->linking(), shell);
        if (!persist::ok(r)) {
            result.error = std::string("cannot load the settings file: ") + persist::resultText(r);
            return result;
        }
    }
    // Each edit is applied to a copy of the current image, checked against the catalogue, and only
    // then written back. A failed edit returns, but the edits before it stay applied. Because the
    // edits come after the file, they override its values.
    for (const auto& edit : request.edits) {
        units::ParameterImage image = controller->current();
        const units::EditResult r = units::applyEdit(image, edit, controller->catalogue());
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
    // A bus of 0 means no link, so those channels are skipped.
    for (int c = 0; c < 4; ++c)
        if (request.links[static_cast<std::size_t>(c)] != 0)
            session->linking().onLinkAssigned(c, request.links[static_cast<std::size_t>(c)]);
    session->handleMessages();

    NullWidgetWindow window;
    NoFileActions files;
    PanelServices services{session->messages(), shell, session->linking(), files, skin};
    UnitPanel panel(services, window, *controller, 0, request.viewKind);
    // The panel is detached again before return, because the panel is a local and is destroyed
    // before the session that owns the controller.
    controller->attachViews(&panel);
    if (request.live) {
        // Each poll is followed by a 100 ms pause, so the default 5 polls take about half a
        // second. The meters and LEDs come from the unit, not from the request.
        for (int i = 0; i < request.livePolls; ++i) {
            (void)controller->pollUnit();
            platform::MicroClock::process().sleepMicros(100'000);
        }
    } else {
        // A placeholder has no poll, so the indicators from the request are pushed into the panel
        // directly.
        for (int c = 0; c < 4; ++c) {
            const auto i = static_cast<std::size_t>(c);
            panel.showMeter(c, request.meters[i]);
            panel.showClip(c, request.clips[i]);
            panel.showSessionSaverIndicator(c, request.saverLit[i]);
        }
        panel.showClockLock(request.lock);
    }
    // The image is taken from the panel's back buffer once this refresh has drawn it.
    panel.refresh(false);
    result.image = panel.backBuffer();
    controller->attachViews(nullptr);
    result.ok = true;
    return result;
}

}  // namespace quadrel::surface
