// The firmware version check made when a controller is set up for a
// connected unit: a unit newer than the application is told about once per
// set of controllers, a unit older than it is offered the firmware update
// once per run. The notices are one object per application.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "units/shell.h"

namespace quadrel::units {

// The firmware this application is built for: 1.1.0.
inline constexpr std::uint32_t kSupportedFirmware = 0x010100;

inline constexpr std::string_view kNewerFirmwareText =
    "You need to update Orvalink because your hardware is running a newer version of "
    "firmware.\nPlease visit https://www.quarnel.example/orvalink for the latest version.";
inline constexpr std::string_view kNewerFirmwareCaption = "Old Software Version";
inline constexpr std::string_view kOlderFirmwareText =
    "You need to update the hardware unit(s) firmware before running this version of "
    "Orvalink.\nWould you like to update the firmware now ?";
inline constexpr std::string_view kOlderFirmwareCaption = "Older Hardware Version";

// Which notices have been given. UI thread only.
struct VersionNotices {
    // "Old Software Version" shown since the controllers were last created.
    bool newerFirmwareShown = false;
    // "Older Hardware Version" asked in this run.
    bool olderFirmwareAsked = false;

    // Called before a new set of controllers is created (the active list is
    // applied): the newer-firmware notice may be shown again.
    void controllersCreated() { newerFirmwareShown = false; }
};

enum class VersionVerdict { Supported, Newer, Older };
VersionVerdict classifyFirmware(std::uint32_t versionNumber);

// Shows the notice that `versionNumber` calls for, unless it was already
// given; a Yes to the older-firmware question calls `startFirmwareUpdate`
// (when set). UI thread.
void noticeFirmwareVersion(std::uint32_t versionNumber, VersionNotices& notices, Shell& shell,
                           const std::function<void()>& startFirmwareUpdate);

}  // namespace quadrel::units
