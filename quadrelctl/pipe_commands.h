// `quadrelctl pipe`: talks to Orvalink over the plug-in pipe as the plug-in
// does, to watch what Orvalink sends, set a channel's value, read a
// channel's whole state, or end the plug-in presence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quadrel::ctl {

inline constexpr std::string_view kPipeUsage =
    "pipe watch\n"
    "pipe send UNIT CHANNEL PARAMETER VALUE\n"
    "pipe state UNIT CHANNEL\n"
    "pipe goodbye";
inline constexpr std::string_view kPipeHelp =
    "talk to Orvalink over the plug-in pipe as the\n"
    "plug-in does: watch prints every message from\n"
    "Orvalink until interrupted; send sets one pipe\n"
    "parameter (by number 0-15 or name, VALUE as\n"
    "sent, 0-127); state prints a channel's values\n"
    "and its unit's emulation names; goodbye ends\n"
    "the plug-in presence. UNIT (0-31, the unit's\n"
    "place among Orvalink's units) and CHANNEL\n"
    "(0-3) count from 0, as the pipe does";

// What pipeCommand() returns for arguments that fit none of the forms.
inline constexpr int kPipeWrongUsage = -1;

// `args` are those after "pipe"; `path` is the pipe's socket (empty: no
// private runtime folder). Exit status: 0 done, 1 no Orvalink or no answer,
// 2 a value out of range, kPipeWrongUsage.
int pipeCommand(const std::vector<std::string>& args, const std::string& path);

}  // namespace quadrel::ctl
