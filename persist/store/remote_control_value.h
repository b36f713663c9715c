// The remote control's stored choice, value "RemoteControl" of the settings
// store: whether Orvalink serves OSC, on which port, on loopback only or on
// every interface, and which senders beyond loopback it serves.
//
//   byte 0      layout version, 1
//   byte 1      on (1) or off (0)
//   byte 2      every interface (1) or loopback only (0)
//   byte 3      0
//   bytes 4-5   the UDP port, little-endian, 1-65535
//   bytes 6-7   the length of the allowed list, little-endian, at most 1024
//   bytes 8-    the allowed list as typed (osc_allowed's form)
//
// Decoding refuses anything else whole. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "persist/store/settings_store.h"

namespace quadrel::persist {

inline constexpr const char* kRemoteControlValue = "RemoteControl";
inline constexpr std::uint16_t kDefaultOscPort = 9000;
inline constexpr std::size_t kMaxAllowedText = 1024;

struct RemoteControlChoice {
    bool on = false;
    std::uint16_t port = kDefaultOscPort;
    bool allInterfaces = false;
    std::string allowed = "local";
    bool operator==(const RemoteControlChoice&) const = default;
};

std::vector<std::uint8_t> encodeRemoteControl(const RemoteControlChoice& choice);
std::optional<RemoteControlChoice> decodeRemoteControl(std::span<const std::uint8_t> stored);
// The stored choice, or the default (off) when there is none to use.
RemoteControlChoice readRemoteControl(const SettingsStore& store);
[[nodiscard]] bool storeRemoteControl(SettingsStore& store, const RemoteControlChoice& choice);

}  // namespace quadrel::persist
