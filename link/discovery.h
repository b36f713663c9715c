// Finding units: a broadcast Identify collecting up to 32 replies, then a
// Reserve/Release probe of each unit on a link of its own, which tells
// whether the unit is available, reserved by another computer or silent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/status.h"
#include "link/udp_transport.h"
#include "link/unit_status.h"

namespace quadrel::link {

inline constexpr std::size_t kMaxDiscoveryReplies = 32;

struct FoundUnit {
    Ipv4Address address;
    std::uint32_t identifier = 0;
    std::array<std::uint32_t, 3> nameWords{};  // 12 characters, blank-padded
    std::string name;                          // the same, as text
    UnitStatus status = UnitStatus::NotSet;    // Available, Reserved or NotResponding
};

// Discovery plus probe. A final receive time-out ends collection normally;
// any other failure ends discovery with that status and no units. Blocks for
// at least the one-second wait after the last reply. Runs on the caller's
// thread; nothing else may use the transport's broadcast port meanwhile.
Status discoverUnits(UdpTransport& transport, std::vector<FoundUnit>& found);

// The probe alone: Available when Reserve is accepted (then released),
// Reserved when the unit is reserved by another computer, NotResponding
// otherwise.
UnitStatus probeUnit(UdpTransport& transport, Ipv4Address address);

}  // namespace quadrel::link
