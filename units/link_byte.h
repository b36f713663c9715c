// The link byte: channel c's link as byte c of the unit link word, in the
// unit's image and in settings files alike. 0 none, 1-8 absolute bus 1-8,
// 0x11-0x18 relative buses 9-16 (0x10 + the bus number within the relative
// set). Every reader of a link byte decodes it here.
#pragma once

#include <cstdint>

namespace quadrel::units {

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

// The link a unit reports when it is connected: only bits 0-1 and 4-5 of its
// link byte count, so it gives buses 1-3 and 9-11; 0 (no link) when bits 0-1
// are clear.
constexpr int decodeUnitLinkByte(std::uint8_t byte) {
    return (byte & 0x03u) == 0 ? 0 : decodeLinkByte(static_cast<std::uint8_t>(byte & 0x33u));
}

}  // namespace quadrel::units
