/*
 * Panel styling helpers. A brushed-metal texture is computed as a pure function of panel
 * coordinates and seed, and several effects (recess, raised edge, engraved rule, screw head, glow)
 * darken or lighten whatever is already drawn. Because panelAt depends only on absolute
 * coordinates, fillPanel can repaint any sub-rectangle at its texture offset and match the
 * surrounding panel exactly.
 */
#include "graphics/drawing/style.h"

#include <algorithm>
#include <cmath>

namespace quadrel::skin_gen {

Colour panelAt(Colour base, int x, int y, std::uint32_t seed) {
    const auto fx = static_cast<float>(x);
    // Brushing: streaks along the column, varying slowly down it.
    const float column = 0.010f * smoothNoise1(fx, 2.5f, seed) + 0.007f * hashNoise(x, 0, seed + 1);
    // Each column gets its own random phase (up to about ±97 rows) and its own seed from x mod 64,
    // so the slow variations down neighbouring columns do not line up.
    const float along = 0.004f * smoothNoise1(static_cast<float>(y) + 97.0f * hashNoise(x, 1, seed + 2), 9.0f,
                                              seed + static_cast<std::uint32_t>(x & 63) * 7u);
    const float grain = 0.006f * hashNoise(x, y, seed + 3);
    const float d = column + along + grain;
    // Blue gets 1.1 times the offset, which gives a slight cool tint. Nothing is clamped here;
    // toSurface clamps later.
    return {base.r + d, base.g + d, base.b + d * 1.1f};
}

void fillPanel(Canvas& c, Colour base, int x0, int y0, int w, int h, int textureX, int textureY,
               std::uint32_t seed) {
    // Target pixel (x, y) reads texture point (x - x0 + textureX, y - y0 + textureY), so the
    // rectangle's top-left corner maps to (textureX, textureY).
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) c.set(x, y, panelAt(base, x - x0 + textureX, y - y0 + textureY, seed));
}

void recess(Canvas& c, int x, int y, int w, int h, Colour inside, float depth) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) c.set(i, j, inside);
    // Shadow falls from the top-left edge into the recess; the far lips catch light.
    for (int i = x - 1; i <= x + w; ++i) {
        // The ring just outside the recess is dark along the top and left and lit along the bottom
        // and right; the corners get two blends.
        c.blend(i, y - 1, Colour{0, 0, 0}, 0.45f * depth);
        c.blend(i, y + h, Colour{1, 1, 1}, 0.16f * depth);
    }
    for (int j = y - 1; j <= y + h; ++j) {
        c.blend(x - 1, j, Colour{0, 0, 0}, 0.35f * depth);
        c.blend(x + w, j, Colour{1, 1, 1}, 0.12f * depth);
    }
    // The recess's own top row and left column are darkened as well, so the shadow reaches inside.
    for (int i = x; i < x + w; ++i) c.blend(i, y, Colour{0, 0, 0}, 0.35f * depth);
    for (int j = y; j < y + h; ++j) c.blend(x, j, Colour{0, 0, 0}, 0.25f * depth);
}

// The reverse of a recess, drawn inside the rectangle: lit top and left edges, dark bottom and
// right edges.
void raisedEdge(Canvas& c, int x, int y, int w, int h, float strength) {
    for (int i = x; i < x + w; ++i) {
        c.blend(i, y, Colour{1, 1, 1}, 0.12f * strength);
        c.blend(i, y + h - 1, Colour{0, 0, 0}, 0.40f * strength);
    }
    for (int j = y; j < y + h; ++j) {
        c.blend(x, j, Colour{1, 1, 1}, 0.09f * strength);
        c.blend(x + w - 1, j, Colour{0, 0, 0}, 0.35f * strength);
    }
}

void engravedRule(Canvas& c, int x0, int x1, int y) {
    for (int x = x0; x < x1; ++x) {
        // A dark line with a faint light line below it reads as a groove cut into the panel.
        c.blend(x, y, Colour{0, 0, 0}, 0.42f);
        c.blend(x, y + 1, Colour{1, 1, 1}, 0.10f);
    }
}

void screw(Canvas& c, float cx, float cy, float r, float slotAngle) {
    const int x0 = static_cast<int>(cx - r) - 2, y0 = static_cast<int>(cy - r) - 2;
    const int x1 = static_cast<int>(cx + r) + 3, y1 = static_cast<int>(cy + r) + 3;
    // The countersink's shadow, then the head with light from the top left.
    c.shape(x0, y0, x1, y1, [=](float x, float y) { return sdCircle(x, y, cx, cy, r + 1.0f); }, Colour{0, 0, 0},
            0.55f);
    c.shape(x0, y0, x1, y1, [=](float x, float y) { return sdCircle(x, y, cx, cy, r); },
            [=](float x, float y) {
                // A diagonal gradient, light toward the top left and darker toward the bottom
                // right.
                const float t = std::clamp(((x - cx) + (y - cy)) / (2.8f * r) + 0.5f, 0.0f, 1.0f);
                return mix(rgb8(176, 180, 186), rgb8(74, 77, 83), t);
            });
    const float dx = std::cos(slotAngle), dy = std::sin(slotAngle);
    const float len = r * 0.72f, half = std::max(0.45f, r * 0.14f);
    for (int k = 0; k < 2; ++k) {
        // The second pass rotates the direction by 90 degrees, so the two slots form a cross.
        const float ux = k == 0 ? dx : -dy, uy = k == 0 ? dy : dx;
        c.shape(x0, y0, x1, y1,
                [=](float x, float y) { return sdSegment(x, y, cx - ux * len, cy - uy * len, cx + ux * len, cy + uy * len, half); },
                rgb8(30, 31, 34), 0.9f);
    }
}

void glow(Canvas& c, float cx, float cy, float r, Colour colour, float strength) {
    const int x0 = static_cast<int>(cx - r) - 1, y0 = static_cast<int>(cy - r) - 1;
    const int x1 = static_cast<int>(cx + r) + 2, y1 = static_cast<int>(cy + r) + 2;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The distance is normalised by r, and pixels at or beyond r are skipped.
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) / r;
            if (d >= 1) continue;
            // Quadratic falloff: d 0.5 gives 0.25 of strength.
            const float a = (1 - d) * (1 - d) * strength;
            c.blend(x, y, colour, a);
        }
}

}  // namespace quadrel::skin_gen
