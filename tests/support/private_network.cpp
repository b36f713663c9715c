#include "tests/support/private_network.h"

#include <net/if.h>

#include <set>

namespace quadrel::test {

std::string privateNetworkProblem() {
    // if_nameindex asks the kernel about this process's own network namespace
    // (sysfs may still show the host's interfaces).
    static const std::set<std::string> allowed = {"lo", "q0", "q1"};
    struct if_nameindex* list = if_nameindex();
    if (!list) return "cannot list network interfaces";
    std::string foreign;
    bool haveTestNet = false;
    for (struct if_nameindex* i = list; i->if_index != 0 && i->if_name; ++i) {
        const std::string name = i->if_name;
        if (name == "q0") haveTestNet = true;
        if (!allowed.count(name)) foreign += (foreign.empty() ? "" : ", ") + name;
    }
    if_freenameindex(list);
    if (!foreign.empty() || !haveTestNet)
        return "socket tests run only inside the private network (scripts/run/isolated); "
               "interfaces seen: " + (foreign.empty() ? std::string("no q0") : foreign);
    return {};
}

}  // namespace quadrel::test
