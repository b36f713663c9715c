// CSButton: a button, LED, indicator or the loading spinner, drawn from a
// frame strip of the skin. Self-stepping buttons move to their next frame on
// a click; notify-only buttons leave that to their owner. Both post the
// button-pressed message (msg::kButtonPressed: control id, control tag).
//
// UI thread, except the loading spinner, whose animation thread steps and
// draws it while the UI thread is busy elsewhere.
#pragma once

#include "graphics/raster/surface.h"
#include "surface/skin/skin_images.h"
#include "surface/widgets/control_ids.h"
#include "surface/widgets/cs_control.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::surface {

class CSButton : public CSControl {
public:
    // 0, or -1 (nothing set up, nothing drawn) when `strip` is null or has a
    // zero dimension. Frame 0, dirty; frame size, bounds and hit rectangle.
    int setup(const Surface* strip, int controlId, bool vertical, WidgetWindow* owner,
              const SkinImages* skin, Surface* target, unsigned frameCount, int behaviour,
              int controlTag, int x, int y);

    // Draws the current frame when dirty or forced; clears dirty.
    void draw(bool force);
    // Nothing when `n` is the current frame and not forced; else the frame
    // becomes min(n, last frame), dirty, and is drawn.
    void setFrame(unsigned n, bool force);
    // 1 when the point hits (after stepping a self-stepping button and
    // posting msg::kButtonPressed); 0 otherwise, clearing the hit flag.
    int click(int x, int y);

    bool isSetUp() const { return strip_ != nullptr; }
    unsigned currentFrame() const { return currentFrame_; }
    unsigned frameCount() const { return frameCount_; }
    bool dirty() const { return dirty_; }
    bool hit() const { return hit_; }
    int controlId() const { return controlId_; }
    int controlTag() const { return controlTag_; }
    Rect bounds() const { return bounds_; }
    Rect hitRect() const { return hitRect_; }
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    void setTarget(Surface* target) { target_ = target; }

private:
    bool vertical_ = false;
    int x_ = 0, y_ = 0;
    const SkinImages* skin_ = nullptr;
    unsigned frameCount_ = 0;
    int behaviour_ = behaviour::kNotSetUp;
    const Surface* strip_ = nullptr;
    WidgetWindow* owner_ = nullptr;
    Surface* target_ = nullptr;
    bool dirty_ = false;
    unsigned currentFrame_ = 0;
    int lastFrame_ = 0;
    bool hit_ = false;
    int frameWidth_ = 0, frameHeight_ = 0;
    Rect bounds_;
    Rect hitRect_;
    int controlId_ = 0;
    int controlTag_ = 0;
};

}  // namespace quadrel::surface
