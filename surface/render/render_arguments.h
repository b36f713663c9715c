// quadrel-render's command line: the output file and the options that make
// up the RenderRequest. Numbers must be whole numbers ("2x" is refused, not
// read as 2).
#pragma once

#include <string>
#include <vector>

#include "surface/render/render_scene.h"

namespace quadrel::surface {

extern const char* const kRenderUsage;

struct RenderArguments {
    std::string out;  // the PNG file to write
    RenderRequest request;
    std::string error;  // what was refused; empty when every argument was understood
};

// `args` are the arguments after the program name, OUT.png first.
RenderArguments parseRenderArguments(const std::vector<std::string>& args);

}  // namespace quadrel::surface
