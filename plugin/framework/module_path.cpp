/*
 * Asks the dynamic loader, through dladdr, which loaded file maps an address, giving an empty
 * string on any failure.
 */
#include "plugin/framework/module_path.h"

#include <dlfcn.h>

namespace quadrel::plugin::framework {

std::string loadedFileOf(const void* anchor) {
    Dl_info info{};
    if (!anchor || dladdr(anchor, &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

}  // namespace quadrel::plugin::framework
