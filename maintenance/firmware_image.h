// The unit firmware that the program carries and writes into units: the
// image built from maintenance/tools/make_firmware_image.cpp at build time and
// embedded in the program, and the version it installs.
#pragma once

#include <cstdint>
#include <span>

#include "link/commands.h"
#include "protocol/firmware_image_format.h"

namespace quadrel::maintenance {

// The version this program installs and that it expects units to run.
inline constexpr link::FirmwareVersion kFirmwareVersion{1, 1, 0};
static_assert(kFirmwareVersion.major * 65536u + kFirmwareVersion.minor * 256u +
                  kFirmwareVersion.build ==
              link::kExpectedFirmwareVersion);

// The embedded image, written unchanged from flash address 0.
std::span<const std::uint8_t, kFirmwareImageSize> firmwareImage();

}  // namespace quadrel::maintenance
