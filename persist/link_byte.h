// The saved form of link codes in settings files: byte c of a record's unit
// link word is channel c's link. 0 none, 1-8 absolute bus, 0x11-0x18 the
// relative buses 9-16 (0x10 + the bus number within the relative set).
#pragma once

#include <cstdint>

#include "units/linking.h"

namespace quadrel::persist {

// A byte with bit 4 or 5 set reads as (byte without bits 4 and 5) + 8;
// anything else is the link code itself. Codes outside 0-16 can come out of
// a damaged byte; the linking logic refuses them.
constexpr int decodeLinkByte(std::uint8_t byte) {
    return (byte & 0x30u) != 0 ? static_cast<int>(byte & ~0x30u) + 8 : static_cast<int>(byte);
}

// 1-8 as they are, 9-16 as 0x11-0x18; 0 and anything that is not a bus as 0.
constexpr std::uint8_t encodeLinkByte(int code) {
    if (code >= 1 && code <= 8) return static_cast<std::uint8_t>(code);
    if (code >= 9 && code <= 16) return static_cast<std::uint8_t>(0x10 + (code - 8));
    return 0;
}

// The unit link word of `unit` as the link table holds it now: byte c is
// the saved form of channel c's bus.
std::uint32_t currentUnitLinkWord(const units::Linking& linking, int unit);

}  // namespace quadrel::persist
