// The skin's look in one place: colours, the anodised panel surface, and the
// small pieces (recesses, screws, engraved rules) the backgrounds and the
// controls share, so a control's own corners match the panel around it.
#pragma once

#include <cstdint>

#include "graphics/drawing/canvas.h"

namespace quadrel::skin_gen {

namespace palette {
inline constexpr Colour kPanel = rgb8(47, 50, 56);         // dark anodised aluminium
inline constexpr Colour kPanelMaster = rgb8(38, 41, 47);   // the master section, a shade darker
inline constexpr Colour kPrint = rgb8(222, 225, 228);      // printed captions
inline constexpr Colour kPrintDim = rgb8(150, 156, 165);   // scales, secondary print
inline constexpr Colour kAccent = rgb8(232, 160, 52);      // the maker's amber
inline constexpr Colour kRecess = rgb8(14, 15, 17);        // slots and windows
inline constexpr Colour kLcd = rgb8(196, 208, 198);        // strip windows (black text)
inline constexpr Colour kGreen = rgb8(70, 230, 100);
inline constexpr Colour kAmber = rgb8(255, 178, 40);
inline constexpr Colour kRed = rgb8(255, 46, 36);
inline constexpr Colour kBlue = rgb8(90, 170, 255);
}  // namespace palette

// The panel surface at (x, y): base colour, vertical brushing that depends
// on the column (so a control drawn for a column matches the strip there),
// and a fine grain.
Colour panelAt(Colour base, int x, int y, std::uint32_t seed = 1);
void fillPanel(Canvas& c, Colour base, int x0, int y0, int w, int h, int textureX = 0, int textureY = 0,
               std::uint32_t seed = 1);

// A rectangle pressed into the panel: darker inside, shadow on top and left,
// a light edge on the bottom and right.
void recess(Canvas& c, int x, int y, int w, int h, Colour inside, float depth = 1.0f);
// A raised edge: light on top and left, dark on bottom and right.
void raisedEdge(Canvas& c, int x, int y, int w, int h, float strength = 1.0f);
// A horizontal engraved rule from x0 to x1 (exclusive).
void engravedRule(Canvas& c, int x0, int x1, int y);
// A countersunk screw head of radius r with a cross recess.
void screw(Canvas& c, float cx, float cy, float r, float slotAngle);
// A soft round glow of `colour` with radius r, strongest at the centre.
void glow(Canvas& c, float cx, float cy, float r, Colour colour, float strength);

}  // namespace quadrel::skin_gen
