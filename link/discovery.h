// Finding units: a broadcast Identify collecting up to 32 replies, then a
// Reserve/Release probe of each unit on a link of its own, which tells
// whether the unit is available, reserved by another computer or silent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/status.h"
#include "link/udp_transport.h"

namespace quadrel::link {

inline constexpr std::size_t kMaxDiscoveryReplies = 32;

// Unit status values a probe gives.
inline constexpr std::uint32_t kUnitReserved = 90;
inline constexpr std::uint32_t kUnitNotResponding = 99;
inline constexpr std::uint32_t kUnitAvailable = 100;

struct FoundUnit {
    Ipv4Address address;
    std::uint32_t identifier = 0;
    std::array<std::uint32_t, 3> nameWords{};  // 12 characters, blank-padded
    std::string name;                          // the same, as text
    std::uint32_t status = 0;                  // 100, 90 or 99 after the probe
};

// Discovery plus probe. A final receive time-out ends collection normally;
// any other failure ends discovery with that status and no units. Blocks for
// at least the one-second wait after the last reply. Runs on the caller's
// thread; nothing else may use the transport's broadcast port meanwhile.
Status discoverUnits(UdpTransport& transport, std::vector<FoundUnit>& found);

// The probe alone: 100 when Reserve is accepted (then released), 90 when the
// unit is reserved by another computer, 99 otherwise.
std::uint32_t probeUnit(UdpTransport& transport, Ipv4Address address);

}  // namespace quadrel::link
