// Where Orvalink serves the pipe and the plug-in looks for it.
#pragma once

#include <string>

namespace quadrel::bridge {

// $XDG_RUNTIME_DIR/Orvalink, else /tmp/orvalink-$UID/Orvalink (the folder is
// made, mode 0700, when missing); empty when there is no such folder.
std::string defaultPipePath();

}  // namespace quadrel::bridge
