// The arithmetic of the widgets, apart from any drawing: hit rectangles,
// frame strips, knob drag deltas, the gain frame tables and typed values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "graphics/raster/surface.h"

namespace quadrel::surface {

// The click area of a button: its bounds widened for the ids whose printed
// captions sit beside them (9, 20, 10, 11, 7, 3, 4, 2, 5, 1), else the bounds.
Rect hitRectangle(int controlId, Rect bounds);

// The colour a button's frames are copied without (when the platform can
// leave a colour out): white for the session-saver LED (8), pure blue for
// Setup, Hi-Z and ids 15 and 16; nothing for every other id (opaque copy).
std::optional<Pixel> buttonKeyColour(int controlId);

// Source offset of frame `n` in a strip of frames `frameWidth` x `frameHeight`.
struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
inline Point frameOffset(bool vertical, int n, int frameWidth, int frameHeight) {
    return vertical ? Point{0, n * frameHeight} : Point{n * frameWidth, 0};
}

// The value change of a knob drag, dx and dy counted from the press point:
// (maximum - minimum) x (dx - dy) / 200, rounded to a 32-bit float, plus 0.5,
// truncated toward zero (so -32.5 gives -32). Saturates at the int range.
int dragDelta(float minimum, float maximum, int dx, int dy);

// The second parameter of the knob-turned message: the delta as a signed
// 16-bit count in the upper half (saturated to -32768..32767), the tag's low
// 16 bits below, read as a signed 32-bit word. Negative deltas therefore give
// negative parameters; knobTurnedDelta/knobTurnedTag take them apart again.
std::int64_t packKnobTurned(int delta, int controlTag);
int knobTurnedDelta(std::int64_t second);
int knobTurnedTag(std::int64_t second);

// The knob-turned message's second parameter as a typed event; a knob's
// release carries its tag alone, which reads as a turn by 0.
struct KnobTurned {
    int tag = 0;
    int delta = 0;

    std::int64_t pack() const { return packKnobTurned(delta, tag); }
    static KnobTurned unpack(std::int64_t second) { return {knobTurnedTag(second), knobTurnedDelta(second)}; }
};

// Frame of the 15-frame gain strips by value - minimum: microphone 14..80 dB
// (67 entries), line/digital -10..+32 dB (43 entries).
std::span<const int> micGainFrames();
std::span<const int> lineGainFrames();

// A number typed into a value box: only the first 31 characters count; every
// "-" met makes it negative (the one that ends a number too: "12-" is -12);
// digits accumulate and the first other character after a digit ends it;
// before any digit "+" and "-" are skipped and any other character gives
// `current` back. Empty text is 0. Not clamped (but
// held within the int range however many digits are typed).
int parseTypedValue(std::string_view text, int current);

}  // namespace quadrel::surface
