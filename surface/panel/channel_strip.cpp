/*
 * Builds one channel's widgets at the strip's origin from the layout for its view, then keeps them
 * in step with the parameter image. The constructor sets up buttons, knobs, text boxes and the
 * caption font, all tagged with the channel tag and drawing into the shared target. paint draws
 * everything, while the show methods update single controls, several of them skipping work when
 * nothing changed. Widget positions are offsets from the origin, and restoreBackground reads the
 * strip's own background picture at those same offsets, so the picture and the target must line up
 * at the origin.
 */
#include "surface/panel/channel_strip.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "maintenance/model_menu.h"
#include "surface/skin/image_ids.h"
#include "surface/widgets/control_ids.h"
#include "surface/widgets/widget_math.h"
#include "units/link_labels.h"

namespace quadrel::surface {

using units::ParameterImage;
namespace cw = units::channel_word;

namespace {

// Offsets from the strip's origin for each view; captionY is the caption's pen line. The field
// order matters because the two constants below are initialised by position.
struct StripLayout {
    int nameX, nameY;
    int clipX, clipY;
    int meterX, meterY;
    int modelX, modelY;
    int gainX, gainY;
    int saverX, saverY;
    int saverLedX, saverLedY;
    int captionY;
};

// Read by position against the fields: the expanded clip LED sits at (67, 105) from the origin and
// the caption's pen line at y 11.
constexpr StripLayout kExpanded{3, 30, 67, 105, 20, 108, 3, 259, 22, 296, 28, 382, 56, 383, 11};
constexpr StripLayout kShrunk{4, 19, 39, 49, 16, 52, 3, 314, 4, 336, 10, 415, 38, 416, 5};

// "+N" with `plus` for a positive N, else "N"; then `suffix`.
std::string number(int value, bool plus, const char* suffix = "") {
    // For example number(12, true, "dB") gives "+12dB", number(0, true, "dB") gives "0dB", and
    // number(-4, true) gives "-4".
    return (plus && value > 0 ? "+" : "") + std::to_string(value) + suffix;
}

}  // namespace

ChannelStrip::ChannelStrip(const SkinImages& skin, WidgetWindow& window, Surface& target,
                           int viewKind, int originX, int originY, int channelTag, bool last)
    : skin_(skin), target_(target), viewKind_(viewKind), x_(originX), y_(originY),
      tag_(channelTag) {
    const bool big = expanded();
    const StripLayout& l = big ? kExpanded : kShrunk;
    background_ = skin.image(big ? (last ? image::kChannelBg4 : image::kChannelBg)
                                 : (last ? image::kChannelBgShrunk4 : image::kChannelBgShrunk));
    meter_ = skin.image(big ? image::kMeterSmall : image::kMeterLarge);
    WidgetWindow* w = &window;
    Surface* t = &target;
    // Every button here is vertical, notify-only and tagged with the channel tag, and its layout
    // offset is added to the strip origin; setup's result is ignored, and the drawing code below
    // checks isSetUp.
    auto button = [&](CSButton& b, int img, int id, unsigned frames, int x, int y) {
        (void)b.setup(skin.image(img), id, true, w, &skin, t, frames, behaviour::kNotifyOnly, tag_,
                      x_ + x, y_ + y);
    };
    namespace id = control;
    button(clipLed, image::kLedClip, id::kClipLed, 3, l.clipX, l.clipY);
    button(sessionSaver, image::kButtonSaver, id::kSessionSaver, 2, l.saverX, l.saverY);
    button(sessionSaverLed, image::kLedSessionSaver, id::kSessionSaverLed, 2, l.saverLedX,
           l.saverLedY);
    // Setup, Hi-Z, phase, high-pass, phantom and the input LED are set up only in the expanded
    // view; paint skips the others by their isSetUp check, and showState touches them only when
    // expanded.
    if (big) {
        button(setup, image::kButtonHiZ, id::kSetup, 2, 20, 511);
        button(hiZ, image::kButtonHiZ, id::kHiZ, 2, 66, 224);
        button(phase, image::kButtonPhase, id::kPhase, 2, 66, 163);
        button(highPass, image::kButtonHighPass, id::kHighPass, 2, 66, 193);
        button(phantom, image::kButtonRed, id::kPhantom, 2, 66, 133);
        button(inputLed, image::kLedInput, id::kInputLed, 3, 45, 58);
    }

    const Surface* micStrip = skin.image(image::kKnobMic);
    if (big) {
        // The gain knob starts on the mic frames and the 14 to 80 range; showState rebinds it to
        // the line frames and range whenever the channel's input is not Mic.
        gain.setup(micGainFrames(), w, micStrip, t, 14.0f, 80.0f, skin.image(image::kTextBoxM),
                   skin.image(image::kTextBoxMEdit), 15, tag_, id::kGainKnob, viewKind_,
                   x_ + l.gainX, y_ + l.gainY);
        harmonics.setup({}, w, skin.image(image::kKnobHarmonics), t, 0.0f, 15.0f,
                        skin.image(image::kTextBoxM), skin.image(image::kTextBoxMEdit), 16, tag_,
                        id::kHarmonicsKnob, viewKind_, x_ + 22, y_ + 413);
        nameBox.setup(std::nullopt, w, t, skin.image(image::kTextBoxL),
                      skin.image(image::kTextBoxPinkChannelEdit), kStripTextColour,
                      id::kChannelNameBox, tag_, viewKind_, x_ + l.nameX, y_ + l.nameY);
        modelBox.setup(std::nullopt, w, t, skin.image(image::kTextBoxL),
                       skin.image(image::kTextBoxBlackEdit), kStripTextColour, id::kModelBox, tag_,
                       viewKind_, x_ + l.modelX, y_ + l.modelY);
        // The link box starts as "--" and exists only in the expanded view; showLink returns early
        // when shrunk, and paint skips any box whose rect width is 0.
        linkBox.setup("--", w, t, skin.image(image::kTextBoxS), skin.image(image::kTextBoxBlackEdit),
                      kStripTextColour, id::kLinkBox, tag_, viewKind_, x_ + 53, y_ + 510);
    } else {
        gain.setup(micGainFrames(), w, micStrip, t, 14.0f, 80.0f,
                   skin.image(image::kTextBoxShrunkGainValue),
                   skin.image(image::kTextBoxMEditGainShrunk), 15, tag_, id::kGainKnob, viewKind_,
                   x_ + l.gainX, y_ + l.gainY);
        nameBox.setup("No Model", w, t, skin.image(image::kTextBoxShrunkM),
                      skin.image(image::kTextBoxMEditShrunk), kStripTextColour, id::kChannelNameBox,
                      tag_, viewKind_, x_ + l.nameX, y_ + l.nameY);
        modelBox.setup(std::nullopt, w, t, skin.image(image::kTextBoxShrunkModel),
                       skin.image(image::kTextBoxBlackEdit), kStripTextColour, id::kModelBox, tag_,
                       viewKind_, x_ + l.modelX, y_ + l.modelY);
    }
    (void)caption_.setup(w);
    caption_.setTarget(t);
    caption_.useLabelFont();
    caption_.setInk(kCaptionInk);
    caption_.setFlags(font_flag::kCentreHorizontally | font_flag::kAdvancePen);
}

// Fixed widths for the two views; paint centres the caption at half of this from the origin.
int ChannelStrip::width() const { return expanded() ? 99 : 63; }

Rect ChannelStrip::meterRect() const {
    const StripLayout& l = expanded() ? kExpanded : kShrunk;
    const int h = meter_ ? meter_->height() : 0;
    // One frame is the picture's width divided by kMeterFrames (65), so the frames lie side by
    // side; with no meter picture the rect is empty.
    const int w = meter_ ? meter_->width() / kMeterFrames : 0;
    return {x_ + l.meterX, y_ + l.meterY, x_ + l.meterX + w, y_ + l.meterY + h};
}

void ChannelStrip::restoreBackground(Rect r) {
    if (!background_) return;
    // Reads the same rectangle from the background, moved into strip coordinates by subtracting
    // the origin: a rect at left 167 on a strip at x 100 reads background column 67.
    copy(target_, r.left, r.top, *background_, r.left - x_, r.top - y_, r.width(), r.height());
}

void ChannelStrip::drawKeyed(CSButton& b) {
    if (!b.isSetUp()) return;
    // The background goes back first so the old frame does not show through the parts the new
    // frame leaves out.
    restoreBackground(b.bounds());
    b.draw(true);
}

void ChannelStrip::paint() {
    // Layers are drawn in this order: background, caption, buttons, meter, text boxes, then knobs,
    // each later one over the earlier.
    if (background_) copy(target_, x_, y_, *background_);
    caption_.setPen(x_ + width() / 2, y_ + (expanded() ? kExpanded : kShrunk).captionY);
    // Channels are numbered across units: the second unit's are 5 to 8.
    caption_.drawText((expanded() ? "CHANNEL " : "CH ") + std::to_string(tag_ + 1));
    for (CSButton* b : {&setup, &hiZ, &phase, &highPass, &sessionSaver, &clipLed, &phantom,
                        &sessionSaverLed, &inputLed})
        if (b->isSetUp()) b->draw(true);
    drawMeter();
    for (CSTextBox* box : {&nameBox, &modelBox, &linkBox}) {
        if (box->rect().width() == 0) continue;
        box->drawBox();
        box->drawText();
    }
    // Knobs with no strip picture are not drawn.
    for (CSKnob* k : {&gain, &harmonics})
        if (k->strip()) k->draw(true);
}

unsigned ChannelStrip::meterFrame(double level) {
    // The negated comparison sends 0, negative levels and NaN to frame 0.
    if (!(level > 0.0)) return 0;
    // Whole part, capped at the last frame: level 12.7 gives frame 12, and level 200 gives frame
    // 64.
    return static_cast<unsigned>(std::min(std::floor(level), double{kMeterFrames - 1}));
}

void ChannelStrip::drawMeter() {
    if (!meter_) return;
    const Rect r = meterRect();
    const Point from = frameOffset(false, static_cast<int>(meterFrame_), r.width(), r.height());
    copy(target_, r.left, r.top, *meter_, from.x, from.y, r.width(), r.height());
}

void ChannelStrip::showMeter(double level) {
    const unsigned frame = meterFrame(level);
    // A level that maps to the frame already shown draws nothing, so repeated updates at one level
    // cost no copying.
    if (frame == meterFrame_) return;
    meterFrame_ = frame;
    drawMeter();
}

void ChannelStrip::showClipFrame(unsigned frame) { clipLed.setFrame(frame, false); }

void ChannelStrip::showSessionSaverLed(bool lit) {
    // Nothing is drawn when the LED already shows the asked frame; otherwise it is redrawn over
    // the restored background.
    if (sessionSaverLed.currentFrame() == (lit ? 1u : 0u)) return;
    sessionSaverLed.setFrame(lit ? 1 : 0, false);
    drawKeyed(sessionSaverLed);
}

void ChannelStrip::showName(const std::string& name) {
    nameBox.setText(units::channelNameLabel(name));
    nameBox.drawBox();
    nameBox.drawText();
}

void ChannelStrip::showModel(const std::string& label) {
    if (modelBox.rect().width() == 0) return;
    // The box centres its text: the slot's blank padding would push the
    // name to the left.
    std::string shown = maintenance::showOhms(label);
    // Drops trailing blanks; for an all-blank string find_last_not_of gives npos, and npos + 1
    // wraps to 0, which empties it.
    shown.erase(shown.find_last_not_of(' ') + 1);
    // The shrunk box has room for five characters and an ellipsis.
    if (!expanded()) {
        std::size_t nonBlank = 0;
        // Only non-blank characters count toward the limit, but the cut keeps the first five
        // characters, blanks included: "AB CD EF" has six and becomes "AB CD...".
        for (char c : shown) nonBlank += c != ' ';
        if (nonBlank >= 6) shown = shown.substr(0, 5) + "...";
    }
    // Unchanged text skips the redraw.
    if (shown == modelBox.text()) return;
    modelBox.setText(shown);
    modelBox.drawBox();
    modelBox.drawText();
}

void ChannelStrip::showLink(int bus) {
    if (!expanded()) return;
    linkBox.setText(units::linkLabel(bus));
    linkBox.drawBox();
    linkBox.drawText();
}

void ChannelStrip::showState(const ParameterImage& image) {
    const int c = channel();
    // Every switch state comes from the one channel word; channel() is the tag's low two bits, so
    // tag 6 reads channel 2.
    const std::uint32_t w = image.channelWord(c);
    const units::Input input = cw::input(w);
    // A zero saver byte turns the LED off here; this method never lights it.
    if (image.sessionSaverByte(c) == 0) showSessionSaverLed(false);
    if (expanded()) {
        const auto kind = static_cast<unsigned>(input);
        // Input kinds above 2 fall back to frame 0 of the three-frame LED.
        inputLed.setFrame(kind <= 2 ? kind : 0, false);
        phantom.setFrame(cw::flag(w, units::bit::kPhantom) ? 1 : 0, false);
        // High-pass shows off for a digital input whatever its bit says.
        highPass.setFrame(
            input != units::Input::Digi && cw::flag(w, units::bit::kHighPass) ? 1 : 0, false);
        hiZ.setFrame(cw::flag(w, units::bit::kHiZ) ? 1 : 0, false);
        // Hi-Z is the only switch this method redraws over its restored background.
        drawKeyed(hiZ);
        phase.setFrame(cw::flag(w, units::bit::kPhase) ? 1 : 0, false);
        // A line input shows the harmonics knob at 0 with "--"; otherwise the word's harmonics
        // value is shown as a plain number with no plus sign.
        if (input == units::Input::Line) {
            harmonics.setValue(0.0f);
            harmonics.valueBox().setText("--");
        } else {
            const int h = static_cast<int>(cw::harmonics(w));
            harmonics.setValue(static_cast<float>(h));
            harmonics.valueBox().setText(number(h, false));
        }
        harmonics.drawValueText();
    }
    sessionSaver.setFrame(cw::flag(w, units::bit::kSessionSaver) ? 1 : 0, false);

    const SkinImages& skin = skin_;
    // The gain knob is rebound on every refresh, to the mic frames and 14 to 80 or the line frames
    // and -10 to 32, so a change of input reshapes it. Its dB value is the word's code plus the
    // range minimum, so code 0 shows the minimum.
    if (input == units::Input::Mic) {
        gain.rebind(micGainFrames(), skin.image(image::kKnobMic), 14.0f, 80.0f);
        const int db = static_cast<int>(cw::micCode(w)) + units::kMicGainMin;
        gain.setValue(static_cast<float>(db));
        gain.valueBox().setText(number(db, true, "dB"));
    } else {
        gain.rebind(lineGainFrames(), skin.image(image::kKnobLine), -10.0f, 32.0f);
        const int db = static_cast<int>(cw::lineCode(w)) + units::kLineGainMin;
        gain.setValue(static_cast<float>(db));
        gain.valueBox().setText(number(db, true, "dB"));
    }
    gain.drawValueText();
}

}  // namespace quadrel::surface
