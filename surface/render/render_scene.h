// What the headless renderer draws: one unit panel, expanded or shrunk, from
// a parameter image (edits by name, a unit settings file) or a live unit,
// with the indicators the poll would show, or the picture a disconnected or
// reserved unit is shown as.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipv4.h"
#include "graphics/raster/surface.h"
#include "surface/skin/skin_images.h"
#include "units/unit_views.h"

namespace quadrel::surface {

enum class ShownAs { Panel, Disconnected, Reserved };

struct RenderRequest {
    int viewKind = 10;
    ShownAs shownAs = ShownAs::Panel;
    std::string unitName = "QUADREL";
    // Each: TARGET SETTING VALUE... in the command-line edit grammar.
    std::vector<std::vector<std::string>> edits;
    std::string settingsFile;  // a unit settings file, loaded before the edits
    std::array<double, 4> meters{};
    std::array<units::ClipState, 4> clips{};
    std::array<bool, 4> saverLit{};
    std::array<int, 4> links{};  // bus per channel, 0 none
    bool lock = false;
    // Read the unit at this address instead (polled a few times for meters).
    std::optional<platform::Ipv4Address> live;
    int livePolls = 5;
};

struct RenderResult {
    bool ok = false;
    std::string error;  // what went wrong, for the user
    Surface image;
};

// The picture for a unit that is not connected: the disconnected or reserved
// image of the view (the shrunk reserved view is the middle of the expanded
// image, cut to the panel's size). Empty when the skin lacks it.
Surface statusImage(const SkinImages& skin, int viewKind, ShownAs shownAs);

RenderResult renderPanel(const SkinImages& skin, const RenderRequest& request);

}  // namespace quadrel::surface
