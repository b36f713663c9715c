// The controls' pictures: knobs, buttons, LEDs, meters, the spinner, the
// edited indicator and the text windows. Each returns the whole frame strip.
// Where a control's picture shows panel around it, the panel is drawn with
// the texture of the place the control sits (`textureX`, `textureY`), so the
// opaque copy leaves no seam.
#pragma once

#include "graphics/drawing/canvas.h"

namespace quadrel::skin_gen {

struct KnobStyle {
    Colour cap;     // the coloured insert on top
    int frames;     // the pointer sweeps 300 degrees over them
    int ticks;      // scale marks printed around the knob
};
Canvas knobStrip(const KnobStyle& style, Colour panel, int textureX, int textureY);

// Square push button with a light behind its cap; frame 1 is lit.
Canvas pushButton(int size, Colour lit, Colour panel, int textureX, int textureY);
// The same as a round button surrounded by `key` (the panel shows there).
Canvas roundKeyedButton(int size, Colour lit, Colour key, Colour panel);

// A round LED in a bezel; frame 0 dark, frame k lit in colours[k - 1].
Canvas ledStrip(int size, const Colour* colours, int litFrames, Colour panel, int textureX, int textureY);
// The same with everything outside the bezel in `key`.
Canvas keyedLedStrip(int size, Colour colour, Colour key, Colour panel);
// `count` small LEDs stacked in a column `width` wide, `pitch` apart, with
// LED `lit` lit (none for -1).
Canvas ledColumn(int width, int height, int count, float pitch, Colour colour, Colour panel, int textureX,
                 int textureY, int lit);

// Segment meter frame `frame` of 0..64 (the level), `height` pixels tall.
Canvas meterFrame(int height, int frame);
// Peak-hold strip frame: only the segment of the level is lit.
Canvas peakFrame(int height, int frame);

Canvas spinnerStrip(Colour background);
Canvas editedIndicator();

// Text windows: `kind` says what goes in them.
enum class Window { Lcd, LcdEditName, LcdEditValue, Black, BlackEdit };
// A window picture of w x h. Edit pictures are smaller than the boxes they
// are drawn over (at the same top-left corner), so they are cut from a window
// of the box's size: the box's bottom and right lips stay visible.
Canvas textWindow(int w, int h, Window kind);
Canvas editWindow(int w, int h, int boxWidth, int boxHeight, Window kind);

}  // namespace quadrel::skin_gen
