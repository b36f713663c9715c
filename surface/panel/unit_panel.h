// UnitPanel: one active unit on screen — the master section and four channel
// strips, expanded (396 x 630) or shrunk (252 x 531), drawn into the panel's
// own back buffer. The panel turns clicks, knob drags, typed text and popup
// choices into edits of the unit's current image (through its controller,
// which sets the dirty flag; the unit's worker sends the difference) and into
// messages to the main window (links: msg::kLinkAssigned,
// msg::kAbsoluteLinkChange, msg::kRelativeLinkChange; plug-in events:
// msg::kChannelChanged; emulation jobs). It never talks to the unit itself.
//
// It is also the unit's views: the controller's poll shows meters, clip,
// session-saver and lock LEDs and asks for redraws through UnitViews.
//
// UI thread only. The panel keeps references to its services, window and
// controller; the owner destroys the panel (after detaching it from the
// controller) before any of them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "surface/panel/channel_strip.h"
#include "surface/panel/master_section.h"
#include "surface/panel/panel_services.h"
#include "graphics/raster/surface.h"
#include "surface/widgets/cs_text_box.h"
#include "surface/widgets/widget_window.h"
#include "units/unit_controller.h"
#include "units/unit_views.h"

namespace quadrel::surface {

// What a click did.
enum class ClickResult { None = 0, Control = 1, KnobPressed = 2 };

class UnitPanel final : public units::UnitViews {
public:
    // Builds the back buffer, the master section and the strips, and paints.
    // `controller` belongs to the active table entry of unit `unitIndex`.
    UnitPanel(PanelServices& services, WidgetWindow& window, units::UnitController& controller,
              int unitIndex, int viewKind);
    ~UnitPanel() override;
    UnitPanel(const UnitPanel&) = delete;
    UnitPanel& operator=(const UnitPanel&) = delete;

    // Rebuilds everything in another view kind; both shown images are
    // forgotten so everything is drawn anew.
    void changeView(int viewKind);
    int viewKind() const { return viewKind_; }
    int unitIndex() const { return unitIndex_; }
    units::UnitController& controller() { return controller_; }

    const Surface& backBuffer() const { return buffer_; }
    // Where the back buffer was drawn since the last call (panel
    // coordinates); nothing is left marked afterwards.
    std::vector<Rect> takeDirty() { return buffer_.takeDirty(); }
    // Draws everything into the back buffer.
    void paint();
    // Redraws the master section when the unit's words changed (or forced),
    // each strip whose channel changed (or forced), then takes the current
    // image as shown.
    void refresh(bool force);

    // Panel coordinates. A knob press starts a drag: pressedKnob() is the
    // knob the main window then feeds mouse moves to.
    ClickResult click(int x, int y);
    CSKnob* pressedKnob() { return pressedKnob_; }
    // The widget notifications (msg::kButtonPressed, msg::kKnobTurned with its
    // delta, msg::kKnobReleased) for a control of this panel.
    void notification(int controlId, int channelTag, std::uint32_t message, int delta);
    // Keys for the selected text box; false when no box of this panel is
    // selected (the key is then someone else's).
    bool key(EditKey key);
    bool character(char c);
    bool hasSelectedBox() const;
    // Commits the selected box as if Enter had been pressed.
    void commitSelectedBox();

    // The link box of a channel shows its bus (expanded view only).
    void showLink(int channel, int bus);
    // The edited indicator follows the unit (lit after an edit until saved).
    void updateEditedIndicator();
    bool editedShown() const { return master_->edited.currentFrame() == 1; }

    // UnitViews (called by the controller on the UI thread).
    void showMeter(int channel, double level) override;
    void showClip(int channel, units::ClipState state) override;
    void showSessionSaverIndicator(int channel, bool lit) override;
    void showClockLock(bool lit) override;
    void showModelLabel(int channel, const std::string& label) override;
    void redrawStrip(int channel) override;
    void relabelChannel(int channel, const std::string& name) override;
    void redrawPanel() override;
    void relabelUnit(const std::string& name) override;

    // The model the user chose to remove with "Remove Single Emulation...",
    // for the removal job.
    const std::string& modelToRemove() const { return modelToRemove_; }

    // For tests and the renderer.
    MasterSection& master() { return *master_; }
    ChannelStrip& strip(int channel) { return *strips_[static_cast<std::size_t>(channel)]; }

private:
    void build();
    // Edits the current image; true (and the dirty flag set, the edited
    // indicator lit) when `change` returned true.
    template <class F>
    bool editImage(F&& change);
    void post(std::uint32_t message, std::int64_t first, std::int64_t second);
    void postEvent(std::int64_t code, int channel);
    void announceChannel(int channel);
    int bus(int channel) const;
    void postLinkChange(int channel);
    void lightEdited();

    void onButton(int controlId, int channel);
    void onKnobTurned(int controlId, int channel, int delta);
    void onKnobReleased(int controlId, int channel);
    void commitBox(CSTextBox& box, int channel);
    void inputPopup(int channel);
    void linkPopup(int channel);
    void modelPopup(int channel);
    void sampleRatePopup();
    void systemSetupPopup();
    void applySampleRate(int command);
    void applyClockSource(int command);

    PanelServices& services_;
    WidgetWindow& window_;
    units::UnitController& controller_;
    const int unitIndex_;
    int viewKind_;
    Surface buffer_;
    std::unique_ptr<MasterSection> master_;
    std::array<std::unique_ptr<ChannelStrip>, units::kChannels> strips_;
    CSKnob* pressedKnob_ = nullptr;
    // The gain or harmonics value at the first turn of the current drag.
    bool startCaptured_ = false;
    int startValue_ = 0;
    // The text box last selected in this panel, and its channel (-1 master).
    CSTextBox* selectedBox_ = nullptr;
    int selectedChannel_ = -1;
    bool editedByPanel_ = false;
    std::string modelToRemove_;
};

}  // namespace quadrel::surface
