// Where a loaded module lies: its resource file is found next to it, and an
// adapter only knows which module it is by an address inside it.
#pragma once

#include <string>

namespace quadrel::plugin::framework {

// The file of the loaded module (shared object or program) whose mapping
// holds `anchor`, as the dynamic loader names it; empty when the address
// lies in none (null, the stack, the heap). Any of the module's functions or
// objects will do as the anchor.
std::string loadedFileOf(const void* anchor);

}  // namespace quadrel::plugin::framework
