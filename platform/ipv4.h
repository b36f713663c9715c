// IPv4 addresses as the unit protocol handles them: a 32-bit value in network
// byte order, first octet in the lowest byte (192.168.0.10 has low byte 192).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quadrel::platform {

struct Ipv4Address {
    std::uint32_t value = 0;

    static constexpr Ipv4Address fromOctets(std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                            std::uint8_t d) {
        return Ipv4Address{static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) |
                           (static_cast<std::uint32_t>(c) << 16) |
                           (static_cast<std::uint32_t>(d) << 24)};
    }
    static constexpr Ipv4Address broadcast() { return Ipv4Address{0xFFFFFFFFu}; }

    constexpr std::uint8_t octet(int i) const {
        return static_cast<std::uint8_t>(value >> (8 * i));
    }
    constexpr bool isBroadcast() const { return value == 0xFFFFFFFFu; }
    constexpr bool operator==(const Ipv4Address&) const = default;

    // "a.b.c.d"
    std::string toString() const;
    // Accepts only the dotted form with four decimal octets.
    static std::optional<Ipv4Address> parse(std::string_view text);
};

}  // namespace quadrel::platform
