/*
 * Draws each control as a frame strip. One frame per state is built on its own canvas and pasted
 * below the previous one, so frame f sits at y = f times the frame height. Frames that show panel
 * start with fillPanel at the control's texture offset, then layer distance-function shapes from
 * the bottom up: shadow, bezel, body, highlights. Knobs draw the unchanging body once and copy it
 * for each pointer position, the two meter kinds share one segment layout, and text windows are a
 * vertical gradient with lips and a frame drawn over it.
 */
#include "graphics/drawing/controls.h"

#include <algorithm>
#include <cmath>

#include "graphics/drawing/style.h"
#include "graphics/drawing/type.h"

namespace quadrel::skin_gen {

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A shadow under a round body: soft-edged disc.
void softShadow(Canvas& c, float cx, float cy, float r, float soft, float strength) {
    // The visited box covers the disc and its soft rim with a pixel of margin; blend discards
    // anything off the canvas.
    const int x0 = static_cast<int>(cx - r - soft) - 1, y0 = static_cast<int>(cy - r - soft) - 1;
    const int x1 = static_cast<int>(cx + r + soft) + 2, y1 = static_cast<int>(cy + r + soft) + 2;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // Opacity falls linearly from 1 at r - soft to 0 at r + soft and is then squared for a
            // softer tail. Example: with r 17 and soft 2.5, a pixel 17 from the centre gets 0.5,
            // which blends at 0.25 times strength.
            const float a = clamp01((r + soft - d) / (2 * soft));
            c.blend(x, y, kBlack, a * a * strength);
        }
}

// Angle of the pointer, clockwise from twelve o'clock: -150 (seven o'clock)
// to +150 degrees (five o'clock).
float sweep(int frame, int frames) {
    // Frames are spread evenly over the 300 degrees, including both ends. With one frame or fewer
    // the pointer stays at the start. Example: with 5 frames, frame 2 has t 0.5, which points
    // straight up. The result is in radians.
    const float t = frames > 1 ? static_cast<float>(frame) / static_cast<float>(frames - 1) : 0.0f;
    return (-150.0f + 300.0f * t) * kPi / 180.0f;
}

}  // namespace

// Each frame is 55 by 51 with the knob centred at (27.5, 25.5). Frame f is pasted at y = 51 f, so
// the strip is 51 times style.frames tall.
Canvas knobStrip(const KnobStyle& style, Colour panel, int textureX, int textureY) {
    constexpr int kW = 55, kH = 51;
    constexpr float cx = 27.5f, cy = 25.5f;
    Canvas strip(kW, kH * style.frames);
    // One knob without its pointer, then a pointer per frame.
    Canvas base(kW, kH);
    fillPanel(base, panel, 0, 0, kW, kH, textureX, textureY);

    // The printed scale: short marks, long ones at the ends.
    for (int t = 0; t < style.ticks; ++t) {
        const float a = sweep(t, style.ticks);
        const bool end = t == 0 || t == style.ticks - 1;
        const float r0 = end ? 19.5f : 20.5f, r1 = 24.0f;
        // Unit direction measured clockwise from up: sin gives x, and minus cos gives y because
        // canvas y grows downward.
        const float sx = std::sin(a), sy = -std::cos(a);
        base.shape(0, 0, kW, kH,
                   [=](float x, float y) { return sdSegment(x, y, cx + sx * r0, cy + sy * r0, cx + sx * r1, cy + sy * r1, end ? 0.7f : 0.55f); },
                   end ? palette::kPrint : palette::kPrintDim, end ? 0.95f : 0.85f);
    }

    // The shadow is offset down and a little to the right, matching light from the top left.
    softShadow(base, cx + 0.8f, cy + 2.2f, 17.0f, 2.5f, 0.75f);
    // Skirt: dark, finely knurled, lit from the top left.
    base.shape(0, 0, kW, kH, [=](float x, float y) { return sdCircle(x, y, cx, cy, 17.0f); },
               [=](float x, float y) {
                   const float phi = std::atan2(y - cy, x - cx);
                   // The cosine runs through 40 bright-dark cycles around the circle, which gives
                   // the knurled ridges.
                   const float knurl = 0.5f + 0.5f * std::cos(phi * 40.0f);
                   // Light is 0.5 at the centre and reaches 1 where the summed x and y offsets are
                   // -24, toward the top left.
                   const float light = clamp01(0.5f - 0.5f * ((x - cx) + (y - cy)) / 24.0f);
                   return lighten(rgb8(22, 23, 26), 0.05f + 0.10f * light + 0.04f * knurl);
               });
    // The lip where skirt meets body catches light at the top.
    base.shape(0, 0, kW, kH,
               [=](float x, float y) { return std::abs(sdCircle(x, y, cx, cy, 16.4f)) - 0.5f; },
               [=](float x, float y) {
                   const float light = clamp01(0.5f - 0.7f * ((x - cx) * 0.6f + (y - cy)) / 17.0f);
                   return mix(rgb8(20, 21, 24), rgb8(120, 124, 132), light);
               },
               0.8f);
    // Body: satin black with a conical sheen.
    base.shape(0, 0, kW, kH, [=](float x, float y) { return sdCircle(x, y, cx, cy, 13.2f); },
               [=](float x, float y) {
                   const float phi = std::atan2(y - cy, x - cx);
                   // Twice the angle gives two bright lobes on opposite sides, rotated by the 2.35
                   // offset. Cubing narrows them into sharper highlights.
                   const float sheen = std::pow(0.5f + 0.5f * std::cos(2.0f * (phi + 2.35f)), 3.0f);
                   const float light = clamp01(0.5f - 0.5f * ((x - cx) + (y - cy)) / 18.0f);
                   return lighten(rgb8(34, 36, 40), 0.06f + 0.10f * light + 0.16f * sheen);
               });
    base.shape(0, 0, kW, kH, [=](float x, float y) { return std::abs(sdCircle(x, y, cx, cy, 12.9f)) - 0.4f; },
               [=](float x, float y) {
                   const float light = clamp01(0.5f - ((x - cx) + (y - cy)) / 26.0f);
                   return mix(rgb8(10, 10, 12), rgb8(150, 154, 160), light * light);
               },
               0.7f);
    // The coloured cap.
    base.shape(0, 0, kW, kH, [=](float x, float y) { return sdCircle(x, y, cx, cy, 7.2f); },
               [=](float x, float y) {
                   const float light = clamp01(0.5f - ((x - cx) + (y - cy)) / 14.0f);
                   return mix(scale(style.cap, 0.55f), lighten(style.cap, 0.25f), light);
               });
    // A faint white spot up and to the left of the cap's centre is its reflection.
    base.shape(0, 0, kW, kH, [=](float x, float y) { return sdCircle(x, y, cx - 2.2f, cy - 2.4f, 2.2f); },
               kWhite, 0.18f);

    for (int f = 0; f < style.frames; ++f) {
        // Each frame starts from a fresh copy of base, so pointers from earlier frames do not
        // build up.
        Canvas k = base;
        const float a = sweep(f, style.frames);
        const float sx = std::sin(a), sy = -std::cos(a);
        // The pointer: a white line from the cap's rim over the body to the skirt.
        k.shape(0, 0, kW, kH,
                [=](float x, float y) { return sdSegment(x, y, cx + sx * 8.6f, cy + sy * 8.6f, cx + sx * 16.0f, cy + sy * 16.0f, 1.05f); },
                kBlack, 0.45f);
        // The white pointer lies on the wider, translucent black segment drawn just before it,
        // which outlines it against the dark body.
        k.shape(0, 0, kW, kH,
                [=](float x, float y) { return sdSegment(x, y, cx + sx * 8.4f, cy + sy * 8.4f, cx + sx * 15.6f, cy + sy * 15.6f, 0.8f); },
                rgb8(244, 244, 238));
        // A shorter stroke inside the cap's radius carries the pointer across the cap.
        k.shape(0, 0, kW, kH,
                [=](float x, float y) { return sdSegment(x, y, cx + sx * 1.2f, cy + sy * 1.2f, cx + sx * 6.2f, cy + sy * 6.2f, 0.6f); },
                rgb8(244, 244, 238), 0.85f);
        strip.paste(k, 0, f * kH);
    }
    return strip;
}

namespace {

// The cap of a button (off or lit) inside the box (x0, y0)-(x1, y1).
void buttonCap(Canvas& c, float x0, float y0, float x1, float y1, float radius, Colour lit, bool on) {
    // Example: a cap box from 2 to 18 gives centre 10 and half-width 8. The visited box reaches
    // one pixel before and two after the cap's bounds, so its soft edge is covered.
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, half = (x1 - x0) / 2;
    const int bx0 = static_cast<int>(x0) - 1, by0 = static_cast<int>(y0) - 1;
    const int bx1 = static_cast<int>(x1) + 2, by1 = static_cast<int>(y1) + 2;
    auto body = [=](float x, float y) { return sdBox(x, y, x0, y0, x1, y1, radius); };
    if (on) {
        c.shape(bx0, by0, bx1, by1, body, [=](float x, float y) {
            // The lit cap is a radial gradient from a hot centre to lit scaled by 0.8; the
            // vertical distance is stretched by 1.1, and d reaches the rim colour at about 0.95.
            const float d = std::hypot(x - cx, (y - cy) * 1.1f) / half;
            const Colour hot = lighten(lit, 0.55f);
            return mix(hot, scale(lit, 0.80f), clamp01(d * 1.05f));
        });
    } else {
        // The unlit cap is a top-to-bottom gradient between greys, each tinted 35% toward a dimmed
        // lit colour.
        c.shape(bx0, by0, bx1, by1, body, [=](float, float y) {
            const float t = clamp01((y - y0) / (y1 - y0));
            const Colour top = mix(rgb8(64, 66, 72), scale(lit, 0.30f), 0.35f);
            const Colour bottom = mix(rgb8(30, 31, 35), scale(lit, 0.18f), 0.35f);
            return mix(top, bottom, t);
        });
    }
    // A bright top lip and a darker bottom lip give the cap its height.
    c.shape(bx0, by0, bx1, by1,
            [=](float x, float y) { return std::max(body(x, y), sdBox(x, y, x0, y0, x1, y0 + 1.2f)); }, kWhite,
            on ? 0.35f : 0.22f);
    // Both lips take the max of the cap distance and a thin band's distance, which is their
    // intersection, so the bands follow the cap's rounded corners.
    c.shape(bx0, by0, bx1, by1,
            [=](float x, float y) { return std::max(body(x, y), sdBox(x, y, x0, y1 - 1.0f, x1, y1)); }, kBlack,
            0.30f);
}

}  // namespace

// Two square frames: frame 0 is off, and frame 1 is lit and drawn half a pixel lower.
Canvas pushButton(int size, Colour lit, Colour panel, int textureX, int textureY) {
    Canvas strip(size, size * 2);
    const auto s = static_cast<float>(size);
    for (int f = 0; f < 2; ++f) {
        Canvas b(size, size);
        fillPanel(b, panel, 0, 0, size, size, textureX, textureY);
        // The bezel: a black square well the cap sits in.
        b.shape(0, 0, size, size, [=](float x, float y) { return sdBox(x, y, 0.3f, 0.3f, s - 0.3f, s - 0.3f, 2.2f); },
                rgb8(8, 8, 10));
        // The bezel minus a box one pixel shorter leaves only the bezel's bottom sliver, which
        // gets a faint white highlight.
        b.shape(0, 0, size, size,
                [=](float x, float y) { return std::max(sdBox(x, y, 0.3f, 0.3f, s - 0.3f, s - 0.3f, 2.2f), -sdBox(x, y, 0.3f, 0.3f, s - 0.3f, s - 1.3f, 2.2f)); },
                kWhite, 0.14f);
        const bool on = f == 1;
        const float inset = on ? 2.3f : 2.0f;  // a lit button is held down
        if (on) glow(b, s / 2, s / 2, s * 0.62f, lit, 0.55f);
        // Example with size 20: the off cap spans 2..18 across and 2..17.5 down; the lit cap spans
        // 2.3..17.7 across and 2.8..17.7 down.
        buttonCap(b, inset, inset + (on ? 0.5f : 0.0f), s - inset, s - inset - 0.5f + (on ? 0.5f : 0.0f), 1.6f, lit, on);
        strip.paste(b, 0, f * size);
    }
    return strip;
}

Canvas roundKeyedButton(int size, Colour lit, Colour key, Colour panel) {
    Canvas strip(size, size * 2);
    const auto s = static_cast<float>(size);
    // Leaving 0.4 pixel of margin lets the bezel's anti-aliased edge fit inside the frame.
    const float cx = s / 2, cy = s / 2, r = s / 2 - 0.4f;
    for (int f = 0; f < 2; ++f) {
        const bool on = f == 1;
        Canvas b(size, size, panel);
        b.shape(0, 0, size, size, [=](float x, float y) { return sdCircle(x, y, cx, cy, r); }, rgb8(8, 8, 10));
        b.shape(0, 0, size, size,
                [=](float x, float y) { return std::max(sdCircle(x, y, cx, cy, r), -sdCircle(x, y, cx, cy - 0.9f, r)); },
                kWhite, 0.16f);
        if (on) glow(b, cx, cy, r, lit, 0.6f);
        // The cap sits 2.1 pixels inside the bezel, and a lit cap drops 0.4 pixel.
        const float cr = r - 2.1f, dy = on ? 0.4f : 0.0f;
        b.shape(0, 0, size, size, [=](float x, float y) { return sdCircle(x, y, cx, cy + dy, cr); },
                [=](float x, float y) {
                    if (on) {
                        const float d = std::hypot(x - cx, y - cy - dy) / cr;
                        return mix(lighten(lit, 0.55f), scale(lit, 0.8f), clamp01(d));
                    }
                    const float t = clamp01((y - (cy - cr)) / (2 * cr));
                    return mix(mix(rgb8(68, 70, 76), scale(lit, 0.3f), 0.3f), mix(rgb8(30, 31, 35), scale(lit, 0.18f), 0.3f), t);
                });
        // The cap minus a copy shifted 1.2 pixels down leaves a crescent highlight on the cap's
        // upper rim.
        b.shape(0, 0, size, size,
                [=](float x, float y) { return std::max(sdCircle(x, y, cx, cy + dy, cr), -sdCircle(x, y, cx, cy + dy + 1.2f, cr)); },
                kWhite, on ? 0.35f : 0.25f);
        // Outside the bezel the panel shows through.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (sdCircle(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, cx, cy, r) > 0.0f) b.set(x, y, key);
        strip.paste(b, 0, f * size);
    }
    return strip;
}

namespace {

// One round LED at (cx, cy): a dark bezel ring, and a dome dark or lit.
void led(Canvas& c, float cx, float cy, float r, Colour colour, bool on, bool bezel = true) {
    // A margin of 3 before and 4 after covers the bezel ring at r + 1.5 together with its soft
    // edge.
    const int x0 = static_cast<int>(cx - r) - 3, y0 = static_cast<int>(cy - r) - 3;
    const int x1 = static_cast<int>(cx + r) + 4, y1 = static_cast<int>(cy + r) + 4;
    if (bezel) {
        c.shape(x0, y0, x1, y1, [=](float x, float y) { return sdCircle(x, y, cx, cy, r + 1.5f); },
                [=](float x, float y) {
                    const float light = clamp01(0.5f - ((x - cx) + (y - cy)) / (4.0f * r));
                    return mix(rgb8(10, 10, 12), rgb8(96, 99, 106), light * light);
                });
    }
    c.shape(x0, y0, x1, y1, [=](float x, float y) { return sdCircle(x, y, cx, cy, r); },
            [=](float x, float y) {
                const float d = std::hypot(x - cx, y - cy) / r;
                // A lit dome runs from 75% toward white at the centre to the pure colour by about
                // d 0.87.
                if (on) return mix(lighten(colour, 0.75f), colour, clamp01(d * 1.15f));
                // An unlit dome is near-black tinted 22% toward the colour, with a slight
                // highlight in the centre and a darker rim.
                const Colour dark = mix(rgb8(16, 16, 18), colour, 0.22f);
                return mix(lighten(dark, 0.10f), scale(dark, 0.65f), clamp01(d));
            });
    if (on) {
        // The glow is drawn after the dome, so it washes over both the dome and the bezel.
        glow(c, cx, cy, r + 2.6f, lighten(colour, 0.2f), 0.45f);
    }
    // The dome's reflection.
    c.shape(x0, y0, x1, y1, [=](float x, float y) { return sdCircle(x, y, cx - r * 0.35f, cy - r * 0.38f, r * 0.32f); },
            kWhite, on ? 0.55f : 0.28f);
}

}  // namespace

Canvas ledStrip(int size, const Colour* colours, int litFrames, Colour panel, int textureX, int textureY) {
    // One dark frame plus litFrames lit frames. The dark frame takes its tint from
    // colours[litFrames - 1], so litFrames must be at least 1 and colours must hold litFrames
    // entries.
    const int frames = litFrames + 1;
    Canvas strip(size, size * frames);
    const float c = static_cast<float>(size) / 2;
    for (int f = 0; f < frames; ++f) {
        Canvas b(size, size);
        fillPanel(b, panel, 0, 0, size, size, textureX, textureY);
        // An LED radius of size/2 - 2 leaves room for the bezel ring at 1.5 beyond it.
        led(b, c, c, c - 2.0f, f == 0 ? colours[litFrames - 1] : colours[f - 1], f > 0);
        strip.paste(b, 0, f * size);
    }
    return strip;
}

Canvas keyedLedStrip(int size, Colour colour, Colour key, Colour panel) {
    Canvas strip(size, size * 2);
    const float c = static_cast<float>(size) / 2;
    for (int f = 0; f < 2; ++f) {
        Canvas b(size, size, panel);
        led(b, c, c, c - 2.0f, colour, f == 1);
        // The cut radius c - 0.5 equals the bezel's outer radius (c - 2 + 1.5), so the key
        // replaces the bezel's anti-aliased fringe and the panel fill with a hard edge.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (sdCircle(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, c, c, c - 0.5f) > 0.0f)
                    b.set(x, y, key);
        strip.paste(b, 0, f * size);
    }
    return strip;
}

Canvas ledColumn(int width, int height, int count, float pitch, Colour colour, Colour panel, int textureX,
                 int textureY, int lit) {
    Canvas b(width, height);
    fillPanel(b, panel, 0, 0, width, height, textureX, textureY);
    const float cx = static_cast<float>(width) / 2;
    // The radius is limited by both the column width and the pitch, leaving 1.6 pixels for the
    // bezel. Example: width 12 and pitch 10 give min(4.4, 3.4) = 3.4.
    const float r = std::min(cx - 1.6f, pitch / 2 - 1.6f);
    // LED i is centred pitch/2 + pitch × i from the top. A `lit` of -1, or any value outside
    // 0..count-1, lights none.
    for (int i = 0; i < count; ++i) led(b, cx, pitch / 2 + pitch * static_cast<float>(i), r, colour, i == lit);
    return b;
}

namespace {

// The meter window's segments, bottom to top.
struct Segments {
    int count;
    // Segment indices at which red and amber start; red takes precedence where the two overlap.
    int redFrom, amberFrom;
};

Segments segmentsOf(int height) {
    // Each segment uses three rows, two lit and one gap. Example: height 100 gives 33 segments,
    // red from 33 - max(3, 2) = 30, and amber from 24.
    const int count = (height - 1) / 3;
    return {count, count - std::max(3, count / 14), count * 3 / 4};
}

Colour segmentColour(const Segments& s, int k) {
    return k >= s.redFrom ? palette::kRed : k >= s.amberFrom ? palette::kAmber : palette::kGreen;
}

// Draws the meter window with segment k lit at brightness(k) (0..1).
template <typename Brightness>
Canvas meterWindow(int height, Brightness brightness) {
    // The window is 9 pixels wide; segments light columns 1 to 7, leaving columns 0 and 8 dark.
    Canvas c(9, height, rgb8(6, 7, 8));
    const Segments s = segmentsOf(height);
    for (int k = 0; k < s.count; ++k) {
        // Segment k starts at row height - 3(k + 1). Example: with height 100, segment 0 covers
        // rows 97 and 98, row 99 stays background, and row 96 is its gap.
        const int top = height - 1 - 3 * (k + 1) + 1;  // two rows lit, one gap
        const Colour col = segmentColour(s, k);
        const float b = brightness(k);
        const Colour off = mix(rgb8(12, 13, 14), col, 0.16f);
        for (int row = 0; row < 2; ++row)
            for (int x = 1; x < 8; ++x) {
                const Colour on = row == 0 ? lighten(col, 0.35f) : col;
                // The outermost lit columns are dimmed to 0.8 so each segment looks rounded.
                const float edge = (x == 1 || x == 7) ? 0.8f : 1.0f;
                // Brightness fades the segment from its unlit tint to its lit colour, so a
                // fractional b shows a partly lit segment.
                c.set(x, top + row, mix(off, scale(on, edge), b));
            }
        // Light spills into the gap above a lit segment.
        if (b > 0)
            for (int x = 1; x < 8; ++x) c.blend(x, top - 1, col, 0.22f * b);
    }
    return c;
}

}  // namespace

Canvas meterFrame(int height, int frame) {
    const Segments s = segmentsOf(height);
    // Frame 64 is full scale. Example: with 33 segments, frame 32 gives level 16.5, so segments 0
    // to 15 are full, segment 16 is at 0.5 and the rest are off.
    const float level = static_cast<float>(frame) * static_cast<float>(s.count) / 64.0f;
    return meterWindow(height, [level](int k) {
        const auto fk = static_cast<float>(k);
        return level >= fk + 1 ? 1.0f : level > fk ? level - fk : 0.0f;
    });
}

Canvas peakFrame(int height, int frame) {
    const Segments s = segmentsOf(height);
    // Frame 0 shows nothing. Otherwise one segment at frame × count / 64 is lit, capped at the top
    // one; with 33 segments, frame 64 gives 33, which is capped to 32.
    const int peak = frame == 0 ? -1 : std::min(s.count - 1, frame * s.count / 64);
    return meterWindow(height, [peak](int k) { return k == peak ? 1.0f : 0.0f; });
}

Canvas spinnerStrip(Colour background) {
    // Twelve 32 by 32 frames; in each frame the head sits on a different one of the twelve spokes.
    Canvas strip(32, 32 * 12, background);
    for (int f = 0; f < 12; ++f) {
        Canvas s(32, 32, background);
        for (int i = 0; i < 12; ++i) {
            const float a = static_cast<float>(i) * kPi / 6.0f;
            const float sx = std::sin(a), sy = -std::cos(a);
            // The modulo keeps the count of steps a spoke trails the head in 0..11. Example: frame
            // 2 and spoke 5 give 9, a faint tail spoke.
            const int behind = (f - i + 12) % 12;  // 0: the head
            // Spokes 0 to 8 behind the head fade linearly from 1 to about 0.16; every spoke 9 or
            // more behind stays at 0.06.
            const float strength = behind < 9 ? 1.0f - static_cast<float>(behind) / 9.5f : 0.06f;
            const Colour colour = behind == 0 ? palette::kAccent : mix(rgb8(120, 124, 130), rgb8(236, 238, 240), strength);
            s.shape(0, 0, 32, 32,
                    [=](float x, float y) { return sdSegment(x, y, 16 + sx * 8.5f, 16 + sy * 8.5f, 16 + sx * 13.0f, 16 + sy * 13.0f, 1.55f); },
                    colour, 0.25f + 0.75f * strength);
        }
        strip.paste(s, 0, f * 32);
    }
    return strip;
}

Canvas editedIndicator() {
    // Two 43 by 17 frames stacked, with frame 1 lit.
    Canvas strip(43, 34);
    for (int f = 0; f < 2; ++f) {
        const bool on = f == 1;
        Canvas c(43, 17, rgb8(9, 9, 11));
        // A lamp window: smoked glass, lit amber from behind when on.
        for (int y = 1; y < 16; ++y)
            for (int x = 1; x < 42; ++x) {
                const float t = static_cast<float>(y) / 16.0f;
                Colour glass = mix(rgb8(34, 30, 26), rgb8(18, 16, 14), t);
                if (on) {
                    // Elliptical distance from (21, 8) that reaches 1 at 24 pixels across or 10
                    // pixels down, so the lit glow fills the wide window.
                    const float d = std::hypot((static_cast<float>(x) - 21.0f) / 24.0f, (static_cast<float>(y) - 8.0f) / 10.0f);
                    glass = mix(rgb8(255, 176, 48), rgb8(150, 78, 12), clamp01(d));
                }
                c.set(x, y, glass);
            }
        // A sheen line on the glass's top row, brighter when lit.
        for (int x = 1; x < 42; ++x) c.blend(x, 1, kWhite, on ? 0.30f : 0.10f);
        const Colour legend = on ? rgb8(48, 22, 2) : rgb8(112, 98, 80);
        // The legend colour flips: dark brown on the lit glass, pale on the smoked glass.
        drawTextCentred(c, surface::font::textFont(), "EDITED", 21, 5, legend);
        strip.paste(c, 0, f * 17);
    }
    return strip;
}

namespace {

// t is 0 at the top and 1 at the bottom; any kind not listed gets black.
Colour windowFill(Window kind, float t) {
    switch (kind) {
        case Window::Lcd:
            return mix(rgb8(206, 218, 208), rgb8(176, 190, 180), t);
        case Window::LcdEditName:
            return mix(rgb8(255, 214, 226), rgb8(238, 176, 196), t);
        case Window::LcdEditValue:
            return mix(rgb8(255, 236, 188), rgb8(240, 208, 140), t);
        case Window::Black:
            return mix(rgb8(16, 17, 19), rgb8(6, 6, 7), t);
        case Window::BlackEdit:
            return mix(rgb8(26, 44, 86), rgb8(14, 24, 52), t);
    }
    return {};
}

}  // namespace

Canvas textWindow(int w, int h, Window kind) {
    Canvas c(w, h);
    const bool dark = kind == Window::Black || kind == Window::BlackEdit;
    // t = y / (h - 1) puts the first gradient colour exactly on the top row and the second on the
    // bottom row.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.set(x, y, windowFill(kind, static_cast<float>(y) / static_cast<float>(h - 1)));
    // The window is set into the panel: a shadowed outer lip on the top and
    // left, a lit one on the bottom and right, a black frame inside.
    const Colour shadow = rgb8(16, 17, 19), lip = rgb8(98, 102, 110), frame = rgb8(4, 4, 5);
    // The outer lips are drawn first on the outermost ring; the frame ring then goes one pixel
    // inside them.
    for (int x = 0; x < w; ++x) {
        c.set(x, 0, shadow);
        c.set(x, h - 1, lip);
    }
    for (int y = 0; y < h; ++y) {
        c.set(0, y, shadow);
        c.set(w - 1, y, lip);
    }
    for (int x = 1; x < w - 1; ++x) {
        c.set(x, 1, frame);
        c.set(x, h - 2, frame);
    }
    for (int y = 1; y < h - 1; ++y) {
        c.set(1, y, frame);
        c.set(w - 2, y, frame);
    }
    // Inner shadow under the top frame, and glass sheen on light windows.
    for (int x = 2; x < w - 2; ++x) {
        // The two rows under the top frame and the column inside the left frame are darkened, more
        // strongly on dark windows.
        c.blend(x, 2, kBlack, dark ? 0.5f : 0.28f);
        c.blend(x, 3, kBlack, dark ? 0.2f : 0.10f);
    }
    for (int y = 2; y < h - 2; ++y) c.blend(2, y, kBlack, dark ? 0.3f : 0.14f);
    return c;
}

Canvas editWindow(int w, int h, int boxWidth, int boxHeight, Window kind) {
    // The larger window keeps its right lip column and its bottom lip and frame rows outside the
    // crop, so the box's own lips show through there.
    const Canvas full = textWindow(std::max(w + 1, boxWidth), std::max(h + 2, boxHeight), kind);
    return full.crop(0, 0, w, h);
}

}  // namespace quadrel::skin_gen
