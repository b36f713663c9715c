// quadrelctl's manual page (roff), written from the command table: the
// build runs `quadrelctl --man` and installs what it prints, so the page
// says what --help says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quadrelctl/command_docs.h"

namespace quadrel::ctl {

// `version` goes in the page's footer; `date` (YYYY-MM-DD) is the release's.
std::string manPage(const std::vector<DocumentedCommand>& commands, std::string_view version,
                    std::string_view date);

}  // namespace quadrel::ctl
