/*
 * Sets a button up from a frame strip, draws its current frame onto a target surface, and changes
 * frames on request or on a click. Until setup succeeds with a usable strip, draw does nothing;
 * setFrame and click draw at once.
 */
#include "surface/widgets/cs_button.h"

#include <algorithm>

#include "surface/widgets/widget_math.h"

namespace quadrel::surface {

int CSButton::setup(const Surface* strip, int controlId, bool vertical, WidgetWindow* owner,
                    const SkinImages* skin, Surface* target, unsigned frameCount, int behaviour,
                    int controlTag, int x, int y) {
    controlId_ = controlId;
    controlTag_ = controlTag;
    // The id and tag stay stored even when setup fails.
    if (strip == nullptr || strip->empty()) {
        // Not set up: no bounds to hit, nothing to draw.
        strip_ = nullptr;
        bounds_ = hitRect_ = Rect{};
        dirty_ = false;
        return -1;
    }
    vertical_ = vertical;
    x_ = x;
    y_ = y;
    skin_ = skin;
    // A strip always holds at least the one picture it shows.
    frameCount_ = std::max(frameCount, 1u);
    behaviour_ = behaviour;
    strip_ = strip;
    owner_ = owner;
    target_ = target;
    currentFrame_ = 0;
    lastFrame_ = static_cast<int>(frameCount_) - 1;
    hit_ = false;
    const int count = static_cast<int>(frameCount_);
    // Uses integer division: BUTTON_RED, 17 × 34 in 2 vertical frames, gets 17 × 17 frames;
    // LED_SAMPLERATE, 63 wide in 7 side-by-side frames, gets 9 × 63 frames.
    frameWidth_ = vertical ? strip->width() : strip->width() / count;
    frameHeight_ = vertical ? strip->height() / count : strip->height();
    bounds_ = Rect{x, y, x + frameWidth_, y + frameHeight_};
    hitRect_ = hitRectangle(controlId, bounds_);
    dirty_ = true;
    return 0;
}

void CSButton::draw(bool force) {
    if (strip_ == nullptr || target_ == nullptr) return;
    if (!dirty_ && !force) return;
    const Point from =
        frameOffset(vertical_, static_cast<int>(currentFrame_), frameWidth_, frameHeight_);
    const std::optional<Pixel> key = buttonKeyColour(controlId_);
    // The copy is keyed only when the control id has a key colour and the skin allows keyed
    // copies; without a skin the copy is opaque.
    if (key && skin_ != nullptr && skin_->keyedCopy())
        copyKeyed(*target_, x_, y_, *strip_, from.x, from.y, frameWidth_, frameHeight_, *key);
    else
        copy(*target_, x_, y_, *strip_, from.x, from.y, frameWidth_, frameHeight_);
    dirty_ = false;
}

void CSButton::setFrame(unsigned n, bool force) {
    // n is compared before it is clamped, so asking for a frame past the last one still marks the
    // button dirty and redraws the last frame.
    if (n == currentFrame_ && !force) return;
    currentFrame_ = std::min(n, static_cast<unsigned>(std::max(lastFrame_, 0)));
    dirty_ = true;
    draw(false);
}

int CSButton::click(int x, int y) {
    if (!hitRect_.contains(x, y)) {
        hit_ = false;
        return 0;
    }
    // kNotSetUp is not kNotifyOnly, so such a button steps like a self-stepping one; with 2
    // frames, successive clicks show frames 0, 1, 0.
    if (behaviour_ != behaviour::kNotifyOnly) {
        const bool atLast = static_cast<int>(currentFrame_) >= lastFrame_;
        currentFrame_ = atLast ? 0 : currentFrame_ + 1;
        dirty_ = true;
        draw(false);
    }
    hit_ = true;
    if (owner_ != nullptr) owner_->post(units::msg::kButtonPressed, controlId_, controlTag_);
    return 1;
}

}  // namespace quadrel::surface
