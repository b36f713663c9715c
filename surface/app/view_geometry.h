// The sizes the main window is built from: a unit's width W and height H in
// each view kind (expanded 10, shrunk 11), and the placement of the Reconnect
// and Remove buttons on the picture of a disconnected or reserved unit.
#pragma once

#include "surface/raster/surface.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::app {

using surface::kExpandedView;
using surface::kShrunkView;

inline constexpr int kExpandedUnitWidth = 396;
inline constexpr int kExpandedUnitHeight = 630;
inline constexpr int kShrunkUnitWidth = 252;
inline constexpr int kShrunkUnitHeight = 531;

constexpr bool isShrunk(int view) { return view == kShrunkView; }
constexpr int unitWidth(int view) { return isShrunk(view) ? kShrunkUnitWidth : kExpandedUnitWidth; }
constexpr int unitHeight(int view) { return isShrunk(view) ? kShrunkUnitHeight : kExpandedUnitHeight; }

// What a unit slot of the units pane shows, by the unit's status: its live
// panel above 99, the reserved picture at 90, else the disconnected picture.
enum class UnitLook { Panel, Reserved, Disconnected };
UnitLook lookOf(std::uint32_t status);
// Whether a click on the unit goes to the Reconnect and Remove buttons
// (statuses 90 to 99); a click on any other unit that is not live does
// nothing.
constexpr bool offersRecovery(std::uint32_t status) { return status >= 90 && status <= 99; }

// The buttons on the disconnected and reserved pictures, in unit
// coordinates (`look` is Reserved or Disconnected): where each picture draws
// them, in each view.
surface::Rect reconnectArea(int view, UnitLook look);
surface::Rect removeArea(int view, UnitLook look);

// The reserved picture is drawn full size in the expanded view; in the
// shrunk view its middle part, a unit wide, starting this far from its left.
int reservedCropLeft(int pictureWidth, int view);

}  // namespace quadrel::app
