/*
 * Draws the skin at build time. Each picture is made as a float Canvas, from signed-distance
 * shapes, gradients and font bitmaps, and stored under its image id. The finished map is converted
 * to Surfaces, and then the disconnected, reserved and shrunk grey pictures are composed from
 * those Surfaces by composePanel, which copies strip frames chosen by a PanelState. drawPreviews
 * uses the same composer, with sample states, to make preview sheets, a rack view and enlarged
 * close-ups. Several picture numbers are looked up with map::at, so any picture a composition
 * needs must already be in the map it reads.
 */
#include "surface/skin/generator/art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "graphics/fonts/font_designs.h"
#include "graphics/drawing/canvas.h"
#include "graphics/drawing/controls.h"
#include "surface/skin/generator/layout.h"
#include "surface/skin/generator/panels.h"
#include "graphics/drawing/style.h"
#include "graphics/drawing/type.h"
#include "surface/skin/glyph_table.h"
#include "surface/skin/image_ids.h"

namespace quadrel::skin_gen {

namespace {

namespace id = surface::image;
using surface::Surface;
// Colour channels run from 0 to 1. kKeyBlue is the key colour passed to roundKeyedButton for the
// Hi-Z button; composePanel copies that button keyed on surface::kPureBlue.
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kKeyBlue{0, 0, 1};
// The message window's pictures and the spinner drawn over them.
constexpr Colour kMessageBackground = rgb8(34, 37, 42);

// Font images: black ink on white paper, nothing else.
Canvas fontImage(const surface::font::FontDesign& f) {
    // Only pure black counts as ink, because penText stamps exactly the font pixels equal to
    // surface::kBlack.
    Canvas c(f.imageWidth, f.imageHeight, kWhite);
    for (const auto& g : f.glyphs) {
        const int x0 = surface::font::cellX(f, g), y0 = surface::font::cellY(f, g);
        // Each glyph covers kGlyphRows rows and its own width in columns, starting at its cell's
        // top-left corner.
        for (int row = 0; row < surface::font::kGlyphRows; ++row)
            for (int col = 0; col < surface::font::glyphWidth(g); ++col)
                if (surface::font::ink(g, col, row)) c.set(x0 + col, y0 + row, kBlack);
    }
    return c;
}

// Frames side by side.
template <typename Frame>
Canvas sideBySide(int frames, int w, int h, Frame frame) {
    // Frame f goes at x = f * w, which is where frame() finds it again by dividing the strip width
    // by the frame count. 65 meter frames 9 wide make a strip 585 wide.
    Canvas strip(w * frames, h);
    for (int f = 0; f < frames; ++f) strip.paste(frame(f), f * w, 0);
    return strip;
}

// Frames stacked.
template <typename Frame>
Canvas stacked(int frames, int w, int h, Frame frame) {
    // Frame f goes at y = f * h; six arrow frames 25 tall make a strip 150 tall.
    Canvas strip(w, h * frames);
    for (int f = 0; f < frames; ++f) strip.paste(frame(f), 0, f * h);
    return strip;
}

// Scroll arrows (not shown by the program): a round button with a chevron
// in six states.
Canvas arrowStrip(bool left) {
    return stacked(6, 25, 25, [left](int f) {
        Canvas c(25, 25);
        fillPanel(c, palette::kPanel, 0, 0, 25, 25);
        // Frames 0-2 are normal, lit and pressed, and frames 3-5 repeat them with dim ink. A lit
        // frame lightens the face by 0.12, and a pressed one moves it 0.5 px down.
        const float light = f % 3 == 1 ? 0.12f : 0.0f, press = f % 3 == 2 ? 1.0f : 0.0f;
        // A dark disc of radius 10.5 under the 9.0 face leaves a 1.5 px rim.
        c.shape(0, 0, 25, 25, [](float x, float y) { return sdCircle(x, y, 12.5f, 12.5f, 10.5f); }, rgb8(10, 10, 12));
        c.shape(0, 0, 25, 25, [press](float x, float y) { return sdCircle(x, y, 12.5f, 12.5f + press * 0.5f, 9.0f); },
                [=](float, float y) { return lighten(mix(rgb8(72, 75, 82), rgb8(34, 36, 40), y / 25.0f), light); });
        const float dir = left ? -1.0f : 1.0f;
        const Colour ink = f >= 3 ? palette::kPrintDim : palette::kPrint;
        // The two strokes meet at the tip, 3 px to the side that `dir` points to, and run back to
        // points 4.5 px above and below the centre, forming the chevron.
        for (const float dy : {-4.5f, 4.5f})
            c.shape(0, 0, 25, 25,
                    [=](float x, float y) { return sdSegment(x, y, 12.5f + dir * 3.0f, 12.5f, 12.5f - dir * 2.0f, 12.5f + dy, 1.2f); }, ink);
        return c;
    });
}

Canvas silhouette(int w, int h, const Sdf& sdf) {
    // White inside the shape on black, so it can be used as a mask.
    Canvas c(w, h, kBlack);
    c.shape(0, 0, w, h, sdf, kWhite);
    return c;
}

// A window-shaped mask: white inside, falling off to black at the edges.
Canvas edgeMask(int w, int h, float falloff, bool fromTop) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // `d` is the distance in pixels to the nearest edge. With a falloff of 12, a pixel 6
            // px in gets v = 0.5, and anything 12 px or more in gets 1.
            const float d = std::min({static_cast<float>(x), static_cast<float>(w - 1 - x), static_cast<float>(y),
                                      static_cast<float>(h - 1 - y)});
            float v = std::clamp(d / falloff, 0.0f, 1.0f);
            // The top-weighted mask is scaled by 1.0 on row 0 and falls towards 0.55 at the bottom
            // row.
            if (fromTop) v *= 0.55f + 0.45f * (1.0f - static_cast<float>(y) / static_cast<float>(h));
            c.set(x, y, Colour{v, v, v});
        }
    return c;
}

// A larger printed knob scale in two states, and its mask (not shown by the
// program).
Canvas knobScale(bool mask) {
    return stacked(2, 77, 73, [mask](int f) {
        // The mask variant draws white ticks on black and skips the panel fill.
        Canvas c(77, 73, mask ? kBlack : palette::kPanel);
        if (!mask) fillPanel(c, palette::kPanel, 0, 0, 77, 73);
        const int ticks = f == 0 ? 11 : 16;
        for (int t = 0; t < ticks; ++t) {
            // The ticks spread over 300 degrees, from -150 to +150. With 11 ticks the step is 30
            // degrees, and with 16 it is 20 degrees.
            const float a = (-150.0f + 300.0f * static_cast<float>(t) / static_cast<float>(ticks - 1)) * kPi / 180.0f;
            // Using sin and -cos puts 0 degrees straight up, since y grows downwards. Each tick
            // runs from radius 28 to 34 around (38.5, 36.5).
            const float sx = std::sin(a), sy = -std::cos(a);
            c.shape(0, 0, 77, 73,
                    [=](float x, float y) { return sdSegment(x, y, 38.5f + sx * 28, 36.5f + sy * 28, 38.5f + sx * 34, 36.5f + sy * 34, 0.7f); },
                    mask ? kWhite : palette::kPrint);
        }
        return c;
    });
}

// Makes a picture look switched off: no colour, less contrast, dimmer.
void greyOut(Canvas& c) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Colour p = c.at(x, y);
            // Standard luma weights. White maps to 0.65 and black to 0.10, so the contrast drops
            // to 55 % over a dark floor, and blue gets 3 % more for a cold cast.
            const float l = 0.30f * p.r + 0.59f * p.g + 0.11f * p.b;
            const float v = 0.10f + 0.55f * l;
            c.set(x, y, Colour{v, v, v * 1.03f});
        }
}

// A drawn push button with a caption, filling (x0, y0)-(x1, y1).
void drawnButton(Canvas& c, int x0, int y0, int x1, int y1, std::string_view label, bool large) {
    const auto fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    const auto fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    const float r = large ? 6.0f : 3.0f;
    // The shadow is the same box moved 1.5 px down. The areas drawn reach a few pixels past the
    // box, so the soft edges fit inside them.
    c.shape(x0 - 3, y0 - 3, x1 + 4, y1 + 5, [=](float x, float y) { return sdBox(x, y, fx0, fy0 + 1.5f, fx1, fy1 + 1.5f, r); },
            kBlack, 0.5f);
    c.shape(x0 - 2, y0 - 2, x1 + 3, y1 + 3, [=](float x, float y) { return sdBox(x, y, fx0, fy0, fx1, fy1, r); },
            [=](float, float y) { return mix(rgb8(92, 96, 104), rgb8(50, 53, 59), (y - fy0) / (fy1 - fy0)); });
    // The larger of the box and the negated box 1.2 px lower leaves only a thin sliver along the
    // top edge, which becomes the white highlight.
    c.shape(x0 - 2, y0 - 2, x1 + 3, y1 + 3,
            [=](float x, float y) { return std::max(sdBox(x, y, fx0, fy0, fx1, fy1, r), -sdBox(x, y, fx0, fy0 + 1.2f, fx1, fy1, r)); },
            kWhite, 0.35f);
    // abs(distance) - 0.5 makes a ring about 1 px wide on the box outline.
    c.shape(x0 - 2, y0 - 2, x1 + 3, y1 + 3,
            [=](float x, float y) { return std::abs(sdBox(x, y, fx0, fy0, fx1, fy1, r)) - 0.5f; }, kBlack, 0.6f);
    const float cx = (fx0 + fx1) / 2, cy = (fy0 + fy1) / 2;
    // Large buttons get stroked text, and small ones get the bitmap text font, set 3 px above the
    // centre.
    if (large) {
        const StrokeStyle style{1.6f, 1.5f, 0.3f};
        drawStrokeTextCentred(c, label, cx, cy - 5.6f, style, palette::kPrint);
    } else {
        drawTextCentred(c, surface::font::textFont(), label, static_cast<int>(cx), static_cast<int>(cy) - 3, palette::kPrint);
    }
}

// A dark plate with a bevel, for messages.
void messagePlate(Canvas& c, float x0, float y0, float x1, float y1) {
    // The shadow is offset 2 px right and 4 px down and has a corner radius of 8, one more than
    // the plate itself.
    c.shape(0, 0, c.width(), c.height(), [=](float x, float y) { return sdBox(x, y, x0 + 2, y0 + 4, x1 + 2, y1 + 4, 8); },
            kBlack, 0.55f);
    c.shape(0, 0, c.width(), c.height(), [=](float x, float y) { return sdBox(x, y, x0, y0, x1, y1, 7); },
            [=](float, float y) { return mix(rgb8(46, 49, 56), rgb8(28, 30, 34), (y - y0) / (y1 - y0)); });
    c.shape(0, 0, c.width(), c.height(), [=](float x, float y) { return std::abs(sdBox(x, y, x0, y0, x1, y1, 7)) - 0.5f; },
            rgb8(110, 115, 124), 0.8f);
}

// What the panels show in a composed picture.
struct PanelState {
    // Every value picks a frame of a strip in composePanel. A default PanelState shows every
    // control in frame 0 with all texts empty, which is the state the offline pictures are
    // composed in.
    std::array<int, 4> input{};       // 0 mic, 1 line, 2 digital
    std::array<int, 4> meter{};       // 0..64
    std::array<int, 4> clip{};        // 0 dark, 1 amber, 2 red
    std::array<int, 4> gainFrame{};   // 0..14
    std::array<int, 4> harmonics{};   // 0..15
    std::array<int, 4> switches{};    // bits: 48V, phase, HPF, Hi-Z, saver, saver LED
    std::array<std::string, 4> name{}, model{}, gain{}, harm{}, link{};
    std::string unit, program, clock;
    int rate = 0;  // sample-rate frame
    bool external = false, edited = false, captions = false;
    int editing = -1;  // channel whose name box shows its edit picture
};

// map::at throws std::out_of_range for a missing number, so every picture a composition uses must
// already be in `skin`.
const Surface& at(const std::map<int, Surface>& skin, int number) { return skin.at(number); }

// Copies frame f of a strip.
void frame(Surface& dst, int x, int y, const Surface& strip, int frames, bool vertical, int f,
           surface::Pixel key = 0, bool keyed = false) {
    // For a horizontal strip, kMeterSmall is 585 wide over 65 frames, so w is 9 and frame 40
    // starts at sx = 360. For a vertical one, a 15-frame knob with 51-row frames puts frame 6 at
    // sy = 306.
    const int w = vertical ? strip.width() : strip.width() / frames;
    const int h = vertical ? strip.height() / frames : strip.height();
    const int sx = vertical ? 0 : f * w, sy = vertical ? f * h : 0;
    // The key is used only when `keyed` is set; the default 0 is never compared otherwise.
    if (keyed)
        surface::copyKeyed(dst, x, y, strip, sx, sy, w, h, key);
    else
        surface::copy(dst, x, y, strip, sx, sy, w, h);
}

// Text as the font handler draws it: centred on a box, black pixels of the
// font stamped in the ink colour.
void penText(Surface& dst, const std::map<int, Surface>& skin, int penX, int penY, std::string_view text,
             surface::Pixel ink, bool label) {
    const surface::GlyphTable& t = label ? surface::labelFontTable() : surface::textFontTable();
    const Surface& font = at(skin, label ? id::kLabelFont : id::kTextFont);
    for (const char ch : text) {
        const surface::GlyphCell& g = t.cell(ch);
        // A character the table lacks draws nothing but still moves the pen by missingAdvance.
        if (!g.present) {
            penX += t.missingAdvance;
            continue;
        }
        // Non-black font pixels are left out, so the background shows through. setPixel ignores
        // positions off the surface, so text that runs past the edge is simply clipped.
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                if (font.pixel(g.sourceX + col, g.sourceY + row) == surface::kBlack) dst.setPixel(penX + col, penY + row, ink);
        // Glyphs are set edge to edge, and any spacing has to be part of each cell's width.
        penX += g.width;
    }
}

void boxText(Surface& dst, const std::map<int, Surface>& skin, int x, int y, int w, int h, std::string_view text,
             surface::Pixel ink) {
    const surface::GlyphTable& t = surface::textFontTable();
    // For a box 92 wide at x = 10 and text 40 wide, the pen starts at 10 + 46 - 20 = 36.
    // Vertically the centre is moved up by the table's centreOffset.
    penText(dst, skin, x + w / 2 - t.textWidth(text) / 2, y + h / 2 - t.centreOffset, text, ink, false);
}

// The strip caption: label font, centred across the strip, its cells'
// top at `top`.
void stripCaption(Surface& dst, const std::map<int, Surface>& skin, int x, int w, int top, std::string_view text,
                  surface::Pixel ink) {
    penText(dst, skin, x + w / 2 - surface::labelFontTable().textWidth(text) / 2, top, text, ink, true);
}

Surface composePanel(const std::map<int, Surface>& skin, bool shrunk, const PanelState& st) {
    using namespace layout;
    const surface::Pixel black = surface::kBlack, yellow = surface::kYellow;
    const surface::Pixel captionInk = surface::rgb(236, 238, 240);
    const surface::UnitSize& size = surface::unitSize(shrunk ? surface::kShrunkView : surface::kExpandedView);
    // The fill shows only where the copied backgrounds leave the surface uncovered.
    Surface p(size.width, size.height, surface::rgb(20, 20, 22));
    // Copies the box picture and centres the text on it; with an empty text only the picture is
    // drawn.
    auto box = [&](int number, Point at_, const std::string& text, surface::Pixel ink) {
        const Surface& img = at(skin, number);
        surface::copy(p, at_.x, at_.y, img);
        if (!text.empty()) boxText(p, skin, at_.x, at_.y, img.width(), img.height(), text, ink);
    };
    if (shrunk) {
        namespace m = shrunk_master;
        surface::copy(p, 0, 0, at(skin, id::kMasterBgShrunk));
        box(id::kTextBoxBlack, m::kUnitName, st.unit, yellow);
        box(id::kTextBoxBlack, m::kProgramName, st.program, yellow);
        box(id::kTextBoxBlack, m::kClockSource, st.clock, yellow);
        frame(p, m::kEdited.x, m::kEdited.y, at(skin, id::kEdited), 2, true, st.edited);
        frame(p, m::kExternal.x, m::kExternal.y, at(skin, id::kButtonBlack), 2, true, st.external);
        frame(p, m::kLock.x, m::kLock.y, at(skin, id::kLedLock), 2, true, st.external);
    } else {
        namespace m = master;
        // Compared with the shrunk master, the expanded one adds the System Setup button in frame
        // 0 and the 7-frame sample-rate strip, selected by st.rate.
        surface::copy(p, 0, 0, at(skin, id::kMasterBg));
        frame(p, m::kSystemSetup.x, m::kSystemSetup.y, at(skin, id::kButtonBlack), 2, true, 0);
        box(id::kTextBoxBlack, m::kUnitName, st.unit, yellow);
        box(id::kTextBoxBlack, m::kProgramName, st.program, yellow);
        box(id::kTextBoxBlack, m::kClockSource, st.clock, yellow);
        frame(p, m::kEdited.x, m::kEdited.y, at(skin, id::kEdited), 2, true, st.edited);
        frame(p, m::kExternal.x, m::kExternal.y, at(skin, id::kButtonBlack), 2, true, st.external);
        frame(p, m::kLock.x, m::kLock.y, at(skin, id::kLedLock), 2, true, st.external);
        frame(p, m::kSampleRates.x, m::kSampleRates.y, at(skin, id::kLedSampleRate), 7, false, st.rate);
    }

    for (int ch = 0; ch < 4; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const bool last = ch == 3;
        const int sw = st.switches[c];
        // A mic input gets the mic knob, and a line or digital input gets the line knob.
        const int gainKnob = st.input[c] == 0 ? id::kKnobMic : id::kKnobLine;
        if (shrunk) {
            namespace s = shrunk_strip;
            // The strips sit side by side below the master section, and the fourth one uses its
            // own background.
            const int ox = ch * kShrunkStripWidth, oy = kMasterHeight;
            surface::copy(p, ox, oy, at(skin, last ? id::kChannelBgShrunk4 : id::kChannelBgShrunk));
            auto here = [&](Point q) { return Point{ox + q.x, oy + q.y}; };
            if (st.captions) stripCaption(p, skin, ox, kShrunkStripWidth, oy + 5, "CH " + std::to_string(ch + 1), captionInk);
            // The shrunk name box shows at most the first five characters; shorter names are shown
            // whole.
            box(id::kTextBoxShrunkM, here(s::kNameBox), st.name[c].substr(0, 5), black);
            frame(p, ox + s::kClipLed.x, oy + s::kClipLed.y, at(skin, id::kLedClip), 3, true, st.clip[c]);
            frame(p, ox + s::kMeter.x, oy + s::kMeter.y, at(skin, id::kMeterLarge), 65, false, st.meter[c]);
            box(id::kTextBoxShrunkModel, here(s::kModelBox), st.model[c], black);
            frame(p, ox + s::kGainKnob.x, oy + s::kGainKnob.y, at(skin, gainKnob), 15, true, st.gainFrame[c]);
            box(id::kTextBoxShrunkGainValue, here(s::kGainValue), st.gain[c], black);
            // Bit 4 selects the saver button frame and bit 5 the saver LED frame. The LED is
            // copied keyed on white so the panel shows around it.
            frame(p, ox + s::kSaver.x, oy + s::kSaver.y, at(skin, id::kButtonSaver), 2, true, (sw >> 4) & 1);
            frame(p, ox + s::kSaverLed.x, oy + s::kSaverLed.y, at(skin, id::kLedSessionSaver), 2, true, (sw >> 5) & 1,
                  surface::kWhite, true);
            continue;
        }
        namespace s = strip;
        const int ox = ch * kStripWidth, oy = kMasterHeight;
        auto here = [&](Point q) { return Point{ox + q.x, oy + q.y}; };
        surface::copy(p, ox, oy, at(skin, last ? id::kChannelBg4 : id::kChannelBg));
        if (st.captions) stripCaption(p, skin, ox, kStripWidth, oy + 11, "CHANNEL " + std::to_string(ch + 1), captionInk);
        // The channel being edited gets the plain name box, then the pink edit picture over it
        // with no text, and then the name centred in the 92 x 19 area of the name box.
        if (st.editing == ch) {
            surface::copy(p, ox + s::kNameBox.x, oy + s::kNameBox.y, at(skin, id::kTextBoxL));
            box(id::kTextBoxPinkChannelEdit, here(s::kNameBox), "", black);
            boxText(p, skin, ox + s::kNameBox.x, oy + s::kNameBox.y, 92, 19, st.name[c], black);
        } else {
            box(id::kTextBoxL, here(s::kNameBox), st.name[c], black);
        }
        frame(p, ox + s::kInputLed.x, oy + s::kInputLed.y, at(skin, id::kLedInput), 3, true, st.input[c]);
        frame(p, ox + s::kClipLed.x, oy + s::kClipLed.y, at(skin, id::kLedClip), 3, true, st.clip[c]);
        frame(p, ox + s::kMeter.x, oy + s::kMeter.y, at(skin, id::kMeterSmall), 65, false, st.meter[c]);
        // Bits 0-3 of the switches select the 48V, phase, high-pass and Hi-Z frames. Hi-Z is keyed
        // on pure blue, the key colour of its round picture.
        frame(p, ox + s::kPhantom.x, oy + s::kPhantom.y, at(skin, id::kButtonRed), 2, true, sw & 1);
        frame(p, ox + s::kPhase.x, oy + s::kPhase.y, at(skin, id::kButtonPhase), 2, true, (sw >> 1) & 1);
        frame(p, ox + s::kHighPass.x, oy + s::kHighPass.y, at(skin, id::kButtonHighPass), 2, true, (sw >> 2) & 1);
        frame(p, ox + s::kHiZ.x, oy + s::kHiZ.y, at(skin, id::kButtonHiZ), 2, true, (sw >> 3) & 1, surface::kPureBlue, true);
        box(id::kTextBoxL, here(s::kModelBox), st.model[c], black);
        frame(p, ox + s::kGainKnob.x, oy + s::kGainKnob.y, at(skin, gainKnob), 15, true, st.gainFrame[c]);
        box(id::kTextBoxM, here(s::kGainValue), st.gain[c], black);
        frame(p, ox + s::kSaver.x, oy + s::kSaver.y, at(skin, id::kButtonSaver), 2, true, (sw >> 4) & 1);
        frame(p, ox + s::kSaverLed.x, oy + s::kSaverLed.y, at(skin, id::kLedSessionSaver), 2, true, (sw >> 5) & 1,
              surface::kWhite, true);
        frame(p, ox + s::kHarmonicsKnob.x, oy + s::kHarmonicsKnob.y, at(skin, id::kKnobHarmonics), 16, true,
              st.harmonics[c]);
        box(id::kTextBoxM, here(s::kHarmonicsValue), st.harm[c], black);
        // The setup button reuses the Hi-Z picture, always in frame 0.
        frame(p, ox + s::kSetup.x, oy + s::kSetup.y, at(skin, id::kButtonHiZ), 2, true, 0, surface::kPureBlue, true);
        box(id::kTextBoxS, here(s::kLinkBox), st.link[c], black);
    }
    return p;
}

// The unit drawn switched off, with a message and two buttons.
Canvas offlinePanel(const std::map<int, Surface>& skin, std::string_view title, std::string_view line1,
                    std::string_view line2) {
    PanelState off;
    off.captions = true;
    // Composed from the converted Surfaces and then greyed out as a Canvas, so drawSkin can call
    // this only once `out` holds every picture composePanel reads.
    Canvas c = Canvas::fromSurface(composePanel(skin, false, off));
    greyOut(c);
    messagePlate(c, 70, 196, 326, 302);
    const StrokeStyle style{2.0f, 1.9f, 0.8f};
    drawStrokeTextCentred(c, title, 198, 210, style, rgb8(238, 240, 242));
    drawTextCentred(c, surface::font::textFont(), line1, 198, 236, palette::kPrintDim);
    drawTextCentred(c, surface::font::textFont(), line2, 198, 247, palette::kPrintDim);
    // The click areas are (115, 268)-(180, 283) and (226, 269)-(281, 279).
    drawnButton(c, 113, 266, 182, 285, "Reconnect", false);
    drawnButton(c, 220, 266, 287, 285, "Remove", false);
    return c;
}

Canvas offlineShrunk(const std::map<int, Surface>& skin) {
    PanelState off;
    off.captions = true;
    // The shrunk panel is cut to 250 x 530 before it is greyed and the message is drawn.
    Canvas c = Canvas::fromSurface(composePanel(skin, true, off)).crop(0, 0, 250, 530);
    greyOut(c);
    messagePlate(c, 14, 92, 236, 316);
    const StrokeStyle style{1.6f, 1.6f, 0.6f};
    drawStrokeTextCentred(c, "DISCONNECTED", 125, 106, style, rgb8(238, 240, 242));
    drawTextCentred(c, surface::font::textFont(), "The unit does not answer.", 125, 132, palette::kPrintDim);
    // The click areas are (30, 164)-(228, 212) and (28, 249)-(228, 296).
    drawnButton(c, 30, 164, 228, 212, "Reconnect", true);
    drawnButton(c, 28, 249, 228, 296, "Remove", true);
    return c;
}

Canvas messagePicture(int w, int h, std::string_view title, std::string_view line1, std::string_view line2) {
    Canvas c(w, h, kMessageBackground);
    // A faint light line along the top and left edges and darker lines on the right and bottom
    // give the picture a raised bevel.
    for (int x = 0; x < w; ++x) c.blend(x, 0, kWhite, 0.10f);
    for (int y = 0; y < h; ++y) {
        c.blend(0, y, kWhite, 0.06f);
        c.blend(w - 1, y, kBlack, 0.4f);
    }
    for (int x = 0; x < w; ++x) c.blend(x, h - 1, kBlack, 0.5f);
    // A thin amber rule under the maker's name.
    drawText(c, surface::font::textFont(), "Brightholt", 10, 8, palette::kAccent);
    for (int x = 10; x < w - 10; ++x) c.blend(x, 20, palette::kAccent, 0.45f);
    const StrokeStyle style{2.0f, 1.8f, 0.4f};
    drawStrokeTextCentred(c, title, static_cast<float>(w) / 2, 32, style, rgb8(238, 240, 242));
    drawTextCentred(c, surface::font::textFont(), line1, w / 2, 66, palette::kPrint);
    drawTextCentred(c, surface::font::textFont(), line2, w / 2, 78, palette::kPrint);
    return c;
}

Canvas loadingPicture() {
    // drawPreviews pastes a spinner frame into the plain 32 x 32 square at (78, 35).
    Canvas c(188, 104, kMessageBackground);
    for (int x = 0; x < 188; ++x) c.blend(x, 0, kWhite, 0.10f);
    for (int x = 0; x < 188; ++x) c.blend(x, 103, kBlack, 0.5f);
    const StrokeStyle style{1.6f, 1.6f, 0.4f};
    drawStrokeTextCentred(c, "Quadrel", 94, 9, style, palette::kPrint);
    // The spinner turns at (78, 35), 32 x 32: that square stays plain.
    drawTextCentred(c, surface::font::textFont(), "Loading...", 94, 76, palette::kPrint);
    drawTextCentred(c, captionFont(), "BRIGHTHOLT", 94, 92, palette::kAccent);
    return c;
}

}  // namespace

// std::map::emplace keeps the first entry for a number, so each picture must be added only once.
// Every picture is drawn as a Canvas first, converted to a Surface, and only then are the offline
// pictures composed from the converted map.
std::map<int, surface::Surface> drawSkin() {
    using namespace layout;
    std::map<int, Canvas> art;
    const Colour panel = palette::kPanel, masterPanel = palette::kPanelMaster;

    art.emplace(id::kTextFont, fontImage(surface::font::textFont()));
    art.emplace(id::kLabelFont, fontImage(surface::font::labelFont()));

    art.emplace(id::kKnobMic, knobStrip({rgb8(196, 52, 40), 15, 11}, panel, strip::kGainKnob.x, strip::kGainKnob.y));
    art.emplace(id::kKnobLine, knobStrip({rgb8(52, 110, 196), 15, 11}, panel, strip::kGainKnob.x, strip::kGainKnob.y));
    art.emplace(id::kKnobHarmonics, knobStrip({rgb8(214, 150, 40), 16, 16}, panel, strip::kHarmonicsKnob.x,
                                              strip::kHarmonicsKnob.y));
    art.emplace(id::kKnobMask, silhouette(55, 51, [](float x, float y) { return sdCircle(x, y, 27.5f, 25.5f, 17.0f); }));
    art.emplace(id::kKnobScaleStrip, knobScale(false));
    art.emplace(id::kKnobScaleMaskStrip, knobScale(true));

    art.emplace(id::kButtonBlack, pushButton(19, rgb8(150, 215, 255), masterPanel, master::kExternal.x, master::kExternal.y));
    art.emplace(id::kButtonRed, pushButton(17, palette::kRed, panel, strip::kPhantom.x, strip::kPhantom.y));
    art.emplace(id::kButtonPhase, pushButton(17, palette::kAmber, panel, strip::kPhase.x, strip::kPhase.y));
    art.emplace(id::kButtonHighPass, pushButton(17, palette::kAmber, panel, strip::kHighPass.x, strip::kHighPass.y));
    art.emplace(id::kButtonSaver, pushButton(17, palette::kGreen, panel, strip::kSaver.x, strip::kSaver.y));
    art.emplace(id::kButtonMode, pushButton(17, palette::kBlue, panel, 0, 0));
    art.emplace(id::kButtonHiZ, roundKeyedButton(17, palette::kAmber, kKeyBlue, panel));

    // composePanel reads the clip LED as three stacked frames, selected by PanelState::clip, from
    // these two colours.
    const Colour clip[] = {palette::kAmber, palette::kRed};
    art.emplace(id::kLedClip, ledStrip(13, clip, 2, panel, strip::kClipLed.x, strip::kClipLed.y));
    const Colour lock[] = {palette::kGreen};
    art.emplace(id::kLedLock, ledStrip(13, lock, 1, masterPanel, master::kLock.x, master::kLock.y));
    art.emplace(id::kLedSessionSaver, keyedLedStrip(13, palette::kBlue, kWhite, panel));
    art.emplace(id::kLedInput, stacked(3, 9, 33, [&](int f) {
                    return ledColumn(9, 33, 3, 11.0f, palette::kGreen, panel, strip::kInputLed.x, strip::kInputLed.y, f);
                }));
    // Frame 0 passes -1 to ledColumn, and frames 1-6 pass 0-5.
    art.emplace(id::kLedSampleRate, sideBySide(7, 9, 63, [&](int f) {
                    return ledColumn(9, 63, 6, 10.5f, palette::kGreen, masterPanel, master::kSampleRates.x,
                                     master::kSampleRates.y, f - 1);
                }));
    art.emplace(id::kEdited, editedIndicator());

    // 65 frames cover meter levels 0 to 64, one frame per level.
    art.emplace(id::kMeterSmall, sideBySide(65, 9, 130, [](int f) { return meterFrame(130, f); }));
    art.emplace(id::kMeterLarge, sideBySide(65, 9, 258, [](int f) { return meterFrame(258, f); }));
    art.emplace(id::kPeakSmall, sideBySide(65, 9, 130, [](int f) { return peakFrame(130, f); }));
    art.emplace(id::kPeakLarge, sideBySide(65, 9, 258, [](int f) { return peakFrame(258, f); }));
    art.emplace(id::kLoadingSpinner, spinnerStrip(kMessageBackground));

    art.emplace(id::kTextBoxL, textWindow(92, 19, Window::Lcd));
    art.emplace(id::kTextBoxM, textWindow(51, 19, Window::Lcd));
    art.emplace(id::kTextBoxS, textWindow(33, 19, Window::Lcd));
    art.emplace(id::kTextBoxShrunkM, textWindow(57, 19, Window::Lcd));
    art.emplace(id::kTextBoxShrunkModel, textWindow(58, 20, Window::Lcd));
    art.emplace(id::kTextBoxShrunkGainValue, textWindow(57, 22, Window::Lcd));
    art.emplace(id::kTextBoxBlack, textWindow(92, 19, Window::Black));
    art.emplace(id::kTextBoxBlackEdit, editWindow(91, 17, 92, 19, Window::BlackEdit));
    art.emplace(id::kTextBoxMEdit, editWindow(49, 17, 51, 19, Window::LcdEditValue));
    art.emplace(id::kTextBoxPinkChannelEdit, editWindow(91, 17, 92, 19, Window::LcdEditName));
    art.emplace(id::kTextBoxMEditShrunk, editWindow(56, 17, 57, 19, Window::LcdEditName));
    art.emplace(id::kTextBoxMEditGainShrunk, editWindow(61, 17, 57, 22, Window::LcdEditValue));

    art.emplace(id::kChannelBg, channelStrip(false, false));
    art.emplace(id::kChannelBg4, channelStrip(false, true));
    art.emplace(id::kChannelBgShrunk, channelStrip(true, false));
    art.emplace(id::kChannelBgShrunk4, channelStrip(true, true));
    art.emplace(id::kMasterBg, masterSection(false));
    art.emplace(id::kMasterBgShrunk, masterSection(true));
    art.emplace(id::kFlangeLeft, flange(true, 630));
    art.emplace(id::kFlangeRight, flange(false, 630));
    art.emplace(id::kFlangeLeftShrunk, flange(true, 530));
    art.emplace(id::kFlangeRightShrunk, flange(false, 530));

    art.emplace(id::kArrowLeft, arrowStrip(true));
    art.emplace(id::kArrowRight, arrowStrip(false));
    art.emplace(id::kArrowLeftMask, silhouette(25, 25, [](float x, float y) { return sdCircle(x, y, 12.5f, 12.5f, 10.5f); }));
    art.emplace(id::kArrowRightMask, stacked(2, 25, 25, [](int) {
                    return silhouette(25, 25, [](float x, float y) { return sdCircle(x, y, 12.5f, 12.5f, 10.5f); });
                }));
    art.emplace(id::kWindowMaskDrop, edgeMask(394, 543, 12, false));
    art.emplace(id::kWindowMaskDropShrunk, edgeMask(250, 443, 12, false));
    art.emplace(id::kWindowMaskLight, edgeMask(394, 543, 40, true));
    art.emplace(id::kWindowMaskLightShrunk, edgeMask(250, 443, 40, true));

    art.emplace(id::kLoadingBackground, loadingPicture());
    art.emplace(id::kSearchingNotice, messagePicture(300, 112, "Searching", "Looking for Quadrel units on the network.",
                                                     "Units that answer are added to the window."));
    art.emplace(id::kNameChangedNotice,
                messagePicture(320, 128, "Unit renamed", "The unit's new name needs some time",
                               "to appear on the network. Please wait."));

    std::map<int, Surface> out;
    for (const auto& [number, canvas] : art) out.emplace(number, canvas.toSurface());
    // The unit switched off is the panel itself, greyed, with a message.
    out.emplace(id::kBgDisconnected, offlinePanel(out, "DISCONNECTED", "The unit does not answer.",
                                                  "Check its cable and power.")
                                         .toSurface());
    // Reserved is the same switched-off panel with different text; statusImage cuts it for the
    // shrunk view.
    out.emplace(id::kBgReserved, offlinePanel(out, "RESERVED", "This unit is reserved by",
                                              "another computer.")
                                     .toSurface());
    out.emplace(id::kGreySmallUnit, offlineShrunk(out).toSurface());
    return out;
}

std::map<std::string, surface::Surface> drawPreviews(const std::map<int, surface::Surface>& skin) {
    PanelState st;
    st.captions = true;
    st.input = {0, 0, 1, 2};
    st.meter = {40, 52, 20, 64};
    st.clip = {0, 1, 0, 2};
    st.gainFrame = {6, 9, 3, 14};
    st.harmonics = {4, 0, 10, 15};
    // The first value, 1 | 4 | 16 | 32 = 53, lights 48V, high-pass, the saver button and the saver
    // LED. The last one, 31, lights every button but leaves the saver LED dark.
    st.switches = {1 | 4 | 16 | 32, 2, 8, 1 | 2 | 4 | 8 | 16};
    st.name = {"Vocal", "Kick In", "Bass DI", "Overhead L"};
    st.model = {"FLAT", "VINTAGE-1", "FLAT", "TUBE 47 10k Ohms"};
    st.gain = {"+40dB", "+52dB", "+6dB", "+32dB"};
    st.harm = {"4", "--", "10", "15"};
    st.link = {"--", "F1", "F1", "R2"};
    st.unit = "STUDIO A";
    st.program = "Session 12";
    st.clock = "INTERNAL";
    st.rate = 2;
    st.external = true;
    st.edited = true;
    st.editing = 1;

    std::map<std::string, Surface> out;
    out.emplace("panel_expanded", composePanel(skin, false, st));
    out.emplace("panel_shrunk", composePanel(skin, true, st));
    PanelState idle;
    idle.captions = true;
    idle.name = {"Enter a Name", "Enter a Name", "Enter a Name", "Enter a Name"};
    idle.model = {"FLAT", "FLAT", "FLAT", "FLAT"};
    idle.gain = {"+14dB", "+14dB", "+14dB", "+14dB"};
    idle.harm = {"0", "0", "0", "0"};
    idle.link = {"--", "--", "--", "--"};
    idle.unit = "QUADREL 1";
    idle.program = "Program";
    idle.clock = "INTERNAL";
    idle.rate = 1;
    out.emplace("panel_idle", composePanel(skin, false, idle));

    // Three units side by side with the rack flanges, as a rack would show them.
    const Surface& left = skin.at(id::kFlangeLeft);
    const Surface& right = skin.at(id::kFlangeRight);
    // Each panel takes 396 px between two 55 px flanges, so the rack is 55 + 1188 + 55 = 1298
    // wide. The panels start at x = 55, 451 and 847.
    Surface rack(55 + 396 * 3 + 55, 630);
    surface::copy(rack, 0, 0, left);
    surface::copy(rack, 55, 0, out.at("panel_expanded"));
    surface::copy(rack, 55 + 396, 0, skin.at(id::kBgDisconnected));
    surface::copy(rack, 55 + 792, 0, out.at("panel_idle"));
    surface::copy(rack, 55 + 396 * 3, 0, right);
    out.emplace("rack", std::move(rack));

    // Close-ups at twice the size, to judge the details.
    auto zoom = [](const Surface& from, int x, int y, int w, int h) {
        Surface z(w * 2, h * 2);
        for (int j = 0; j < h * 2; ++j)
            for (int i = 0; i < w * 2; ++i) z.setPixel(i, j, from.pixel(x + i / 2, y + j / 2));
        return z;
    };
    out.emplace("zoom_master", zoom(out.at("panel_expanded"), 0, 0, 396, 87));
    out.emplace("zoom_strips_top", zoom(out.at("panel_expanded"), 0, 87, 198, 250));
    out.emplace("zoom_strips_bottom", zoom(out.at("panel_expanded"), 0, 330, 198, 300));
    out.emplace("zoom_shrunk", zoom(out.at("panel_shrunk"), 0, 0, 126, 531));
    // Knob frames and the small controls in both states, four times the size.
    {
        // Six knob cells of 55 px plus 5 x 20 px make 430 px of width. Two rows of 51 px plus 76
        // px below them, for the small controls, make 178 px of height.
        Surface sheet(6 * 55 + 5 * 20, 2 * 51 + 4 * 19);
        sheet.fill({0, 0, sheet.width(), sheet.height()}, surface::rgb(47, 50, 56));
        const int knobs[] = {id::kKnobMic, id::kKnobLine, id::kKnobHarmonics};
        for (int k = 0; k < 3; ++k) {
            const int frames = knobs[k] == id::kKnobHarmonics ? 16 : 15;
            // For each knob, the top row shows the first and last frames, and the bottom row the
            // middle and quarter frames. For a 15-frame knob these are frames 0 and 14 (y = 714),
            // then 7 (y = 357) and 3 (y = 153).
            surface::copy(sheet, k * 110, 0, skin.at(knobs[k]), 0, 0, 55, 51);
            surface::copy(sheet, k * 110 + 55, 0, skin.at(knobs[k]), 0, 51 * (frames - 1), 55, 51);
            surface::copy(sheet, k * 110, 51, skin.at(knobs[k]), 0, 51 * (frames / 2), 55, 51);
            surface::copy(sheet, k * 110 + 55, 51, skin.at(knobs[k]), 0, 51 * (frames / 4), 55, 51);
        }
        // The small controls start at y = 106, with 3 px between frames and 6 px between controls.
        // The clip LED has 3 frames and the others 2; each is copied keyed on white, except Hi-Z,
        // which is keyed on pure blue.
        const int small[] = {id::kButtonRed, id::kButtonPhase, id::kButtonHighPass, id::kButtonSaver, id::kButtonHiZ,
                             id::kButtonBlack, id::kLedClip, id::kLedLock, id::kLedSessionSaver, id::kEdited};
        int x = 4;
        for (const int n : small) {
            const Surface& img = skin.at(n);
            const int frames = n == id::kLedClip ? 3 : 2;
            const int fh = img.height() / frames;
            for (int f = 0; f < frames; ++f)
                surface::copyKeyed(sheet, x, 2 * 51 + 4 + f * (fh + 3), img, 0, f * fh, img.width(), fh,
                                   n == id::kButtonHiZ ? surface::kPureBlue : surface::kWhite);
            x += img.width() + 6;
        }
        Surface z(sheet.width() * 4, sheet.height() * 4);
        for (int j = 0; j < z.height(); ++j)
            for (int i = 0; i < z.width(); ++i) z.setPixel(i, j, sheet.pixel(i / 4, j / 4));
        out.emplace("zoom_controls", std::move(z));
    }

    // The fonts, four times the size.
    for (const int n : {id::kTextFont, id::kLabelFont}) {
        const Surface& f = skin.at(n);
        Surface z(f.width() * 4, f.height() * 4);
        for (int j = 0; j < z.height(); ++j)
            for (int i = 0; i < z.width(); ++i) z.setPixel(i, j, f.pixel(i / 4, j / 4));
        out.emplace(n == id::kTextFont ? "zoom_text_font" : "zoom_label_font", std::move(z));
    }

    // The message window's pictures with the spinner in place.
    Surface loading = skin.at(id::kLoadingBackground);
    // Frame 3 of the spinner, at y = 96, goes into the square that loadingPicture leaves plain.
    surface::copy(loading, 78, 35, skin.at(id::kLoadingSpinner), 0, 32 * 3, 32, 32);
    out.emplace("loading", std::move(loading));
    return out;
}

}  // namespace quadrel::skin_gen
