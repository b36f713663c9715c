// The backgrounds: channel strips, master sections and the rack flanges,
// with everything printed on them.
#pragma once

#include "graphics/drawing/canvas.h"

namespace quadrel::skin_gen {

// `last`: the fourth strip of a unit, which ends the front panel on the right.
Canvas channelStrip(bool shrunk, bool last);
Canvas masterSection(bool shrunk);
Canvas flange(bool left, int height);

}  // namespace quadrel::skin_gen
