/*
 * Sets a knob up from a frame strip, a value range and an optional frame table, then draws the
 * frame for its value together with a value box. It also turns drags and typed text into messages
 * and values. setup must come first, because it creates the font handler and value box that
 * drawing uses. A drag posts deltas without changing the value, while applyTypedText sets both the
 * value and the box text.
 */
#include "surface/widgets/cs_knob.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "surface/widgets/widget_math.h"

namespace quadrel::surface {

namespace {

// rebind splits a strip into this many frames whatever count setup was given, matching the 15
// frames of KNOB_LINE and KNOB_MIC.
constexpr int kRebindFrames = 15;  // both gain strips

// Value-box position relative to the knob.
constexpr int kValueBoxDxExpanded = 3, kValueBoxDyExpanded = 63;
constexpr int kValueBoxDxShrunk = -3, kValueBoxDyShrunk = 56;

// Values are whole numbers within a small range; keep the conversion defined
// for anything else.
int whole(float v) {
    if (std::isnan(v)) return 0;
    // Clamping before the cast keeps the float-to-int conversion defined; NaN gives 0.
    return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// A typed value as shown: the number, the box text and the bits returned to the caller.
struct Shown {
    int value;
    std::string text;
    std::uint32_t bits;
};


}  // namespace

void CSKnob::setup(std::span<const int> frameTable, WidgetWindow* owner, const Surface* strip,
                   Surface* target, float minimum, float maximum, const Surface* valueBox,
                   const Surface* valueBoxEdit, unsigned frameCount, int controlTag, int controlId,
                   int viewKind, int x, int y) {
    frameTable_ = frameTable;
    owner_ = owner;
    strip_ = strip;
    target_ = target;
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = minimum;
    valueBoxImage_ = valueBox;
    controlTag_ = controlTag;
    controlId_ = controlId;
    viewKind_ = viewKind;
    x_ = x;
    y_ = y;
    dragging_ = false;
    frameWidth_ = strip != nullptr ? strip->width() : 0;
    // With a frame count of 0 the frame height stays 0, and draw then never copies from the strip.
    frameHeight_ = strip != nullptr && frameCount > 0
                       ? strip->height() / static_cast<int>(frameCount)
                       : 0;
    bounds_ = Rect{x, y, x + frameWidth_, y + frameHeight_};
    valueBoxWidth_ = valueBox != nullptr ? valueBox->width() : 0;
    valueBoxHeight_ = valueBox != nullptr ? valueBox->height() : 0;
    const bool shrunk = viewKind == kShrunkView;
    const int boxX = x + (shrunk ? kValueBoxDxShrunk : kValueBoxDxExpanded);
    const int boxY = y + (shrunk ? kValueBoxDyShrunk : kValueBoxDyExpanded);
    valueBoxRect_ = Rect{boxX, boxY, boxX + valueBoxWidth_, boxY + valueBoxHeight_};

    font_ = std::make_unique<CSFontHandler>();
    (void)font_->setup(owner);
    font_->setTarget(target);
    valueBox_ = std::make_unique<CSTextBox>();
    const int boxId = controlId == control::kGainKnob ? control::kGainValueBox
                                                       : control::kHarmonicsValueBox;
    valueBox_->setup("--", owner, target, valueBox, valueBoxEdit, kBlack, boxId, controlTag,
                     viewKind, boxX, boxY);
    dirty_ = true;
    valueTextDirty_ = true;
}

void CSKnob::rebind(std::span<const int> frameTable, const Surface* strip, float minimum,
                    float maximum) {
    // A table with the same data and size counts as no change, even when the strip differs;
    // frameWidth_ is never updated here.
    if (frameTable.data() == frameTable_.data() && frameTable.size() == frameTable_.size())
        return;
    frameTable_ = frameTable;
    strip_ = strip;
    minimum_ = minimum;
    maximum_ = maximum;
    frameHeight_ = strip != nullptr ? strip->height() / kRebindFrames : 0;
    dirty_ = true;
    draw();
}

void CSKnob::setValue(float value) {
    value_ = std::isnan(value) ? minimum_ : std::min(std::max(value, minimum_), maximum_);
    dirty_ = true;
    draw();
}

int CSKnob::frame() const {
    // Example: minimum -10 and value 5 give index 15. With a table, the index is clamped into the
    // table and the entry there is the frame.
    const int index = whole(value_) - whole(minimum_);
    if (frameTable_.empty()) return index;
    const auto last = static_cast<int>(frameTable_.size()) - 1;
    return frameTable_[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

void CSKnob::draw(bool force) {
    if ((dirty_ || force) && strip_ != nullptr && target_ != nullptr && frameHeight_ > 0) {
        const int frames = strip_->height() / frameHeight_;
        // The frame is clamped again to the frames the strip holds, so an index or table entry
        // past the end shows the last frame.
        const int n = std::clamp(frame(), 0, frames - 1);
        copy(*target_, x_, y_, *strip_, 0, n * frameHeight_, frameWidth_, frameHeight_);
    }
    // Dirty clears even when nothing could be drawn, and the value box is redrawn on every call.
    dirty_ = false;
    drawValueText();
}

void CSKnob::drawValueText() {
    if (!valueBox_) return;
    valueBox_->drawBox();
    valueBox_->drawText();
    valueTextDirty_ = false;
}

int CSKnob::press(int x, int y) {
    if (!bounds_.contains(x, y)) return 0;
    dragging_ = true;
    dragStart_ = value_;
    return 2;
}

bool CSKnob::drag(int dx, int dy, bool leftButtonDown) {
    // Releasing the left button ends the drag, posts kKnobReleased and returns true; every other
    // call returns false.
    if (!leftButtonDown) {
        dragging_ = false;
        if (owner_ != nullptr) owner_->post(units::msg::kKnobReleased, controlId_, controlTag_);
        return true;
    }
    if (dx == 0 && dy == 0) return false;
    // The knob's value does not change here; only the posted delta, packed together with the tag,
    // carries the turn.
    const int delta = dragDelta(minimum_, maximum_, dx, dy);
    if (owner_ != nullptr)
        owner_->post(units::msg::kKnobTurned, controlId_, KnobTurned{controlTag_, delta}.pack());
    return false;
}

std::uint32_t CSKnob::applyTypedText(int inputKind, std::string_view text) {
    const int typed = parseTypedValue(text, whole(value_));
    const int v = whole(std::min(std::max(static_cast<float>(typed), minimum_), maximum_));

    Shown shown;
    if (controlId_ == control::kGainKnob) {
        if (inputKind != 0) {  // line or digital input
            // Line or digital gain covers -10 to 32 dB in bits 7-12; 0 dB gives (0 + 10) << 7 =
            // 0x500.
            const int g = std::clamp(v, -10, 32);
            shown = {g, std::to_string(g) + "dB",
                     (static_cast<std::uint32_t>(g + 10) << 7) & 0x1F80u};
        } else {
            // Mic gain covers 14 to 80 dB in the low 7 bits; +40 dB gives 26.
            const int g = std::clamp(v, 14, 80);
            shown = {g, "+" + std::to_string(g) + "dB", static_cast<std::uint32_t>(g - 14) & 0x7Fu};
        }
    } else if (inputKind == 1) {  // no harmonics on the line input
        shown = {0, "--", 0};
    } else {
        const int h = std::clamp(v, 0, 15);
        // Harmonics 0 to 15 go in bits 20-23; a value of 3 gives 0x300000.
        shown = {h, std::to_string(h), (static_cast<std::uint32_t>(h) & 0xFu) << 20};
    }
    if (valueBox_) valueBox_->setText(shown.text);
    valueTextDirty_ = true;
    // setValue clamps again to the knob's range and redraws, so the knob can end up on a different
    // number than the text shows.
    setValue(static_cast<float>(shown.value));
    return shown.bits;
}

}  // namespace quadrel::surface
