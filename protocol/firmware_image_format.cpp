/*
 * Builds and checks firmware images. makeFirmwareImage fills everything before the version record
 * with pseudo-random words seeded from the version, writes a text banner at offset 0x100, then
 * writes the record, whose CRC covers every byte before the CRC field. firmwareImageVersion reads
 * that record back and accepts the image only when size, magic, format, length and CRC all agree.
 * Both sides share firmwareCrc32 and its table, so an image built here passes the check here.
 */
#include "protocol/firmware_image_format.h"

#include <array>
#include <string>

#include "platform/byte_io.h"

namespace quadrel::maintenance {

namespace {

// Builds the byte-wise lookup table at compile time: entry i is i shifted right eight times,
// XORing in the polynomial whenever a 1 bit falls out.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

constexpr std::uint64_t kCodeSeed = 0x51AD'F1E4'0C0D'E5EDull;
constexpr std::size_t kBannerOffset = 0x100;
// The CRC field is the last 4 bytes, so the CRC covers the record's magic, version, format and
// length as well as the code bytes.
constexpr std::size_t kCrcOffset = kFirmwareImageSize - 4;

}  // namespace

std::uint32_t firmwareCrc32(std::span<const std::uint8_t> bytes) {
    // The running value starts at all ones, and all bits are flipped at the end, so an empty span
    // gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> makeFirmwareImage(std::uint8_t major, std::uint8_t minor,
                                            std::uint8_t build) {
    const FirmwareImageVersion version{major, minor, build};
    std::vector<std::uint8_t> image(kFirmwareImageSize);
    // xorshift64*, seeded per version: the "code" of each release differs.
    std::uint64_t x = kCodeSeed ^ (static_cast<std::uint64_t>(version.number()) * 0x9E3779B97F4A7C15ull);
    for (std::size_t i = 0; i < firmware_record::kOffset; i += 4) {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        const std::uint32_t word = static_cast<std::uint32_t>((x * 0x2545F4914F6CDD1Dull) >> 32);
        // Each 32-bit word is stored low byte first, and the inner bound stops writing at kOffset,
        // where the record begins.
        for (std::size_t b = 0; b < 4 && i + b < firmware_record::kOffset; ++b)
            image[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    // The banner is written after the code fill, so it overwrites code bytes at 0x100 rather than
    // being overwritten. Version 1.1.0 gives "QUADREL DSP FIRMWARE 1.1.0" plus a zero.
    const std::string banner = "QUADREL DSP FIRMWARE " + std::to_string(major) + "." +
                               std::to_string(minor) + "." + std::to_string(build);
    for (std::size_t i = 0; i <= banner.size(); ++i)
        image[kBannerOffset + i] = i < banner.size() ? static_cast<std::uint8_t>(banner[i]) : 0;

    platform::ByteWriter w{std::span(image).subspan(firmware_record::kOffset)};
    w.u32le(firmware_record::kMagic);
    w.u8(major);
    w.u8(minor);
    w.u8(build);
    w.u8(firmware_record::kFormat);
    w.u32le(static_cast<std::uint32_t>(kFirmwareImageSize));
    // The CRC is taken only after magic, version, format and length are written, because those
    // bytes lie inside the range it covers.
    w.u32le(firmwareCrc32(std::span(image).first(kCrcOffset)));
    return image;
}

std::optional<FirmwareImageVersion> firmwareImageVersion(std::span<const std::uint8_t> image) {
    // The size is checked first, so the reader never starts past the end of a short span.
    if (image.size() != kFirmwareImageSize) return std::nullopt;
    platform::ByteReader r(image, firmware_record::kOffset);
    const std::uint32_t magic = r.u32le();
    FirmwareImageVersion v;
    v.major = r.u8();
    v.minor = r.u8();
    v.build = r.u8();
    const std::uint8_t format = r.u8();
    const std::uint32_t length = r.u32le();
    const std::uint32_t crc = r.u32le();
    // A failed read rejects the image before any field is trusted, and all five field tests must
    // pass.
    if (r.failed() || magic != firmware_record::kMagic || format != firmware_record::kFormat ||
        length != kFirmwareImageSize || crc != firmwareCrc32(image.first(kCrcOffset)))
        return std::nullopt;
    return v;
}

}  // namespace quadrel::maintenance
