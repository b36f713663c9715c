// The emulation file container shared by backup (.vrb) and single (.vrm)
// emulation files: a 512-byte header of little-endian words, then a payload
// of emulation blocks stored with every 32-bit word bit-inverted. Word 0 of
// the header is the wrapping sum of header words 1 to 127 and of every
// payload word in its plain form, XOR 0x29A7FE19.
//
// This file holds the layout: header offsets, the header checks in the order
// a reader makes them, the header a writer puts down, the checksum and the
// payload complement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quadrel::maintenance {

enum class EmulationFileKind { Backup, Single };

inline constexpr std::size_t kEmulationHeaderSize = 512;
inline constexpr std::uint32_t kEmulationFileChecksumKey = 0x29A7FE19;

// Header byte offsets.
inline constexpr std::size_t kHeaderChecksumAt = 0;
inline constexpr std::size_t kHeaderVersionAt = 4;
inline constexpr std::size_t kHeaderSizeAt = 8;  // 512, not checked
inline constexpr std::size_t kHeaderPayloadOffsetAt = 140;
inline constexpr std::size_t kHeaderPayloadLengthAt = 144;
// Words that must be 0: anything else there is data this reader can't use.
inline constexpr std::size_t kHeaderReservedAt[] = {152, 160, 168};
inline constexpr std::size_t kHeaderMarkerAt = 252;  // 1, not checked

// Why a file was not loaded, or loaded but counted as failed. The header
// checks come in the order listed; the first that fails decides.
enum class EmulationReadError {
    None,
    Cancelled,          // the open dialog was cancelled: no message
    NotOpened,          // the file could not be opened: no message
    HeaderReadFailed,
    HeaderShort,        // fewer than 512 header bytes
    UnexpectedVersion,  // version above 0 (signed)
    NoEmulationData,    // payload length 0
    UnsupportedData,    // payload offset not 512, or a reserved word not 0
    NoMemory,
    PayloadReadFailed,
    PayloadShort,       // fewer payload bytes than the header says
    ChecksumMismatch,   // the blocks are listed, but the load counts as failed
};

// What a reader takes from the header.
struct EmulationHeader {
    std::uint32_t checksum = 0;
    std::uint32_t payloadLength = 0;
};

// Makes the header checks that follow a complete read (version, payload
// length, payload offset and reserved words, in that order). `header` holds
// 512 bytes. On None, `out` gets the checksum and payload length.
[[nodiscard]] EmulationReadError checkEmulationHeader(std::span<const std::uint8_t> header,
                                                      EmulationHeader& out);

// Writes the header of a file with `payloadLength` bytes of payload into the
// first 512 bytes of `header`, with 0 in the checksum word.
void putEmulationHeader(std::span<std::uint8_t> header, std::uint32_t payloadLength);

// The wrapping sum of header words 1 to 127 and every whole payload word,
// payload in its plain form, XOR 0x29A7FE19.
[[nodiscard]] std::uint32_t emulationFileChecksum(std::span<const std::uint8_t> header,
                                                  std::span<const std::uint8_t> plainPayload);

// Inverts every bit of every whole 32-bit word; 1 to 3 trailing bytes stay
// as they are. Applying it twice gives the original.
void complementPayloadWords(std::span<std::uint8_t> payload);

}  // namespace quadrel::maintenance
