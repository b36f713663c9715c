// The program's panels: a UnitPanel behind the AppPanel the main window's
// logic uses, attached to its controller as the unit's views for its life.
#include <memory>
#include <vector>

#include "surface/app/app_panel.h"
#include "surface/panel/unit_panel.h"

namespace quadrel::app {

namespace {

// Forwards each AppPanel call to the owned UnitPanel. It translates only where the two differ: the
// click result is cast between enums, redrawMaster redraws the whole panel, and redrawClip reads
// the clip state from the controller.
class UnitPanelAdapter final : public AppPanel {
public:
    UnitPanelAdapter(surface::PanelServices& services, surface::WidgetWindow& window,
                     units::UnitController& controller, int unitIndex, int view)
        : controller_(controller), panel_(services, window, controller, unitIndex, view) {
        // While this adapter lives, the controller's views are this panel. The destructor detaches
        // them, so the controller is not left holding a destroyed panel.
        controller_.attachViews(&panel_);
    }
    ~UnitPanelAdapter() override { controller_.attachViews(nullptr); }

    const surface::Surface& backBuffer() const override { return panel_.backBuffer(); }
    std::vector<surface::Rect> takeDirty() override { return panel_.takeDirty(); }
    // The cast relies on the panel's click result using the same numbers as UnitClick: 0 none, 1
    // control, 2 knob pressed.
    UnitClick click(int x, int y) override { return static_cast<UnitClick>(panel_.click(x, y)); }
    bool dragKnob(int dx, int dy, bool leftButtonDown) override {
        // With no pressed knob the drag is reported as ended, so the pane stops dragging.
        surface::CSKnob* knob = panel_.pressedKnob();
        return !knob || knob->drag(dx, dy, leftButtonDown);
    }
    bool key(surface::EditKey key) override { return panel_.key(key); }
    bool character(char c) override { return panel_.character(c); }
    bool hasSelectedBox() const override { return panel_.hasSelectedBox(); }
    void commitSelectedBox() override { panel_.commitSelectedBox(); }

    void notification(int controlId, int controlTag, std::uint32_t message, int delta) override {
        panel_.notification(controlId, controlTag, message, delta);
    }
    void showLink(int channel, int bus) override { panel_.showLink(channel, bus); }
    void changeView(int view) override { panel_.changeView(view); }
    void updateEditedIndicator() override { panel_.updateEditedIndicator(); }
    bool editedShown() override { return panel_.editedShown(); }
    void redrawMaster() override { panel_.redrawPanel(); }
    void redrawStrip(int channel) override { panel_.redrawStrip(channel); }
    std::string modelToRemove() const override { return panel_.modelToRemove(); }
    void redrawClip(int channel) override {
        // The clip state is read from the controller at redraw time, so the panel always shows the
        // current value.
        panel_.showClip(channel, controller_.indicators(channel).clip);
    }

private:
    units::UnitController& controller_;
    surface::UnitPanel panel_;
};

}  // namespace

// The returned factory holds `services` by reference, so services must outlive every panel it
// makes.
PanelFactory unitPanelFactory(surface::PanelServices& services) {
    return [&services](units::UnitController& controller, int unitIndex, int view,
                       surface::WidgetWindow& window) -> std::unique_ptr<AppPanel> {
        return std::make_unique<UnitPanelAdapter>(services, window, controller, unitIndex, view);
    };
}

}  // namespace quadrel::app
