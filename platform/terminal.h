// Whether a person sits at standard input (so a tool may ask them things).
#pragma once

namespace quadrel::platform {

bool standardInputIsTerminal();

}  // namespace quadrel::platform
