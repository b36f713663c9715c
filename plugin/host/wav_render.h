// Renders a sound file through one instance as a host renders offline: the
// file is read in blocks, each block goes through the module's render routine
// and the instance's outputs are written to a WAV file with the input's
// sample rate and sample format.
#pragma once

#include <ostream>
#include <string>

#include "plugin/host/module_loader.h"

namespace quadrel::plugin::host {

struct RenderRoute {
    TavoInstance* instance = nullptr;
    int inputs = 0;   // the instance's input channels
    int outputs = 0;  // its output channels: the written file's
};

// The file's channels feed the instance's inputs (as many as both have);
// false, after a line saying why, when a file cannot be read or written or
// the instance refuses a block.
bool renderWav(const LoadedModule& module, const RenderRoute& route, const std::string& inPath,
               const std::string& outPath, std::ostream& out, int blockFrames = 1024);

}  // namespace quadrel::plugin::host
