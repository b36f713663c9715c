/*
 * Builds a unit's link word from the link table's current buses, one encoded byte per channel,
 * with channel c in byte c (bits 8c to 8c+7).
 */
#include "persist/link_byte.h"

namespace quadrel::persist {

std::uint32_t currentUnitLinkWord(const units::Linking& linking, int unit) {
    std::uint32_t word = 0;
    for (int c = 0; c < units::kChannels; ++c) {
        const std::uint8_t byte = units::encodeLinkByte(linking.busOf(unit * units::kChannels + c));
        word |= static_cast<std::uint32_t>(byte) << (8 * c);
    }
    return word;
}

}  // namespace quadrel::persist
