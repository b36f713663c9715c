/*
 * Turns an allowed-senders text into a list of subnets and checks a sender's IPv4 address against
 * that list. Entries are split on commas, spaces and tabs, and each address or subnet becomes a
 * network and mask pair in host order, built by subnetOf. "local" appends the subnets the caller
 * passes in. allows accepts any 127.x.x.x sender before it scans the list. Parsing stops at the
 * first bad entry and returns only an error, with no partial list.
 */
#include "bridge/osc/osc_allowed.h"

#include "platform/number_text.h"

namespace quadrel::osc {

namespace {

std::uint32_t hostOrder(platform::Ipv4Address a) {
    return (static_cast<std::uint32_t>(a.octet(0)) << 24) | (static_cast<std::uint32_t>(a.octet(1)) << 16) |
           (static_cast<std::uint32_t>(a.octet(2)) << 8) | a.octet(3);
}

// A prefix of 0 gives mask 0 directly rather than shifting by 32. Otherwise, for example, 24 gives
// ~0u << 8 = 0xFFFFFF00.
std::uint32_t maskOf(int prefixLength) {
    return prefixLength <= 0 ? 0u : ~0u << (32 - prefixLength);
}

}  // namespace

Subnet subnetOf(platform::Ipv4Address address, int prefixLength) {
    const std::uint32_t mask = maskOf(prefixLength);
    return Subnet{hostOrder(address) & mask, mask};
}

bool Subnet::contains(platform::Ipv4Address a) const { return (hostOrder(a) & mask) == network; }

bool AllowedSenders::allows(platform::Ipv4Address sender) const {
    // The whole 127/8 range passes before the list is scanned, so an empty list still serves
    // loopback.
    if (sender.octet(0) == 127) return true;
    for (const Subnet& s : subnets)
        if (s.contains(sender)) return true;
    return false;
}

ParsedAllowed parseAllowed(std::string_view text, std::span<const Subnet> localSubnets) {
    AllowedSenders allowed;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(", \t");
        const std::string_view entry = text.substr(0, end);
        // Steps past the separator. Consecutive separators leave empty entries, which the next
        // line skips.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (entry.empty()) continue;
        if (entry == "local") {
            allowed.subnets.insert(allowed.subnets.end(), localSubnets.begin(), localSubnets.end());
            continue;
        }
        const std::size_t slash = entry.find('/');
        const auto address = platform::Ipv4Address::parse(entry.substr(0, slash));
        // With no slash the entry is a single host (/32).
        int prefix = 32;
        if (slash != std::string_view::npos) {
            const auto p = platform::parseNumber<int>(entry.substr(slash + 1));
            // The prefix is checked before the address, so "x/40" reports the prefix error.
            if (!p || *p < 0 || *p > 32) return {std::nullopt, "'" + std::string(entry) + "': the prefix is 0 to 32"};
            prefix = *p;
        }
        if (!address)
            return {std::nullopt, "'" + std::string(entry) + "' is not an address, a subnet or 'local'"};
        allowed.subnets.push_back(subnetOf(*address, prefix));
    }
    return {std::move(allowed), {}};
}

}  // namespace quadrel::osc
