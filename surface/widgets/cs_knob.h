// CSKnob: a rotary knob drawn from a vertical frame strip, with its value box
// below it. A press in the knob starts a drag; the drag reports value deltas
// relative to the value at the press (msg::kKnobTurned) and its end (msg::kKnobReleased), and the
// owner decides the new value. Typed values are applied through the knob
// (applyTypedText), which gives the bits to merge into the channel word.
// UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "graphics/raster/surface.h"
#include "surface/widgets/control_ids.h"
#include "surface/widgets/cs_control.h"
#include "surface/widgets/cs_font_handler.h"
#include "surface/widgets/cs_text_box.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::surface {

class CSKnob : public CSControl {
public:
    CSKnob() = default;
    ~CSKnob() override = default;
    CSKnob(const CSKnob&) = delete;
    CSKnob& operator=(const CSKnob&) = delete;

    // `frameTable` empty: frame = value - minimum. Value = minimum; the value
    // box (id 43 for knob 30, else 44; text "--", black) sits at (x + 3,
    // y + 63) expanded or (x - 3, y + 56) shrunk.
    void setup(std::span<const int> frameTable, WidgetWindow* owner, const Surface* strip,
               Surface* target, float minimum, float maximum, const Surface* valueBox,
               const Surface* valueBoxEdit, unsigned frameCount, int controlTag, int controlId,
               int viewKind, int x, int y);
    // Takes another table, strip and range unless `frameTable` is the one
    // bound already (the frame height assumes 15 frames); the value stays,
    // unclamped, until the owner sets the next one (meanwhile the nearest
    // frame of the table shows).
    void rebind(std::span<const int> frameTable, const Surface* strip, float minimum,
                float maximum);
    // Clamped to the range; dirty; drawn.
    void setValue(float value);
    // The value's frame when dirty (or forced, after the owner painted the
    // background over it), then the value box and its text.
    void draw(bool force = false);
    // Draws the value box and its text only.
    void drawValueText();

    // 2 (a drag starts) when the point is inside the knob, else 0.
    int press(int x, int y);
    // dx, dy from the press point. Button down: posts msg::kKnobTurned with the delta
    // unless both are 0; returns false. Button up: posts msg::kKnobReleased, ends the
    // drag, returns true.
    bool drag(int dx, int dy, bool leftButtonDown);

    // A typed value (or a refresh from the state) for a channel with input
    // kind 0 Mic, 1 Line, 2 Digi: parsed, clamped, shown, and returned as the
    // channel word's bits of this knob.
    std::uint32_t applyTypedText(int inputKind, std::string_view text);

    float value() const { return value_; }
    float minimum() const { return minimum_; }
    float maximum() const { return maximum_; }
    bool dragging() const { return dragging_; }
    bool dirty() const { return dirty_; }
    int controlId() const { return controlId_; }
    int controlTag() const { return controlTag_; }
    Rect bounds() const { return bounds_; }
    std::span<const int> frameTable() const { return frameTable_; }
    const Surface* strip() const { return strip_; }
    // The frame the current value shows.
    int frame() const;
    CSTextBox& valueBox() { return *valueBox_; }
    const CSTextBox& valueBox() const { return *valueBox_; }

private:
    int controlId_ = 0;
    int x_ = 0, y_ = 0;
    WidgetWindow* owner_ = nullptr;
    Surface* target_ = nullptr;
    const Surface* strip_ = nullptr;
    const Surface* valueBoxImage_ = nullptr;
    bool dirty_ = false;
    bool valueTextDirty_ = false;
    bool dragging_ = false;
    int controlTag_ = 0;
    int frameWidth_ = 0, frameHeight_ = 0;
    int valueBoxWidth_ = 0, valueBoxHeight_ = 0;
    std::span<const int> frameTable_;
    int viewKind_ = kExpandedView;
    Rect bounds_;
    Rect valueBoxRect_;
    float minimum_ = 0.0f, maximum_ = 0.0f, value_ = -1.0f, dragStart_ = 0.0f;
    std::unique_ptr<CSFontHandler> font_;
    std::unique_ptr<CSTextBox> valueBox_;
};

}  // namespace quadrel::surface
