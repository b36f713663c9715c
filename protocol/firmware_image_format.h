// The layout of a unit firmware image: 155272 bytes written from flash
// address 0. The application writes and verifies the image byte for byte and
// never looks inside it; the unit's boot code checks the version record in
// the image's last 16 bytes before it starts the firmware:
//
//   offset  size  field
//   0       4     magic "QDFW" (0x57464451, little-endian)
//   4       1     major      5  minor      6  build      7  record format, 1
//   8       4     image length, 155272
//   12      4     CRC-32 (IEEE, reflected, as zlib) of every image byte before this field
//
// The CRC covers the whole image, so a torn, partly erased or altered image is
// refused. Toolkit-free; the simulated unit uses it to boot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quadrel::maintenance {

inline constexpr std::size_t kFirmwareImageSize = 155272;

namespace firmware_record {
inline constexpr std::size_t kSize = 16;
inline constexpr std::size_t kOffset = kFirmwareImageSize - kSize;
inline constexpr std::uint32_t kMagic = 0x57464451;  // "QDFW"
inline constexpr std::uint8_t kFormat = 1;
}  // namespace firmware_record

struct FirmwareImageVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t build = 0;
    // As the application compares versions: major × 65536 + minor × 256 + build.
    constexpr std::uint32_t number() const {
        return static_cast<std::uint32_t>(major) * 65536u + static_cast<std::uint32_t>(minor) * 256u +
               build;
    }
    bool operator==(const FirmwareImageVersion&) const = default;
};

// CRC-32 (polynomial 0xEDB88320, initial and final XOR 0xFFFFFFFF).
std::uint32_t firmwareCrc32(std::span<const std::uint8_t> bytes);

// A complete image of that version: deterministic pseudo-random code (the
// same for the same version, different between versions), a text banner
// near the start, and the version record at the end.
std::vector<std::uint8_t> makeFirmwareImage(std::uint8_t major, std::uint8_t minor,
                                            std::uint8_t build);

// The version of a complete, intact image; nullopt when the bytes are not
// exactly kFirmwareImageSize long, or the record's magic, format or length,
// or the CRC, is wrong.
std::optional<FirmwareImageVersion> firmwareImageVersion(std::span<const std::uint8_t> image);

}  // namespace quadrel::maintenance
