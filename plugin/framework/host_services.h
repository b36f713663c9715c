// What the host offers the plug-in beyond its calls into it. A format adapter
// implements this; tests implement it with a recording fake.
#pragma once

#include <string_view>

namespace quadrel::plugin::framework {

class HostServices {
public:
    virtual ~HostServices() = default;
    // A modal message box with one button, owned by no window. Blocks the
    // calling thread until the user closes it.
    virtual void showMessage(std::string_view caption, std::string_view text) = 0;
};

}  // namespace quadrel::plugin::framework
