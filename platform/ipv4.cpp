/*
 * Formats addresses as dotted quads starting with octet 0 (the lowest byte), and parses only
 * exactly four decimal octets separated by dots.
 */
#include "platform/ipv4.h"

#include <charconv>

namespace quadrel::platform {

std::string Ipv4Address::toString() const {
    return std::to_string(octet(0)) + "." + std::to_string(octet(1)) + "." +
           std::to_string(octet(2)) + "." + std::to_string(octet(3));
}

std::optional<Ipv4Address> Ipv4Address::parse(std::string_view text) {
    std::uint8_t octets[4] = {};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9') return std::nullopt;
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // Each octet is limited to three digits and 255, so "0010" and "256" are both rejected.
        if (ec != std::errc{} || value > 255 || next - p > 3) return std::nullopt;
        octets[i] = static_cast<std::uint8_t>(value);
        p = next;
    }
    if (p != end) return std::nullopt;
    return fromOctets(octets[0], octets[1], octets[2], octets[3]);
}

}  // namespace quadrel::platform
