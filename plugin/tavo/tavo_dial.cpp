/*
 * Implements the picture dial: construction reads its settings from the placement, the mouse
 * handlers drive one of two drag helpers from mouseDown to mouseUp, and draw copies one knob
 * frame, plus the scale on a two-mode dial, out of strips cached offscreen. Drags work in dial
 * values, the control's values bit-inverted when the dial is reversed, and send() inverts them
 * back before setting the control. tracking_ marks a drag between beginTouch and endTouch and also
 * selects the lit scale. An Alt-click only sets the default, and the rest of that press is
 * ignored.
 */
#include "plugin/tavo/tavo_dial.h"

#include <algorithm>

namespace quadrel::plugin {

// Modes is clamped to 1 or 2; the dial counts as rotary when a CW or CCW key is present, even with
// value 0.
CZemDialControlEditor::CZemDialControlEditor(const fw::ViewPlacement& placement)
    : ControlEditor(placement),
      basePicture_(placement.number("BasePictureID", 0)),
      pictures_(placement.number("NumberOfPictures", 0)),
      modes_(std::clamp(placement.number("Modes", 1), 1, 2)),
      maskNumber_(placement.number("MaskNum", 0)),
      maskType_(placement.number("MaskType", 0)),
      normalDrag_(placement.number("NormalDragMultiplyer", 1)),
      fineDrag_(placement.number("CommandDrawMultiplyer", 1)),
      ccw_(placement.number("CCW", 0)),
      cw_(placement.number("CW", 0)),
      rotary_(placement.has("CW") || placement.has("CCW")),
      reversed_(placement.has("Backwards")),
      steps_(dial::stepsOf(pictures_)) {}

int CZemDialControlEditor::frameIndex() const { return dial::frameOf(value(), pictures_, rotary_, reversed_); }

void CZemDialControlEditor::setMode(int mode) {
    // A one-mode dial always stays in mode 0; it is redrawn only when the mode really changes.
    mode = std::clamp(mode, 0, modes_ - 1);
    if (mode == mode_) return;
    mode_ = mode;
    invalidate();
}

void CZemDialControlEditor::send(fw::ControlValue dialValue) {
    // On a reversed dial, ~ maps the dial value back to a control value, undoing dialValue().
    setControlValue(reversed_ ? ~dialValue : dialValue);
    invalidate();
}

bool CZemDialControlEditor::mouseDown(int x, int y, fw::Modifiers modifiers) {
    // A dial with fewer than two pictures takes no clicks.
    if (!valid()) return false;
    update();
    if (modifiers.alt) {
        if (const fw::Control* c = control()) setControlValue(c->defaultValue());
        // No touch begins and tracking_ stays false, so drags are ignored and mouseUp calls no
        // endTouch for this press.
        awaitingRelease_ = true;
        return true;
    }
    beginTouch();
    tracking_ = true;
    const fw::ControlValue start = dialValue(value());
    const surface::Rect& f = frame();
    if (context() && context()->rotaryKnobs()) {
        const double cx = f.left + f.width() / 2.0, cy = f.top + f.height() / 2.0;
        // Uses the dial's CCW and CW angles when either is positive, otherwise 150 for both;
        // example: CCW 120 and CW 0 gives 120 and 0, not 150.
        turn_.emplace(start, ccw_ > 0 || cw_ > 0 ? ccw_ : 150.0, ccw_ > 0 || cw_ > 0 ? cw_ : 150.0, cx, cy, x, y);
    } else {
        linear_.emplace(start, x, y);
    }
    invalidate();  // the scale lights while the dial is worked
    return true;
}

void CZemDialControlEditor::mouseDrag(int x, int y, fw::Modifiers modifiers) {
    if (awaitingRelease_ || !tracking_) return;
    if (linear_) {
        const fw::ControlValue before = linear_->value();
        // Control held picks the fine factor; the control is set only when the drag actually moved
        // the value.
        const int factor = modifiers.control ? fineDrag_ : normalDrag_;
        const fw::ControlValue next = linear_->moveTo(x, y, dial::dragMultiplier(factor, control() != nullptr));
        if (next != before) send(next);
    } else if (turn_) {
        const double before = turn_->angle();
        const fw::ControlValue next = turn_->moveTo(x, y, modifiers.control);
        // A turn is judged by its angle, so the value is sent whenever the angle moved.
        if (turn_->angle() != before) send(next);
    }
}

void CZemDialControlEditor::mouseUp(int, int, fw::Modifiers) {
    // Cleared on every release, so the next press works even after an Alt-click.
    awaitingRelease_ = false;
    if (!tracking_) return;
    tracking_ = false;
    linear_.reset();
    turn_.reset();
    endTouch();
    invalidate();
}

void CZemDialControlEditor::draw(surface::Surface& target) {
    const surface::Rect& f = frame();
    if (!valid()) return;
    fw::EditorContext& ctx = *context();
    // Built once per key: one 55-pixel column per mode from picture basePicture_ + m, 51 pixels
    // per frame down; a missing picture leaves its column black.
    const surface::Surface& knobs = ctx.offscreen(knobStripKey(), [&] {
        surface::Surface strip(kKnobWidth * modes_, kKnobHeight * pictures_, surface::kBlack);
        for (int m = 0; m < modes_; ++m)
            if (auto picture = ctx.picture(basePicture_ + m)) surface::copy(strip, m * kKnobWidth, 0, *picture);
        return strip;
    });
    if (modes_ == 2) {
        // The knob key formula with base 531, mask 0 and two pictures.
        const int key = kFirstScalePicture + 2 * 1048576;
        const surface::Surface& scales = ctx.offscreen(key, [&] {
            surface::Surface strip(kScaleWidth * 2, kScaleHeight * 2, surface::kBlack);
            for (int m = 0; m < 2; ++m)
                if (auto picture = ctx.picture(kFirstScalePicture + m)) surface::copy(strip, m * kScaleWidth, 0, *picture);
            return strip;
        });
        // The column follows the mode; the lit scale 73 pixels down is used while tracking, and
        // the copy is clipped to the frame.
        surface::copy(target, f.left, f.top, scales, mode_ * kScaleWidth, tracking_ ? kScaleHeight : 0,
                      std::min(f.width(), kScaleWidth), std::min(f.height(), kScaleHeight));
    }
    // The knob is centred in the frame; its source column follows the mode and its row the value's
    // frame.
    const int x = f.left + (f.width() - kKnobWidth) / 2, y = f.top + (f.height() - kKnobHeight) / 2;
    surface::copy(target, x, y, knobs, mode_ * kKnobWidth, frameIndex() * kKnobHeight, kKnobWidth, kKnobHeight);
}

}  // namespace quadrel::plugin
