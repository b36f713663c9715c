#include "surface/app/view_geometry.h"

namespace quadrel::app {

UnitLook lookOf(std::uint32_t status) {
    if (status > 99) return UnitLook::Panel;
    if (status == 90) return UnitLook::Reserved;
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
    const int left = (pictureWidth - kShrunkUnitWidth) / 2;
    return left > 0 ? left : 0;
}

// The small disconnected picture draws its buttons a unit's crop to the left
// of where the full-size pictures have them, like the reserved crop, so
// both shrunk pictures answer at the same places.
surface::Rect reconnectArea(int view, UnitLook) {
    if (!isShrunk(view)) return kReconnectExpanded;
    return shifted(kReconnectExpanded, -reservedCropLeft(kExpandedUnitWidth, view));
}

surface::Rect removeArea(int view, UnitLook) {
    if (!isShrunk(view)) return kRemoveExpanded;
    return shifted(kRemoveExpanded, -reservedCropLeft(kExpandedUnitWidth, view));
}

}  // namespace quadrel::app
