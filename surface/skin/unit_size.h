// A unit's size on screen in each view kind: the panel (master section over
// four channel strips), the strips, and the slot a unit takes in the units
// pane. The skin's pictures are drawn to these sizes and every view reads them
// here.
#pragma once

namespace quadrel::surface {

// View kinds of panels, strips, knobs and boxes.
inline constexpr int kExpandedView = 10;
inline constexpr int kShrunkView = 11;

inline constexpr int kMasterHeight = 87;  // the master section, in both views

struct UnitSize {
    int view;
    int width, height;             // the whole unit
    int stripWidth, stripHeight;   // one channel strip, below the master section
};

inline constexpr UnitSize kUnitSizes[] = {
    {kExpandedView, 396, 630, 99, 543},
    {kShrunkView, 252, 531, 63, 443},
};

// Any view kind but the shrunk one is drawn expanded.
constexpr const UnitSize& unitSize(int view) {
    return view == kShrunkView ? kUnitSizes[1] : kUnitSizes[0];
}

static_assert(kUnitSizes[0].width == 4 * kUnitSizes[0].stripWidth);
static_assert(kUnitSizes[1].width == 4 * kUnitSizes[1].stripWidth);
static_assert(kUnitSizes[0].height == kMasterHeight + kUnitSizes[0].stripHeight);

}  // namespace quadrel::surface
