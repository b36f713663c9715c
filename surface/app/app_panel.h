// AppPanel: a unit panel as the main window's logic uses it — what the units
// pane needs (PaneUnit) plus the widget notifications routed to it, its link
// boxes, its view kind and its edited indicator. The program's panels are
// UnitPanels (makeUnitPanel); tests of the window logic may give their own.
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "surface/app/units_pane.h"
#include "surface/panel/panel_services.h"
#include "surface/widgets/widget_window.h"
#include "units/unit_controller.h"

namespace quadrel::app {

class AppPanel : public PaneUnit {
public:
    // msg::kButtonPressed, msg::kKnobTurned (with its delta) or
    // msg::kKnobReleased for control `controlId` with tag `controlTag`.
    virtual void notification(int controlId, int controlTag, std::uint32_t message, int delta) = 0;
    // The link box of channel 0-3 shows the bus (expanded view only).
    virtual void showLink(int channel, int bus) = 0;
    virtual void changeView(int view) = 0;
    // The edited indicator follows the unit's flag, which the unit's worker keeps.
    virtual void updateEditedIndicator() = 0;
    // Whether the edited indicator is lit now.
    virtual bool editedShown() = 0;
    // A plug-in changed the unit: the master section, a strip or its clip
    // indicator show the current state again.
    virtual void redrawMaster() {}
    virtual void redrawStrip(int /*channel*/) {}
    virtual void redrawClip(int /*channel*/) {}
    // The model the user confirmed for removal in the Emulations submenu
    // (empty when none).
    virtual std::string modelToRemove() const { return {}; }
};

// Builds the panel of unit `unitIndex` (its controller, view kind and widget
// window) and attaches it to the controller as its views; the panel detaches
// itself when it is destroyed, which must happen before the controller goes.
using PanelFactory = std::function<std::unique_ptr<AppPanel>(
    units::UnitController& controller, int unitIndex, int view, surface::WidgetWindow& window)>;

// The program's panels: UnitPanels over `services`, which outlive them.
PanelFactory unitPanelFactory(surface::PanelServices& services);

}  // namespace quadrel::app
