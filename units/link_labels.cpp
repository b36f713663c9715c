/*
 * Names link buses for the surface: short labels for the link boxes, and the seventeen-item Link
 * Bus popup, whose command numbers busOfLinkCommand maps back to a bus.
 */
#include "units/link_labels.h"

namespace quadrel::units {

std::string linkLabel(int bus) {
    if (isAbsoluteBus(bus)) return "F" + std::to_string(bus);
    // Relative buses are numbered within their own set: bus 11 reads R3.
    if (isRelativeBus(bus)) return "R" + std::to_string(bus - 8);
    return "--";
}

std::vector<MenuItem> linkMenuItems(int currentBus) {
    std::vector<MenuItem> items;
    for (int bus = kNoBus; bus <= kMaxBus; ++bus) {
        MenuItem item;
        if (bus == kNoBus)
            item.text = "None";
        else if (isAbsoluteBus(bus))
            item.text = "Link Bus " + std::to_string(bus);
        else
            item.text = "R Link Bus " + std::to_string(bus - 8);
        item.command = kLinkMenuCommandBase + bus;
        item.checked = bus == currentBus;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<int> busOfLinkCommand(int command) {
    // Commands run from 34100 (None) to 34116. 34103 gives bus 3, while 0 or any other number
    // lands outside 0-16 and gives nullopt.
    const int bus = command - kLinkMenuCommandBase;
    if (bus < kNoBus || bus > kMaxBus) return std::nullopt;
    return bus;
}

}  // namespace quadrel::units
