// Where the controls sit on the panels (top-left corners, relative to the
// strip or the master section). The backgrounds print their captions around
// these places, and the controls draw the panel texture of their place.
#pragma once

#include "surface/skin/unit_size.h"

namespace quadrel::skin_gen::layout {

struct Point {
    int x, y;
};

inline constexpr int kStripWidth = surface::unitSize(surface::kExpandedView).stripWidth;
inline constexpr int kStripHeight = surface::unitSize(surface::kExpandedView).stripHeight;
inline constexpr int kShrunkStripWidth = surface::unitSize(surface::kShrunkView).stripWidth;
inline constexpr int kShrunkStripHeight = surface::unitSize(surface::kShrunkView).stripHeight;
using surface::kMasterHeight;
// The shrunk strip's texture is the expanded one shifted, so the gain knob
// (drawn once for both views) sits on the same brushing in both.
inline constexpr int kShrunkTextureShift = 18;

namespace strip {
inline constexpr Point kNameBox{3, 30};
inline constexpr Point kInputLed{45, 58};
inline constexpr Point kClipLed{67, 105};
inline constexpr Point kMeter{20, 108};
inline constexpr Point kPhantom{66, 133};
inline constexpr Point kPhase{66, 163};
inline constexpr Point kHighPass{66, 193};
inline constexpr Point kHiZ{66, 224};
inline constexpr Point kModelBox{3, 259};
inline constexpr Point kGainKnob{22, 296};
inline constexpr Point kGainValue{25, 359};
inline constexpr Point kSaver{28, 382};
inline constexpr Point kSaverLed{56, 383};
inline constexpr Point kHarmonicsKnob{22, 413};
inline constexpr Point kHarmonicsValue{25, 476};
inline constexpr Point kSetup{20, 511};
inline constexpr Point kLinkBox{53, 510};
}  // namespace strip

namespace shrunk_strip {
inline constexpr Point kNameBox{4, 19};
inline constexpr Point kClipLed{39, 49};
inline constexpr Point kMeter{16, 52};
inline constexpr Point kModelBox{3, 314};
inline constexpr Point kGainKnob{4, 336};
inline constexpr Point kGainValue{1, 392};
inline constexpr Point kSaver{10, 415};
inline constexpr Point kSaverLed{38, 416};
}  // namespace shrunk_strip

namespace master {
inline constexpr Point kSystemSetup{15, 37};
inline constexpr Point kUnitName{52, 22};
inline constexpr Point kProgramName{52, 57};
inline constexpr Point kClockSource{250, 22};
inline constexpr Point kEdited{178, 58};
inline constexpr Point kExternal{269, 57};
inline constexpr Point kLock{315, 59};
inline constexpr Point kSampleRates{353, 12};
}  // namespace master

namespace shrunk_master {
inline constexpr Point kUnitName{3, 22};
inline constexpr Point kProgramName{3, 57};
inline constexpr Point kClockSource{156, 22};
inline constexpr Point kEdited{103, 58};
inline constexpr Point kExternal{175, 57};
inline constexpr Point kLock{220, 59};
}  // namespace shrunk_master

}  // namespace quadrel::skin_gen::layout
