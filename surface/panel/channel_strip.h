// ChannelStrip: the widgets of one channel — switches, LEDs, meter, knobs and
// text boxes — laid out for the expanded (99 x 543) or shrunk (63 x 443)
// view, and drawn from the channel's part of the current image. What a
// click on them does is the panel's business (UnitPanel). UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/raster/surface.h"
#include "surface/skin/skin_images.h"
#include "surface/widgets/cs_button.h"
#include "surface/widgets/cs_font_handler.h"
#include "surface/widgets/cs_knob.h"
#include "surface/widgets/cs_text_box.h"
#include "surface/widgets/widget_window.h"
#include "units/parameter_image.h"

namespace quadrel::surface {

inline constexpr Pixel kStripTextColour = kBlack;
inline constexpr Pixel kCaptionInk = rgb(226, 228, 232);
inline constexpr int kMeterFrames = 65;

class ChannelStrip {
public:
    // `channelTag` is unit index x 4 + channel; `last` picks the background
    // of a unit's fourth strip.
    ChannelStrip(const SkinImages& skin, WidgetWindow& window, Surface& target, int viewKind,
                 int originX, int originY, int channelTag, bool last);
    ChannelStrip(const ChannelStrip&) = delete;
    ChannelStrip& operator=(const ChannelStrip&) = delete;

    int viewKind() const { return viewKind_; }
    bool expanded() const { return viewKind_ == kExpandedView; }
    int channelTag() const { return tag_; }
    int channel() const { return tag_ & 3; }
    int originX() const { return x_; }
    int originY() const { return y_; }
    int width() const;

    // Background, caption, every control and the knobs' value texts.
    void paint();
    // Sets every control from the channel's words of `image` (the strip
    // refresh): switches, input LED, knobs and their texts, saver button.
    void showState(const units::ParameterImage& image);
    // The name box: "Nameless" for a name of blanks only.
    void showName(const std::string& name);
    // The model box: the label with "|o" shown as " Ohms"; the shrunk box
    // shows five characters and "..." of a longer name.
    void showModel(const std::string& label);
    void showLink(int bus);
    void showMeter(double level);
    void showClipFrame(unsigned frame);
    void showSessionSaverLed(bool lit);

    // The meter frame a level shows: its whole part, at most the last frame.
    static unsigned meterFrame(double level);

    CSButton setup, hiZ, phase, highPass, sessionSaver, clipLed, phantom, sessionSaverLed, inputLed;
    CSKnob gain, harmonics;
    CSTextBox linkBox, nameBox, modelBox;
    unsigned meterLevelFrame() const { return meterFrame_; }

private:
    // Puts the background back under a control that leaves parts of it out.
    void restoreBackground(Rect r);
    void drawMeter();
    void drawKeyed(CSButton& button);
    Rect meterRect() const;

    const SkinImages& skin_;
    Surface& target_;
    int viewKind_;
    int x_, y_;
    int tag_;
    const Surface* background_ = nullptr;
    const Surface* meter_ = nullptr;
    CSFontHandler caption_;
    unsigned meterFrame_ = 0;
};

}  // namespace quadrel::surface
