/*
 * Draws the panel backgrounds from scratch. channelStrip, masterSection and flange each build a
 * Canvas of their size and fill it with panel texture. They then shade its borders with rows and
 * columns of blended black and white, and print captions, scales and rules at offsets from the
 * layout points, so the text lands around controls that are drawn elsewhere. The shrunk variants
 * take a shorter branch that returns early with fewer captions. The helpers share only the two
 * inks, and each function returns the Canvas it built.
 */
#include "surface/skin/generator/panels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "surface/skin/generator/layout.h"
#include "graphics/drawing/style.h"
#include "graphics/drawing/type.h"
#include "units/sample_rates.h"

namespace quadrel::skin_gen {

namespace {

using surface::font::textFont;
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};

// Module edges: each strip is its own plate; the last one ends the panel.
void stripEdges(Canvas& c, bool last) {
    // Lit columns on the left and dark ones on the right make each strip read as a separate plate;
    // the last strip gets a deeper shadow and a third dark column because it ends the panel.
    const int w = c.width(), h = c.height();
    for (int y = 0; y < h; ++y) {
        c.blend(0, y, kWhite, 0.10f);
        c.blend(1, y, kWhite, 0.04f);
        c.blend(w - 1, y, kBlack, last ? 0.70f : 0.55f);
        c.blend(w - 2, y, kBlack, last ? 0.35f : 0.12f);
        if (last) c.blend(w - 3, y, kBlack, 0.10f);
    }
    // The top row is dark with a lit row under it, and the bottom two rows are dark.
    for (int x = 0; x < w; ++x) {
        c.blend(x, 0, kBlack, 0.55f);
        c.blend(x, 1, kWhite, 0.10f);
        c.blend(x, h - 1, kBlack, 0.65f);
        c.blend(x, h - 2, kBlack, 0.25f);
    }
}

// The level scale beside a meter: marks and dB figures. 0 dB is where the
// red segments begin; the scale is spread out towards the top, as a
// meter's law is.
void meterScale(Canvas& c, int meterX, int meterY, int height) {
    // The meter draws rows three pixels apart, so a window of height 130 holds (129)/3 = 43 rows
    // and one of 258 holds 85.
    const int count = (height - 1) / 3;
    struct Mark {
        int db;
        int segment;  // of the 43-segment meter
    };
    constexpr Mark kMarks[] = {{0, 40}, {-6, 34}, {-12, 28}, {-18, 23}, {-24, 18}, {-36, 10}, {-48, 3}};
    for (const Mark& m : kMarks) {
        // Maps the mark's place on the 43-segment meter onto this window's rows. At height 130 it
        // stays the same; at 258 the 0 dB mark gives 40*85/43 = 79 after integer division.
        const int k = m.segment * count / 43;
        // Counts up from the bottom. At height 130, the -48 mark (k = 3) lands at meterY + 129 - 9
        // = meterY + 120.
        const int y = meterY + height - 1 - 3 * k;  // the gap under segment k
        const Colour ink = m.db == 0 ? palette::kPrint : palette::kPrintDim;
        // A two-pixel tick ending two pixels left of the window, with the figure right-aligned
        // three pixels further left and raised two pixels to sit level with it.
        for (int x = meterX - 4; x < meterX - 2; ++x) c.blend(x, y, ink, 0.9f);
        drawTextRight(c, captionFont(), m.db == 0 ? "0" : std::to_string(m.db), meterX - 7, y - 2, ink);
    }
}

// A bezel around a control window (meter): a black recess one pixel wider.
void windowBezel(Canvas& c, int x, int y, int w, int h) { recess(c, x - 1, y - 1, w + 2, h + 2, rgb8(6, 7, 8), 1.2f); }

// Captions in the text font, centred on cx and printed in the panel's print colour.
void caption(Canvas& c, std::string_view text, int cx, int y) {
    drawTextCentred(c, textFont(), text, cx, y, palette::kPrint);
}

}  // namespace

Canvas channelStrip(bool shrunk, bool last) {
    using namespace layout;
    const int w = shrunk ? kShrunkStripWidth : kStripWidth;
    const int h = shrunk ? kShrunkStripHeight : kStripHeight;
    Canvas c(w, h);
    // Only the shrunk strip passes the texture shift from layout.
    fillPanel(c, palette::kPanel, 0, 0, w, h, shrunk ? kShrunkTextureShift : 0, 0);
    stripEdges(c, last);

    if (shrunk) {
        namespace s = shrunk_strip;
        // The shrunk meter is 258 tall, so the same marks are spread over 85 rows instead of 43.
        windowBezel(c, s::kMeter.x, s::kMeter.y, 9, 258);
        meterScale(c, s::kMeter.x, s::kMeter.y, 258);
        // CLIP is centred over the LED, eight pixels above it.
        drawTextCentred(c, captionFont(), "CLIP", s::kClipLed.x + 6, s::kClipLed.y - 8, palette::kPrint);
        engravedRule(c, 3, w - 3, 310);
        drawTextCentred(c, captionFont(), "GAIN", 31, 387, palette::kPrint);
        drawTextCentred(c, captionFont(), "SAVER", 31, 434, palette::kPrint);
        return c;
    }

    namespace s = strip;
    // Input selector: which of the three LEDs is lit.
    const int inX = s::kInputLed.x, inY = s::kInputLed.y;
    // The three input labels sit 11 pixels apart, twelve pixels right of the LED column. INPUT is
    // right-aligned on the middle row, to the left of the column.
    drawText(c, textFont(), "MIC", inX + 12, inY + 2, palette::kPrint);
    drawText(c, textFont(), "LINE", inX + 12, inY + 13, palette::kPrint);
    drawText(c, textFont(), "DIGI", inX + 12, inY + 24, palette::kPrint);
    drawTextRight(c, textFont(), "INPUT", inX - 4, inY + 13, palette::kPrint);

    drawTextRight(c, textFont(), "CLIP", s::kClipLed.x - 4, s::kClipLed.y + 3, palette::kPrint);
    windowBezel(c, s::kMeter.x, s::kMeter.y, 9, 130);
    meterScale(c, s::kMeter.x, s::kMeter.y, 130);

    // Switches, each with its caption above.
    caption(c, "+48V", s::kPhantom.x + 8, s::kPhantom.y - 9);
    caption(c, "PHASE", s::kPhase.x + 8, s::kPhase.y - 9);
    caption(c, "HPF", s::kHighPass.x + 8, s::kHighPass.y - 9);
    caption(c, "HI-Z", s::kHiZ.x + 8, s::kHiZ.y - 9);

    // Engraved rules at 246 and 498 mark off the emulation-to-harmonics block and the setup row.
    engravedRule(c, 4, w - 4, 246);
    caption(c, "EMULATION", w / 2, 250);
    caption(c, "GAIN", w / 2, s::kGainKnob.y + 52);
    drawTextCentred(c, captionFont(), "SESSION SAVER", w / 2, s::kSaver.y + 19, palette::kPrint);
    caption(c, "HARMONICS", w / 2, s::kHarmonicsKnob.y + 52);
    engravedRule(c, 4, w - 4, 498);
    caption(c, "SETUP", s::kSetup.x + 8, s::kSetup.y - 9);
    // LINK takes its row from kSetup so the two captions share a line.
    caption(c, "LINK", s::kLinkBox.x + 16, s::kSetup.y - 9);
    return c;
}

Canvas masterSection(bool shrunk) {
    // The master panel is 396 wide, or 250 when shrunk, and always takes its height from layout.
    const int w = shrunk ? 250 : 396, h = layout::kMasterHeight;
    Canvas c(w, h);
    fillPanel(c, palette::kPanelMaster, 0, 0, w, h);
    for (int x = 0; x < w; ++x) {
        c.blend(x, 0, kWhite, 0.14f);
        c.blend(x, h - 2, kBlack, 0.30f);
        c.blend(x, h - 1, kBlack, 0.70f);
    }
    for (int y = 0; y < h; ++y) {
        c.blend(0, y, kWhite, 0.10f);
        c.blend(w - 1, y, kBlack, 0.60f);
    }

    // Grooves between the sections of the master panel.
    auto groove = [&](int x) {
        for (int y = 6; y < h - 6; ++y) {
            c.blend(x, y, kBlack, 0.45f);
            c.blend(x + 1, y, kWhite, 0.08f);
        }
    };
    const StrokeStyle title{2.3f, 2.0f, 0.5f};
    if (shrunk) {
        namespace m = layout::shrunk_master;
        drawText(c, textFont(), "UNIT", m::kUnitName.x + 1, m::kUnitName.y - 10, palette::kPrint);
        drawText(c, textFont(), "PROGRAM", m::kProgramName.x + 1, m::kProgramName.y - 10, palette::kPrint);
        drawText(c, textFont(), "CLOCK SOURCE", m::kClockSource.x + 1, m::kClockSource.y - 10, palette::kPrint);
        caption(c, "EXTERNAL", m::kExternal.x + 9, m::kExternal.y - 10);
        caption(c, "LOCK", m::kLock.x + 6, m::kLock.y - 10);
        groove(98);
        groove(151);
        const StrokeStyle small{1.3f, 1.45f, 0.3f};
        // The name is stroked twice: first in black at half strength, one pixel lower, as a
        // shadow, then in print colour on top.
        drawStrokeTextCentred(c, "Quadrel", 125, 11, small, kBlack, 0.5f);
        drawStrokeTextCentred(c, "Quadrel", 125, 10, small, palette::kPrint);
        drawTextCentred(c, textFont(), "Brightholt", 125, 30, palette::kAccent);
        return c;
    }

    namespace m = layout::master;
    drawText(c, textFont(), "UNIT", m::kUnitName.x + 1, m::kUnitName.y - 10, palette::kPrint);
    drawText(c, textFont(), "PROGRAM", m::kProgramName.x + 1, m::kProgramName.y - 10, palette::kPrint);
    drawText(c, textFont(), "CLOCK SOURCE", m::kClockSource.x + 1, m::kClockSource.y - 10, palette::kPrint);
    caption(c, "SYSTEM", m::kSystemSetup.x + 9, m::kSystemSetup.y - 19);
    caption(c, "SETUP", m::kSystemSetup.x + 9, m::kSystemSetup.y - 10);
    caption(c, "EXTERNAL", m::kExternal.x + 9, m::kExternal.y - 10);
    caption(c, "LOCK", m::kLock.x + 6, m::kLock.y - 10);

    // Sample rates beside their LEDs, kHz above.
    for (int i = 0; i < 6; ++i)
        drawText(c, textFont(), units::kSampleRates[static_cast<std::size_t>(i)].number, m::kSampleRates.x + 12,
                 m::kSampleRates.y + static_cast<int>(std::lround(5.25f + 10.5f * static_cast<float>(i))) - 4,
                 palette::kPrint);
    // The kHz heading sits at a fixed y of 2, above the first rate.
    drawText(c, textFont(), "kHz", m::kSampleRates.x + 12, 2, palette::kPrintDim);

    groove(47);
    groove(148);
    groove(245);
    groove(347);
    // The name plate in the middle.
    drawStrokeTextCentred(c, "Quadrel", 197, 6, title, kBlack, 0.5f);
    drawStrokeTextCentred(c, "Quadrel", 197, 5, title, palette::kPrint);
    drawTextCentred(c, textFont(), "Brightholt", 197, 30, palette::kAccent);
    drawTextCentred(c, captionFont(), "MICROPHONE PREAMPLIFIER", 197, 44, palette::kPrintDim);
    return c;
}

Canvas flange(bool left, int height) {
    constexpr int w = 55;
    Canvas c(w, height);
    fillPanel(c, palette::kPanel, 0, 0, w, height, 0, 0, 11);
    // The outer edge is bevelled; the inner one meets the panel.
    const int outer = left ? 0 : w - 1, inner = left ? w - 1 : 0, step = left ? 1 : -1;
    for (int y = 0; y < height; ++y) {
        c.blend(outer, y, kBlack, 0.6f);
        c.blend(outer + step, y, kWhite, 0.18f);
        c.blend(outer + 2 * step, y, kWhite, 0.08f);
        c.blend(inner, y, kBlack, 0.55f);
        c.blend(inner - step, y, kBlack, 0.2f);
    }
    for (int x = 0; x < w; ++x) {
        c.blend(x, 0, kWhite, 0.14f);
        c.blend(x, height - 1, kBlack, 0.65f);
    }
    // Rack slots near the ends of the ear.
    const float slotX = left ? 16.0f : static_cast<float>(w) - 16.0f;
    // One slot sits 32 pixels from each end of the ear.
    for (const float y : {32.0f, static_cast<float>(height) - 32.0f}) {
        c.shape(0, 0, w, height, [=](float x, float yy) { return sdBox(x, yy, slotX - 7, y - 4, slotX + 7, y + 4, 4); },
                rgb8(4, 4, 5));
        c.shape(0, 0, w, height,
                [=](float x, float yy) {
                    // max(a, -b) keeps the part of the slot not covered by a copy shifted one
                    // pixel down. That is the top inner rim, which is lit faintly.
                    return std::max(sdBox(x, yy, slotX - 7, y - 4, slotX + 7, y + 4, 4), -sdBox(x, yy, slotX - 7, y - 3, slotX + 7, y + 5, 4));
                },
                kWhite, 0.25f);
        screw(c, slotX + 1.5f, y, 5.0f, 0.5f);
    }
    // A handle along the ear: two posts and a round bar, in satin metal.
    const float hx = left ? 38.0f : static_cast<float>(w) - 38.0f;
    // The handle posts sit 90 pixels from each end, and the bar runs between them, 12 pixels in
    // from each post's centre.
    const float top = 90, bottom = static_cast<float>(height) - 90;
    for (const float y : {top, bottom}) {
        c.shape(0, 0, w, height, [=](float x, float yy) { return sdBox(x, yy, hx - 8, y - 13, hx + 8, y + 13, 3); },
                rgb8(20, 21, 24), 0.6f);
        c.shape(0, 0, w, height, [=](float x, float yy) { return sdBox(x, yy, hx - 7, y - 12, hx + 7, y + 12, 3); },
                [=](float x, float) {
                    // t runs from 0 to 1 across the post's 14-pixel face, shading it from light on
                    // the left to dark on the right.
                    const float t = std::clamp((x - (hx - 7)) / 14.0f, 0.0f, 1.0f);
                    return mix(rgb8(120, 124, 130), rgb8(52, 54, 60), t);
                });
        screw(c, hx, y, 3.2f, 1.1f);
    }
    // The shadow box reaches 1.5 pixels further right than the bar, so the shadow shows on the
    // right side only.
    c.shape(0, 0, w, height, [=](float x, float y) { return sdBox(x, y, hx - 5, top + 12, hx + 7, bottom - 12, 5); },
            kBlack, 0.35f);
    c.shape(0, 0, w, height, [=](float x, float y) { return sdBox(x, y, hx - 5.5f, top + 12, hx + 5.5f, bottom - 12, 5); },
            [=](float x, float) {
                const float u = (x - hx) / 5.5f;  // -1..1 across the bar
                // Brightness peaks at u = -0.35, left of the bar's centre, and falls to zero one
                // unit away. It is squared to narrow the highlight: at u = 0 it is 0.65² ≈ 0.42,
                // and at u = 0.65 it is 0.
                const float light = std::pow(std::max(0.0f, 1.0f - std::abs(u + 0.35f)), 2.0f);
                return mix(rgb8(58, 60, 66), rgb8(196, 200, 206), light);
            });
    return c;
}

}  // namespace quadrel::skin_gen
