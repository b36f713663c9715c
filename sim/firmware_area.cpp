/*
 * Reads and writes the firmware image at the start of flash. The image layout and its validity
 * checks are left to the maintenance image code.
 */
#include "sim/firmware_area.h"

#include <vector>

#include "protocol/firmware_image_format.h"

namespace quadrel::sim {

// Fails the build if an image no longer fits the firmware sectors, so the reads and writes below
// stay inside the area.
static_assert(maintenance::kFirmwareImageSize <= firmware::kAreaEnd - firmware::kAreaStart);

std::optional<FirmwareVersion> bootableFirmware(const FlashMemory& flash) {
    std::vector<std::uint8_t> image(maintenance::kFirmwareImageSize);
    flash.read(firmware::kAreaStart, image);
    const auto v = maintenance::firmwareImageVersion(image);
    if (!v) return std::nullopt;
    return FirmwareVersion{v->major, v->minor, v->build};
}

namespace {
std::vector<std::uint8_t> makeImage(FirmwareVersion v) {
    return maintenance::makeFirmwareImage(v.major, v.minor, v.build);
}
}  // namespace

void writeFirmware(FlashMemory& flash, FirmwareVersion version) {
    // Erases first because programming can only clear bits. Writing over an old image would AND
    // the two together.
    for (std::size_t s = 0; s < firmware::kSectorCount; ++s)
        flash.eraseSectorAt(firmware::kAreaStart + static_cast<std::uint32_t>(s) * FlashMemory::kSectorSize);
    // Every new unit gets the factory image: made once.
    static const std::vector<std::uint8_t> factory = makeImage(firmware::kFactoryVersion);
    // The factory image is built on the first call and kept. Any other version is built again on
    // each call.
    if (version == firmware::kFactoryVersion)
        flash.program(firmware::kAreaStart, factory);
    else
        flash.program(firmware::kAreaStart, makeImage(version));
}

std::string versionText(FirmwareVersion version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.build);
}

}  // namespace quadrel::sim
