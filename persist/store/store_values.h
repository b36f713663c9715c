// The values the program keeps in the settings store, their stored forms
// and what start-up makes of them:
//
//   "AppPositioning"     16 bytes: the main window's left, top, right, bottom
//                        (signed 32-bit); missing gives 50, 50, 10000, 10000
//                        and the expanded view
//   "LinkInfo"           2048 bytes: 512 signed 32-bit link codes, entry
//                        4u + c; codes outside 0-16 are ignored
//   "RemoteDialogState"  the 32 804-byte roster block, stored as it is after
//                        the first-run add, or followed by zeros to 65 536
//                        bytes after Device Setup; read with room for 65 536
//
// A value larger than its reader's room counts as missing. Decoding is a
// pure function over the stored bytes that refuses what it cannot use.
// UI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "persist/store/settings_store.h"
#include "units/linking.h"
#include "units/roster.h"

namespace quadrel::persist {

inline constexpr const char* kAppPositioningValue = "AppPositioning";
inline constexpr const char* kLinkInfoValue = "LinkInfo";
inline constexpr const char* kRemoteDialogStateValue = "RemoteDialogState";

inline constexpr std::size_t kAppPositioningSize = 16;
inline constexpr std::size_t kLinkInfoSize = units::kLinkTableSize * 4;  // 2048
inline constexpr std::size_t kRemoteDialogStateCapacity = 65536;

// ---- "AppPositioning" ----

struct WindowRect {
    std::int32_t left = 50;
    std::int32_t top = 50;
    std::int32_t right = 10000;
    std::int32_t bottom = 10000;
    bool operator==(const WindowRect&) const = default;
};

// The main window's view at start-up: shrunk when the stored rectangle is
// less than 645 pixels high.
enum class StartView { Expanded, Shrunk };
inline constexpr std::int64_t kShrunkBelowHeight = 645;

struct WindowPlacement {
    WindowRect rect;
    StartView view = StartView::Expanded;
    bool stored = false;  // false: the value was missing, the defaults apply
};

// Exactly 16 bytes, else nullopt.
std::optional<WindowRect> decodeWindowRect(std::span<const std::uint8_t> stored);
std::array<std::uint8_t, kAppPositioningSize> encodeWindowRect(const WindowRect& rect);
StartView startViewFor(const WindowRect& rect);
// Start-up: the stored rectangle and its view, or the defaults.
WindowPlacement readWindowPlacement(const SettingsStore& store);
[[nodiscard]] bool storeWindowRect(SettingsStore& store, const WindowRect& rect);

// ---- "LinkInfo" ----

// Exactly 2048 bytes, else nullopt. Entries outside 0-16 read as 0.
std::optional<units::LinkTable> decodeLinkInfo(std::span<const std::uint8_t> stored);
std::vector<std::uint8_t> encodeLinkInfo(const units::LinkTable& table);
// Start-up: the saved link table, or nullopt when there is none to offer.
std::optional<units::LinkTable> readLinkInfo(const SettingsStore& store);
[[nodiscard]] bool storeLinkInfo(SettingsStore& store, const units::LinkTable& table);

// ---- "RemoteDialogState" ----

// A stored value of at least 32 804 bytes whose marker (first word) is 0:
// its first 32 804 bytes become the roster's persistent block, working copy
// and saved snapshot. Anything else leaves the roster as it is (false).
[[nodiscard]] bool loadRosterValue(std::span<const std::uint8_t> stored, units::Roster& roster);
// Start-up: reads the value with room for 65 536 bytes and loads it.
bool readRoster(const SettingsStore& store, units::Roster& roster);
// After Device Setup closed with OK: the persistent block becomes the saved
// snapshot and is stored followed by zeros, 65 536 bytes in all.
[[nodiscard]] bool storeRosterAfterDeviceSetup(SettingsStore& store, units::Roster& roster);
// After the first-run add: when the roster changed, the persistent block
// becomes the saved snapshot and is stored as it is (32 804 bytes). True
// when there was nothing to store or it was stored.
[[nodiscard]] bool storeRosterAfterFirstRunAdd(SettingsStore& store, units::Roster& roster);

}  // namespace quadrel::persist
