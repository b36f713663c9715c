// The unit's firmware in flash: the image lives in the first three 64 KB
// sectors (0x00000-0x2FFFF). At power-up the boot code checks the image's
// version record (protocol/firmware_image_format.h) and starts the
// firmware only when the record and the image's checksum are intact;
// otherwise the unit stays in its recovery loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/flash_memory.h"

namespace quadrel::sim {

struct FirmwareVersion {
    std::uint8_t major = 1;
    std::uint8_t minor = 1;
    std::uint8_t build = 0;
    bool operator==(const FirmwareVersion&) const = default;
};

namespace firmware {
inline constexpr std::uint32_t kAreaStart = 0x00000;
inline constexpr std::size_t kSectorCount = 3;
inline constexpr std::uint32_t kAreaEnd = kAreaStart + kSectorCount * FlashMemory::kSectorSize;
// What a unit leaves the factory with.
inline constexpr FirmwareVersion kFactoryVersion{1, 1, 0};
}  // namespace firmware

// The version of the image in the firmware sectors, or nullopt when the boot
// code would refuse it (erased, torn, altered).
std::optional<FirmwareVersion> bootableFirmware(const FlashMemory& flash);

// Erases the firmware sectors and writes a complete image of that version,
// as a finished firmware update leaves them.
void writeFirmware(FlashMemory& flash, FirmwareVersion version);

// "1.1.0"
std::string versionText(FirmwareVersion version);

}  // namespace quadrel::sim
