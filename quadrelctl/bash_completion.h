// quadrelctl's bash completion script, written from the command table and
// the edit grammar's help text, so that what the shell offers cannot fall
// behind what the program accepts. The build runs `quadrelctl
// --bash-completion` and installs what it prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quadrelctl/command_docs.h"

namespace quadrel::ctl {

// The script: a usage form whose second word is a lower-case word names a
// subcommand ("pipe watch"). commands in the first place, subcommands in the second, and
// for `edit ADDRESS TARGET SETTING` the targets and the setting names of
// `editHelp` (channel settings, or unit settings after `unit`). Anything
// else falls back to file names.
std::string bashCompletion(const std::vector<DocumentedCommand>& commands, std::string_view editHelp);

}  // namespace quadrel::ctl
