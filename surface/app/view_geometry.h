// The sizes the main window is built from: a unit's width W and height H in
// each view kind (from the skin's unit sizes), and the placement of the Reconnect
// and Remove buttons on the picture of a disconnected or reserved unit.
#pragma once

#include "graphics/raster/surface.h"
#include "units/unit_record.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::app {

using surface::kExpandedView;
using surface::kShrunkView;

constexpr bool isShrunk(int view) { return view == kShrunkView; }
constexpr int unitWidth(int view) { return surface::unitSize(view).width; }
constexpr int unitHeight(int view) { return surface::unitSize(view).height; }

// What a unit slot of the units pane shows, by the unit's status: its live
// panel when the status shows one, the reserved picture when Reserved, else
// the disconnected picture. A click on a unit that is not live goes to the
// Reconnect and Remove buttons when its status offers recovery, else does
// nothing.
enum class UnitLook { Panel, Reserved, Disconnected };
UnitLook lookOf(units::UnitStatus status);
using link::offersRecovery;

// The buttons on the disconnected and reserved pictures, in unit
// coordinates (`look` is Reserved or Disconnected): where each picture draws
// them, in each view.
surface::Rect reconnectArea(int view, UnitLook look);
surface::Rect removeArea(int view, UnitLook look);

// The reserved picture is drawn full size in the expanded view; in the
// shrunk view its middle part, a unit wide, starting this far from its left.
int reservedCropLeft(int pictureWidth, int view);

}  // namespace quadrel::app
