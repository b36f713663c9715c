/*
 * Reports whether standard input is a terminal, through isatty.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace quadrel::platform {

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace quadrel::platform
