// The settings-file container shared by project (.vrp), unit (.vru) and
// channel (.vrc) files: a 512-byte header of little-endian words followed by
// 256-byte records, each one unit's parameter image.
//
//   0    checksum: wrapping sum of every word from offset 4 to the end,
//        XOR 0x29A7FE19 (checked)
//   4    format version, 1 (checked)
//   8    512
//   12   signature text, four characters to a word in text order, zeros after
//   148  offset of the first record, 512 (used when reading a project file)
//   152  length of the record area, 256 x records
//   252  1 (checked)
//   256  number of records in a project file; 0 in unit and channel files
//   512  the records
//
// Unit and channel files are exactly 768 bytes, their one record at 512.
// Encoding and decoding are pure functions over bytes; a decoder refuses
// anything it cannot trust and never reads outside the bytes it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "units/parameter_image.h"

namespace quadrel::persist {

inline constexpr std::size_t kFileHeaderSize = 512;
inline constexpr std::size_t kRecordSize = 256;
inline constexpr std::size_t kSingleRecordFileSize = kFileHeaderSize + kRecordSize;  // 768
inline constexpr std::uint32_t kChecksumKey = 0x29A7FE19;
inline constexpr std::uint32_t kFormatVersion = 1;

namespace header {
inline constexpr std::size_t kChecksum = 0;
inline constexpr std::size_t kVersion = 4;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kSignature = 12;
inline constexpr std::size_t kSignatureEnd = 140;  // 140-147 stay zero
inline constexpr std::size_t kRecordOffset = 148;
inline constexpr std::size_t kRecordAreaLength = 152;
inline constexpr std::size_t kMarker = 252;        // always 1
inline constexpr std::size_t kRecordCount = 256;
}  // namespace header

// Written into every file we make; not checked when reading.
inline constexpr std::string_view kSignatureText = "Orvalink settings file";

// The three kinds of settings file.
enum class FileKind { Project, Unit, Channel };

// Files larger than this are not read at all (a project of 128 units is
// 33 280 bytes).
inline constexpr std::uintmax_t kMaxSettingsFileSize = 16u << 20;

// The checksum of a file: the wrapping sum of the whole words from offset 4
// to the end, XOR kChecksumKey. A trailing fragment of fewer than four bytes
// is not part of any word and is not summed.
std::uint32_t containerChecksum(std::span<const std::uint8_t> file);

// A project file of records.size() records, or a unit or channel file of
// exactly one record (kind Unit or Channel; `records` must hold one). The
// records are written as given.
std::vector<std::uint8_t> encodeSettingsFile(FileKind kind,
                                             std::span<const units::ParameterImage> records);

// The records of a project file: refused (nullopt) when the header is not
// whole or the version, the marker at 252 or the checksum is wrong. Of the
// records the header announces, those that lie wholly inside the file are
// returned, in order; the rest count as missing.
std::optional<std::vector<units::ParameterImage>> decodeProjectFile(
    std::span<const std::uint8_t> file);

// The record of a unit or channel file: refused unless the file is exactly
// 768 bytes with the right version, marker and checksum.
std::optional<units::ParameterImage> decodeSingleRecordFile(std::span<const std::uint8_t> file);

// A 256-byte record as an image and back.
units::ParameterImage decodeRecord(std::span<const std::uint8_t, kRecordSize> bytes);
void encodeRecord(const units::ParameterImage& image, std::span<std::uint8_t, kRecordSize> out);

}  // namespace quadrel::persist
