// Which senders the remote control serves. Loopback is always served; a
// server that listens beyond it serves the senders of an allowed list:
// comma- or blank-separated entries, each an address (10.0.0.5), a subnet
// (192.168.1.0/24) or "local" (the subnets of the machine's own
// interfaces). Anybody else gets nothing, not even an error.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipv4.h"

namespace quadrel::osc {

inline constexpr std::string_view kDefaultAllowed = "local";

struct Subnet {
    std::uint32_t network = 0;  // host order, first octet highest
    std::uint32_t mask = 0;
    bool operator==(const Subnet&) const = default;
    bool contains(platform::Ipv4Address a) const;
};

Subnet subnetOf(platform::Ipv4Address address, int prefixLength);

struct AllowedSenders {
    std::vector<Subnet> subnets;
    bool allows(platform::Ipv4Address sender) const;
};

struct ParsedAllowed {
    std::optional<AllowedSenders> allowed;
    std::string error;
};

// `localSubnets` stands for "local".
ParsedAllowed parseAllowed(std::string_view text, std::span<const Subnet> localSubnets);

}  // namespace quadrel::osc
