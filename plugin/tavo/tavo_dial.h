// CZemDialControlEditor: the picture-strip dial of the gain and the
// harmonics. Its knob pictures (one strip of N frames per mode, 55 x 51 each,
// kept side by side offscreen) show the frame of the control's value; a
// two-mode dial also shows the scale of its mode (pictures 531 and 532,
// 77 x 146: the scale above, the scale lit while the dial is worked below).
//
// Mouse: Alt-click sets the control's default; a drag moves the value
// linearly (or, when the host chose so, by turning around the dial); the
// host hears that the control is touched while the dial is worked.
#pragma once

#include <optional>

#include "plugin/framework/control_editors.h"
#include "plugin/tavo/tavo_dial_math.h"
#include "plugin/tavo/tavo_view_hooks.h"

namespace quadrel::plugin {

namespace fw = framework;

class CZemDialControlEditor final : public fw::ControlEditor, public GainModeTarget {
public:
    static constexpr int kKnobWidth = 55;
    static constexpr int kKnobHeight = 51;
    static constexpr int kScaleWidth = 77;
    static constexpr int kScaleHeight = 73;
    static constexpr int kFirstScalePicture = 531;

    explicit CZemDialControlEditor(const fw::ViewPlacement& placement);

    int basePicture() const { return basePicture_; }
    int numberOfPictures() const { return pictures_; }
    int modes() const { return modes_; }
    int mode() const { return mode_; }
    bool rotary() const { return rotary_; }
    bool reversed() const { return reversed_; }
    int normalDragMultiplier() const { return normalDrag_; }
    int fineDragMultiplier() const { return fineDrag_; }
    const dial::Steps& steps() const { return steps_; }
    // A dial needs two pictures at least.
    bool valid() const { return pictures_ >= 2; }
    // The frame the control's value shows now.
    int frameIndex() const;
    bool tracking() const { return tracking_; }

    // 0 microphone, 1 line or digital: switches the pictures, not the value.
    void setMode(int mode);
    void setGainMode(int mode) override { setMode(mode); }
    // The offscreen key of the knob strip: base + mask x 1024 + N x 1048576.
    int knobStripKey() const { return basePicture_ + maskNumber_ * 1024 + pictures_ * 1048576; }

protected:
    bool mouseDown(int x, int y, fw::Modifiers modifiers) override;
    void mouseDrag(int x, int y, fw::Modifiers modifiers) override;
    void mouseUp(int x, int y, fw::Modifiers modifiers) override;
    void draw(surface::Surface& target) override;

private:
    // The control value as the dial counts it (inverted when reversed), and
    // back.
    fw::ControlValue dialValue(fw::ControlValue controlValue) const { return reversed_ ? ~controlValue : controlValue; }
    void send(fw::ControlValue dialValue);

    int basePicture_;
    int pictures_;
    int modes_;
    int maskNumber_;
    int maskType_;
    int normalDrag_;
    int fineDrag_;
    double ccw_;
    double cw_;
    bool rotary_;
    bool reversed_;
    dial::Steps steps_;
    int mode_ = 0;

    bool tracking_ = false;
    bool awaitingRelease_ = false;  // after an Alt-click
    std::optional<dial::LinearDrag> linear_;
    std::optional<dial::RotaryDrag> turn_;
};

}  // namespace quadrel::plugin
