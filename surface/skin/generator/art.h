// The skin's pictures, drawn from scratch. drawSkin() returns every picture
// of the program by number, each at the size and with the frames its entry
// in the image table asks for. drawPreviews() puts the pictures together the
// way the panels do, with some controls lit, for people to judge the look.
#pragma once

#include <map>
#include <string>

#include "graphics/raster/surface.h"

namespace quadrel::skin_gen {

std::map<int, surface::Surface> drawSkin();
// By file name (without extension).
std::map<std::string, surface::Surface> drawPreviews(const std::map<int, surface::Surface>& skin);

}  // namespace quadrel::skin_gen
