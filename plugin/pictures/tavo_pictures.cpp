/*
 * Draws every picture of the plug-in's resource file onto Canvases with the skin's drawing pieces
 * and gathers them in drawTavoPictures under their resource numbers. Each control picture is drawn
 * with the Place where it sits in the 360x230 background, so the panel texture inside it continues
 * the background's. Pictures with more than one state are strips of frames: sideBySide puts them
 * left to right, while gainScale and panelUnderKey work on frames stacked top to bottom. Pixels
 * drawn in the key colour are swapped for panel texture afterwards. The Canvases become Surfaces
 * only at the end.
 */
#include "plugin/pictures/tavo_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "graphics/fonts/font_designs.h"
#include "graphics/drawing/canvas.h"
#include "graphics/drawing/controls.h"
#include "graphics/drawing/style.h"
#include "graphics/drawing/type.h"

namespace quadrel::tavo_pictures {

namespace {

using namespace skin_gen;
using surface::font::textFont;

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};
// A marker colour, not a colour that is shown: panelUnderKey replaces only pixels whose three
// channels equal these values exactly.
constexpr Colour kKey{0, 0, 1};

// Where the controls sit in the editor (top-left corners).
struct Place {
    // Top-left corner and size in pixels, in the background picture's coordinates.
    int x, y, w, h;
};
constexpr Place kHarmonics{270, 58, 55, 51};
constexpr Place kPhantom{96, 71, 17, 17};
constexpr Place kPhase{96, 101, 17, 17};
constexpr Place kHighPass{96, 131, 17, 17};
constexpr Place kHiZ{96, 161, 17, 17};
constexpr Place kSaver{168, 150, 17, 17};
constexpr Place kModel{198, 21, 91, 17};
constexpr Place kLink{282, 149, 31, 17};
constexpr Place kHarmonicsValue{273, 122, 49, 17};
constexpr Place kGainValue{165, 122, 48, 17};
constexpr Place kGain{151, 46, 77, 73};
constexpr Place kInput{99, 21, 29, 33};
constexpr Place kMeter{35, 45, 9, 130};
constexpr Place kClip{33, 18, 13, 13};
constexpr Place kSaverLed{196, 151, 13, 13};
// Size of the background picture (512), which every Place above lies within.
constexpr int kWidth = 360, kHeight = 230;

const Colour kPanel = palette::kPanel;

// Calls frame(f) for f from 0 to frames-1 and pastes each result f*w pixels to the right, so each
// frame should be w by h. The meter's 65 frames of 9 pixels make a strip 585 wide.
template <typename Frame>
Canvas sideBySide(int frames, int w, int h, Frame frame) {
    Canvas strip(w * frames, h);
    for (int f = 0; f < frames; ++f) strip.paste(frame(f), f * w, 0);
    return strip;
}

void caption(Canvas& c, std::string_view text, int cx, int y) {
    drawTextCentred(c, textFont(), text, cx, y, palette::kPrint);
}

// The level marks beside the meter, as on the channel strip: 0 dB where the
// red segments begin, spread out towards the top.
void meterScale(Canvas& c) {
    // (130-1)/3 gives 43 segments of 3 pixels each, so k below equals the mark's segment and each
    // mark lines up with its segment.
    const int count = (kMeter.h - 1) / 3;
    struct Mark {
        int db;
        int segment;  // of a 43-segment meter
    };
    constexpr Mark kMarks[] = {{0, 40}, {-6, 34}, {-12, 28}, {-18, 23}, {-24, 18}, {-36, 10}, {-48, 3}};
    for (const Mark& m : kMarks) {
        const int k = m.segment * count / 43;
        // Counts up from the meter's bottom row. For 0 dB, segment 40: 45+130-1-120 = 54.
        const int y = kMeter.y + kMeter.h - 1 - 3 * k;
        const Colour ink = m.db == 0 ? palette::kPrint : palette::kPrintDim;
        // A two-pixel tick that ends two pixels left of the meter's edge.
        for (int x = kMeter.x - 4; x < kMeter.x - 2; ++x) c.blend(x, y, ink, 0.9f);
        drawTextRight(c, captionFont(), m.db == 0 ? "0" : std::to_string(m.db), kMeter.x - 7, y - 2, ink);
    }
}

// Picture 512: the whole plate with its edges, screws, captions and maker's line, with no controls
// on it.
Canvas background() {
    Canvas c(kWidth, kHeight);
    fillPanel(c, kPanel, 0, 0, kWidth, kHeight);
    // The plate's edges.
    for (int y = 0; y < kHeight; ++y) {
        c.blend(0, y, kWhite, 0.12f);
        c.blend(1, y, kWhite, 0.05f);
        c.blend(kWidth - 1, y, kBlack, 0.65f);
        c.blend(kWidth - 2, y, kBlack, 0.25f);
    }
    for (int x = 0; x < kWidth; ++x) {
        c.blend(x, 0, kWhite, 0.14f);
        c.blend(x, kHeight - 1, kBlack, 0.65f);
        c.blend(x, kHeight - 2, kBlack, 0.25f);
    }
    // One screw 8.5 pixels in from each corner: 360-8.5 = 351.5 and 230-8.5 = 221.5.
    for (const auto& [x, y] : {std::pair{8.5f, 8.5f}, {351.5f, 8.5f}, {8.5f, 221.5f}, {351.5f, 221.5f}})
        screw(c, x, y, 4.2f, 0.6f);

    // Level: clip LED and meter.
    caption(c, "CLIP", kClip.x + 7, kClip.y - 11);
    // One pixel larger on each side than the meter, so the recess frames it.
    recess(c, kMeter.x - 1, kMeter.y - 1, kMeter.w + 2, kMeter.h + 2, rgb8(6, 7, 8), 1.2f);
    meterScale(c);
    drawTextCentred(c, captionFont(), "LEVEL", kMeter.x + 4, kMeter.y + kMeter.h + 5, palette::kPrintDim);

    // Input and switches, captions above as on the strip.
    caption(c, "INPUT", kInput.x + kInput.w / 2, kInput.y - 11);
    caption(c, "+48V", kPhantom.x + 8, kPhantom.y - 10);
    caption(c, "PHASE", kPhase.x + 8, kPhase.y - 10);
    caption(c, "HPF", kHighPass.x + 8, kHighPass.y - 10);
    caption(c, "HI-Z", kHiZ.x + 8, kHiZ.y - 10);
    // Rules 14 pixels above the Phase, HPF and Hi-Z buttons separate the four switches. Each rule
    // runs from 6 pixels left of the buttons to 6 pixels past their 17-pixel width.
    for (int y : {kPhase.y - 14, kHighPass.y - 14, kHiZ.y - 14}) engravedRule(c, kPhantom.x - 6, kPhantom.x + 23, y);

    // Emulation, gain, session saver.
    caption(c, "EMULATION", kModel.x + kModel.w / 2, kModel.y - 11);
    // Left of the dial's centre: clear of the emulation box's corner.
    caption(c, "GAIN", kGain.x + kGain.w / 2 - 4, kGain.y - 9);
    // Below the 17-pixel button: 21 pixels under its top edge.
    drawTextCentred(c, captionFont(), "SESSION SAVER", kSaver.x + 20, kSaver.y + 21, palette::kPrint);

    // Harmonics and link.
    caption(c, "HARMONICS", kHarmonics.x + kHarmonics.w / 2, kHarmonics.y - 10);
    caption(c, "LINK", kLink.x - 16, kLink.y + 5);

    // The maker's line along the bottom.
    engravedRule(c, 60, kWidth - 14, 190);
    const StrokeStyle title{1.6f, 1.5f, 0.6f};
    drawStrokeText(c, "QUADREL", 214.0f, 199.0f, title, palette::kPrint);
    drawText(c, textFont(), "PLUG-IN", 298, 203, palette::kAccent);
    drawText(c, captionFont(), "BRIGHTHOLT", 64, 208, palette::kPrintDim);
    return c;
}

// The panel texture of a place, under everything the key colour marks.
void panelUnderKey(Canvas& c, const Place& p, int frames) {
    // Each key-coloured pixel gets the panel texture of its spot in the editor. Frames are stacked
    // vertically, so y wraps at one frame's height and every frame gets the same texture. For Hi-Z
    // (2 frames, 34 high), row 20 becomes row 3 and takes panel row 161+3 = 164.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Colour k = c.at(x, y);
            if (k.r == kKey.r && k.g == kKey.g && k.b == kKey.b)
                c.set(x, y, panelAt(kPanel, p.x + x, p.y + y % (c.height() / frames)));
        }
}

// The input button: a raised face with a dark window for the input's name.
Canvas inputButton() {
    // Picture 525: the shadow, the face, the top highlight and the arrow are layered in that
    // order, and the text window is pasted last.
    const Place& p = kInput;
    Canvas c(p.w, p.h);
    fillPanel(c, kPanel, 0, 0, p.w, p.h, p.x, p.y);
    const float w = static_cast<float>(p.w), h = static_cast<float>(p.h);
    // The shadow box reaches lower than the face, so a dark edge shows under the face.
    c.shape(0, 0, p.w, p.h, [=](float x, float y) { return sdBox(x, y, 0.5f, 1.0f, w - 0.5f, h - 0.2f, 3.0f); },
            kBlack, 0.55f);
    c.shape(0, 0, p.w, p.h, [=](float x, float y) { return sdBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 1.0f, 3.0f); },
            [=](float, float y) { return mix(rgb8(84, 88, 96), rgb8(44, 47, 53), y / h); });
    c.shape(0, 0, p.w, p.h,
            [=](float x, float y) {
                // The max of the face and the negated face shifted down by 1.2 pixels leaves only
                // a thin band along the face's top, which is lit.
                return std::max(sdBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 1.0f, 3.0f), -sdBox(x, y, 0.5f, 1.7f, w - 0.5f, h - 1.0f, 3.0f));
            },
            kWhite, 0.30f);
    // A small down arrow: it opens a list.
    for (const float dx : {-1.0f, 1.0f})
        c.shape(0, 0, p.w, p.h,
                [=](float x, float y) { return sdSegment(x, y, 14.5f + dx * 3.5f, 5.5f, 14.5f, 9.0f, 0.85f); },
                palette::kPrint, 0.9f);
    // The window the text shows in: glyph tops 10 above the bottom.
    const Canvas window = textWindow(p.w - 4, 14, Window::Black);
    // Fourteen pixels high at y = 33-16 = 17, so the window ends two pixels above the bottom.
    c.paste(window, 2, p.h - 16);
    return c;
}

// The gain scale around the knob: ticks on a ring, the range's ends and
// the input it belongs to printed in the gap at the bottom; the lower half
// lit while the knob is worked.
Canvas gainScale(std::string_view low, std::string_view name, std::string_view high) {
    // Two frames stacked in one strip: the top one unlit and the bottom one drawn entirely in the
    // accent colour.
    const Place& p = kGain;
    Canvas strip(p.w, p.h * 2);
    for (int f = 0; f < 2; ++f) {
        const bool lit = f == 1;
        Canvas c(p.w, p.h);
        fillPanel(c, kPanel, 0, 0, p.w, p.h, p.x, p.y);
        const float cx = 38.5f, cy = 36.5f;
        constexpr int kTicks = 11;
        for (int t = 0; t < kTicks; ++t) {
            // Eleven ticks, 30 degrees apart, from -150 to +150 degrees. Zero points up and angles
            // grow clockwise (sin for x, -cos for y), which leaves a 60-degree gap at the bottom
            // for the text at rows 64-66.
            const float a = (-150.0f + 300.0f * static_cast<float>(t) / (kTicks - 1)) * kPi / 180.0f;
            const float sx = std::sin(a), sy = -std::cos(a);
            const bool end = t == 0 || t == kTicks - 1;
            // The two end ticks start further in and are drawn thicker, so the ends of the range
            // stand out.
            const float r0 = end ? 28.0f : 29.5f, r1 = 33.5f;
            const Colour ink = lit ? palette::kAccent : end ? palette::kPrint : palette::kPrintDim;
            c.shape(0, 0, p.w, p.h,
                    [=](float x, float y) { return sdSegment(x, y, cx + sx * r0, cy + sy * r0, cx + sx * r1, cy + sy * r1, end ? 0.75f : 0.6f); },
                    ink, 0.95f);
        }
        const Colour ink = lit ? palette::kAccent : palette::kPrint;
        drawText(c, captionFont(), low, 6, 64, ink);
        drawTextRight(c, captionFont(), high, p.w - 6, 64, ink);
        drawTextCentred(c, captionFont(), name, 39, 66, lit ? palette::kAccent : palette::kPrintDim);
        strip.paste(c, 0, f * p.h);
    }
    return strip;
}

// The meter's background: column n with n segments faintly lit and the
// n-th (the peak held) fully lit.
Canvas peakColumn(int n) {
    // The peak frame is compared with the empty frame to find the peak segment. Pixels that differ
    // are copied from the peak frame, and all other pixels are 30 % of the way from dark to the
    // frame with n segments lit.
    const Canvas dark = meterFrame(kMeter.h, 0), bar = meterFrame(kMeter.h, n), peak = peakFrame(kMeter.h, n);
    Canvas c(kMeter.w, kMeter.h);
    for (int y = 0; y < kMeter.h; ++y)
        for (int x = 0; x < kMeter.w; ++x) {
            const Colour d = dark.at(x, y), p = peak.at(x, y);
            const bool peakLit = p.r != d.r || p.g != d.g || p.b != d.b;
            c.set(x, y, peakLit ? p : mix(d, bar.at(x, y), 0.30f));
        }
    return c;
}

// Glyphs of the popup font narrower than the text font's: the popup font
// leaves digits and most lower case one column less. Rows top down ('#'
// ink), each as wide as the glyph's advance.
struct NarrowGlyph {
    // Glyph rows as '#' and '.' strings. A row shorter than the 9-pixel cell leaves the rest of
    // the cell white.
    char code;
    std::array<const char*, 9> rows;
};
constexpr NarrowGlyph kNarrow[] = {
    {',', {"..", "..", "..", "..", "..", "#.", "#.", "#.", ".."}},
    {';', {"..", "..", "#.", "..", "..", "#.", "#.", "#.", ".."}},
    {'/', {"...#.", "...#.", "..#..", "..#..", ".#...", ".#...", "#....", ".....", "....."}},
    {'0', {".##..", "#..#.", "#..#.", "#..#.", "#..#.", "#..#.", ".##..", ".....", "....."}},
    {'2', {".##..", "#..#.", "...#.", "..#..", ".#...", "#....", "####.", ".....", "....."}},
    {'3', {"###..", "...#.", "...#.", ".##..", "...#.", "...#.", "###..", ".....", "....."}},
    {'4', {"..#..", ".##..", "#.#..", "#.#..", "####.", "..#..", "..#..", ".....", "....."}},
    {'5', {"####.", "#....", "###..", "...#.", "...#.", "#..#.", ".##..", ".....", "....."}},
    {'6', {".##..", "#....", "#....", "###..", "#..#.", "#..#.", ".##..", ".....", "....."}},
    {'7', {"####.", "...#.", "..#..", "..#..", ".#...", ".#...", ".#...", ".....", "....."}},
    {'8', {".##..", "#..#.", "#..#.", ".##..", "#..#.", "#..#.", ".##..", ".....", "....."}},
    {'9', {".##..", "#..#.", "#..#.", ".###.", "...#.", "...#.", ".##..", ".....", "....."}},
    {'?', {"##..", "..#.", "..#.", ".#..", ".#..", "....", ".#..", "....", "...."}},
    {'E', {"####.", "#....", "#....", "###..", "#....", "#....", "####.", ".....", "....."}},
    {'F', {"####.", "#....", "#....", "###..", "#....", "#....", "#....", ".....", "....."}},
    {'J', {".#", ".#", ".#", ".#", ".#", ".#", "#.", "..", ".."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "####.", "....."}},
    {'a', {".....", ".....", ".###.", "...#.", ".###.", "#..#.", ".###.", ".....", "....."}},
    {'b', {"#....", "#....", "###..", "#..#.", "#..#.", "#..#.", "###..", ".....", "....."}},
    {'d', {"...#.", "...#.", ".###.", "#..#.", "#..#.", "#..#.", ".###.", ".....", "....."}},
    {'e', {".....", ".....", ".##..", "#..#.", "####.", "#....", ".###.", ".....", "....."}},
    {'f', {".##.", "#...", "#...", "##..", "#...", "#...", "#...", "....", "...."}},
    {'h', {"#....", "#....", "###..", "#..#.", "#..#.", "#..#.", "#..#.", ".....", "....."}},
    {'j', {".#", "..", ".#", ".#", ".#", ".#", ".#", ".#", "#."}},
    {'n', {".....", ".....", "###..", "#..#.", "#..#.", "#..#.", "#..#.", ".....", "....."}},
    {'p', {".....", ".....", "###..", "#..#.", "#..#.", "#..#.", "###..", "#....", "#...."}},
    {'q', {".....", ".....", ".###.", "#..#.", "#..#.", "#..#.", ".###.", "...#.", "...#."}},
    {'r', {"....", "....", "#.#.", "##..", "#...", "#...", "#...", "....", "...."}},
    {'s', {"....", "....", ".##.", "#...", ".#..", "..#.", "##..", "....", "...."}},
    {'t', {".#..", ".#..", "###.", ".#..", ".#..", ".#..", "..#.", "....", "...."}},
    {'u', {".....", ".....", "#..#.", "#..#.", "#..#.", "#..#.", ".###.", ".....", "....."}},
};

// The popup font's sheet: the text font's glyphs, or their narrower forms
// above, each in its cell (black ink on white).
Canvas popupFontSheet() {
    // Twenty 9-pixel cells per row and five rows hold codes 32 to 131. For 'A' (65), the index is
    // 33, which gives cell x = 13*9 = 117 and y = 1*9 = 9.
    Canvas c(180, 45, kWhite);
    auto cellOf = [](int code) { return std::pair{((code - 32) % 20) * 9, ((code - 32) / 20) * 9}; };
    for (const auto& g : textFont().glyphs) {
        // Codes outside 32-127 are skipped.
        if (g.code < 32 || g.code > 127) continue;
        const auto [x0, y0] = cellOf(g.code);
        for (int row = 0; row < surface::font::kGlyphRows; ++row)
            for (int col = 0; col < surface::font::glyphWidth(g); ++col)
                if (surface::font::ink(g, col, row)) c.set(x0 + col, y0 + row, kBlack);
    }
    // Drawn after the text font's glyphs. Each narrow glyph rewrites its whole 9x9 cell, black or
    // white, so no column of the wider glyph remains.
    for (const NarrowGlyph& n : kNarrow) {
        const auto [x0, y0] = cellOf(n.code);
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col) {
                const std::string_view r = n.rows[static_cast<std::size_t>(row)];
                c.set(x0 + col, y0 + row, col < static_cast<int>(r.size()) && r[static_cast<std::size_t>(col)] == '#' ? kBlack : kWhite);
            }
    }
    return c;
}

}  // namespace

// The numbers run from 512 to 529 and from 531 to 533; nothing is drawn for 530.
std::map<int, surface::Surface> drawTavoPictures() {
    std::map<int, Canvas> art;
    art.emplace(512, background());
    art.emplace(513, knobStrip({rgb8(214, 150, 40), 16, 16}, kPanel, kHarmonics.x, kHarmonics.y));
    art.emplace(514, pushButton(17, palette::kRed, kPanel, kPhantom.x, kPhantom.y));
    art.emplace(515, pushButton(17, palette::kAmber, kPanel, kPhase.x, kPhase.y));
    art.emplace(516, pushButton(17, palette::kAmber, kPanel, kHighPass.x, kHighPass.y));
    // Drawn with key-coloured parts, which panelUnderKey then fills with the texture at the Hi-Z
    // place across its two frames.
    Canvas hiZ = roundKeyedButton(17, palette::kAmber, kKey, kPanel);
    panelUnderKey(hiZ, kHiZ, 2);
    art.emplace(517, std::move(hiZ));
    art.emplace(518, pushButton(17, palette::kGreen, kPanel, kSaver.x, kSaver.y));
    art.emplace(519, textWindow(kModel.w, kModel.h, Window::Lcd));
    art.emplace(520, textWindow(kLink.w, kLink.h, Window::Lcd));
    art.emplace(521, textWindow(kHarmonicsValue.w, kHarmonicsValue.h, Window::Lcd));
    art.emplace(522, textWindow(kGainValue.w, kGainValue.h, Window::Lcd));
    // The knob sits 11 pixels in from the gain area's corner, inside the scale's ring. Pictures
    // 523 and 524 use the same place and differ only in colour.
    const int knobX = kGain.x + 11, knobY = kGain.y + 11;
    art.emplace(523, knobStrip({rgb8(196, 52, 40), 15, 11}, kPanel, knobX, knobY));
    art.emplace(524, knobStrip({rgb8(52, 110, 196), 15, 11}, kPanel, knobX, knobY));
    art.emplace(525, inputButton());
    // Sixty-five frames: meterFrame with 0 to 64 segments lit.
    art.emplace(526, sideBySide(65, kMeter.w, kMeter.h, [](int f) { return meterFrame(kMeter.h, f); }));
    art.emplace(527, sideBySide(65, kMeter.w, kMeter.h, [](int f) { return peakColumn(f); }));
    // The number passed with each colour list is that list's length: two colours for the clip LED
    // and one for the saver LED.
    const Colour clip[] = {palette::kAmber, palette::kRed};
    art.emplace(528, ledStrip(kClip.w, clip, 2, kPanel, kClip.x, kClip.y));
    const Colour saver[] = {palette::kBlue};
    art.emplace(529, ledStrip(kSaverLed.w, saver, 1, kPanel, kSaverLed.x, kSaverLed.y));
    art.emplace(531, gainScale("14", "MIC", "80"));
    art.emplace(532, gainScale("-10", "LINE", "32"));
    art.emplace(533, popupFontSheet());

    std::map<int, surface::Surface> pictures;
    // Converted only here, so every picture above can be drawn and pasted as a Canvas.
    for (const auto& [number, canvas] : art) pictures.emplace(number, canvas.toSurface());
    return pictures;
}

}  // namespace quadrel::tavo_pictures
