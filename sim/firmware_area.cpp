#include "sim/firmware_area.h"

#include <vector>

#include "maintenance/firmware_image_format.h"

namespace quadrel::sim {

static_assert(maintenance::kFirmwareImageSize <= firmware::kAreaEnd - firmware::kAreaStart);

std::optional<FirmwareVersion> bootableFirmware(const FlashMemory& flash) {
    std::vector<std::uint8_t> image(maintenance::kFirmwareImageSize);
    flash.read(firmware::kAreaStart, image);
    const auto v = maintenance::firmwareImageVersion(image);
    if (!v) return std::nullopt;
    return FirmwareVersion{v->major, v->minor, v->build};
}

void writeFirmware(FlashMemory& flash, FirmwareVersion version) {
    for (std::size_t s = 0; s < firmware::kSectorCount; ++s)
        flash.eraseSectorAt(firmware::kAreaStart + static_cast<std::uint32_t>(s) * FlashMemory::kSectorSize);
    flash.program(firmware::kAreaStart,
                  maintenance::makeFirmwareImage(version.major, version.minor, version.build));
}

std::string versionText(FirmwareVersion version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.build);
}

}  // namespace quadrel::sim
