// `quadrelctl dump FILE`: what a settings file (.vrp, .vru, .vrc) or an
// emulation file (.vrb, .vrm) holds, readably — header, checksum state, and
// the records or blocks decoded.
#pragma once

#include <string>

namespace quadrel::ctl {

// Prints to standard output; returns the exit code (0 when the program would
// accept the file, 1 when it would refuse it or cannot read it).
int dumpFile(const std::string& path);

}  // namespace quadrel::ctl
