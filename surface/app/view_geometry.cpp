#include "surface/app/view_geometry.h"

namespace quadrel::app {

UnitLook lookOf(units::UnitStatus status) {
    if (link::showsPanel(status)) return UnitLook::Panel;
    if (status == units::UnitStatus::Reserved) return UnitLook::Reserved;
    return UnitLook::Disconnected;
}

namespace {
// Where the full-size pictures draw their two buttons.
constexpr surface::Rect kReconnectExpanded{115, 268, 180, 283};
constexpr surface::Rect kRemoveExpanded{226, 269, 281, 279};

surface::Rect shifted(surface::Rect r, int dx) {
    return surface::Rect{r.left + dx, r.top, r.right + dx, r.bottom};
}
}  // namespace

int reservedCropLeft(int pictureWidth, int view) {
    if (!isShrunk(view)) return 0;
    const int left = (pictureWidth - unitWidth(kShrunkView)) / 2;
    return left > 0 ? left : 0;
}

// Shrunk, the small disconnected picture has two large buttons of its own;
// the reserved picture is the middle of the full-size one, so its buttons
// move left by the crop.
namespace {
constexpr surface::Rect kReconnectShrunkDisconnected{30, 164, 228, 212};
constexpr surface::Rect kRemoveShrunkDisconnected{28, 249, 228, 296};
}  // namespace

surface::Rect reconnectArea(int view, UnitLook look) {
    if (!isShrunk(view)) return kReconnectExpanded;
    if (look == UnitLook::Disconnected) return kReconnectShrunkDisconnected;
    return shifted(kReconnectExpanded, -reservedCropLeft(unitWidth(kExpandedView), view));
}

surface::Rect removeArea(int view, UnitLook look) {
    if (!isShrunk(view)) return kRemoveExpanded;
    if (look == UnitLook::Disconnected) return kRemoveShrunkDisconnected;
    return shifted(kRemoveExpanded, -reservedCropLeft(unitWidth(kExpandedView), view));
}

}  // namespace quadrel::app
