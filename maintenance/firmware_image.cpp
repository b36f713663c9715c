// The firmware image is the data file that the build generates
// (QUADREL_FIRMWARE_IMAGE_FILE), included byte for byte by the assembler. A
// file of the wrong size fails the build with the GNU assembler; with others,
// a longer file fails the build and a shorter one is padded with zeros, which
// the firmware image test refuses (no version record).
#include "maintenance/firmware_image.h"

#ifndef QUADREL_FIRMWARE_IMAGE_FILE
#error "QUADREL_FIRMWARE_IMAGE_FILE must name the generated firmware image"
#endif

static_assert(quadrel::maintenance::kFirmwareImageSize == 155272,
              "keep the size in the assembler text below in step");

#if defined(__clang__)
#define QUADREL_FIRMWARE_SIZE_CHECK ""
#else
#define QUADREL_FIRMWARE_SIZE_CHECK                                                   \
    ".if quadrel_firmware_file_end - quadrel_firmware_image_begin - 155272\n"         \
    ".error \"the generated firmware image is not 155272 bytes long\"\n"             \
    ".endif\n"
#endif

asm(".pushsection .rodata.quadrel_firmware_image, \"a\"\n"
    ".balign 16\n"
    "quadrel_firmware_image_begin:\n"
    ".incbin \"" QUADREL_FIRMWARE_IMAGE_FILE "\"\n"
    "quadrel_firmware_file_end:\n"
    QUADREL_FIRMWARE_SIZE_CHECK
    ".org quadrel_firmware_image_begin + 155272\n"
    ".popsection\n");

extern "C" const std::uint8_t quadrel_firmware_image_begin[];

namespace quadrel::maintenance {

std::span<const std::uint8_t, kFirmwareImageSize> firmwareImage() {
    return std::span<const std::uint8_t, kFirmwareImageSize>(quadrel_firmware_image_begin,
                                                             kFirmwareImageSize);
}

}  // namespace quadrel::maintenance
