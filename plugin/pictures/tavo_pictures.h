// The Tavo editor's pictures, drawn from scratch in the style of the
// application's skin (the same anodised panel, knobs, buttons, LEDs, meter
// and text windows, through the skin's drawing pieces), so the plug-in looks
// like the channel strip it mirrors. Each control's picture carries the
// panel texture of the place it sits in the editor, so copies leave no seam.
#pragma once

#include <map>

#include "graphics/raster/surface.h"

namespace quadrel::tavo_pictures {

// Every picture of the resource file by number: 512-529 and 531-533.
std::map<int, surface::Surface> drawTavoPictures();

}  // namespace quadrel::tavo_pictures
