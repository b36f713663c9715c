// Emulation blocks: the 16384-byte units in which an emulation travels
// between a unit's flash and disk, one block per sample rate. A block carries
// its own checksum and says whether it is in use; its name and sample rate
// make it an entry of an emulation list. Everything else in it is carried as
// it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quadrel::maintenance {

inline constexpr std::size_t kEmulationBlockSize = 16384;
inline constexpr std::size_t kEmulationBlockWords = kEmulationBlockSize / 4;
// A whole unit's emulation area; also the most entries a list holds.
inline constexpr std::size_t kMaxEmulationBlocks = 192;
inline constexpr std::size_t kEmulationNameLength = 12;

// Word 0 is the wrapping sum of words 1 to 4095 XOR this.
inline constexpr std::uint32_t kBlockChecksumKey = 0xEF94B156;
// Word 1, taken as signed, is at least this in a block that is in use.
inline constexpr std::int32_t kBlockInUseMinimum = 65536;

// Block word indices.
inline constexpr std::size_t kBlockChecksumWord = 0;
inline constexpr std::size_t kBlockInUseWord = 1;
inline constexpr std::size_t kBlockNameWord = 2;  // words 2 to 4
inline constexpr std::size_t kBlockRateWord = 6;

// One entry of an emulation list: the block's sample rate in Hz and its name
// (at most 12 characters).
struct EmulationListEntry {
    std::uint32_t sampleRate = 0;
    std::string name;
    bool operator==(const EmulationListEntry&) const = default;
};

// The checksum that word 0 of `block` should hold. A block shorter than
// 16384 bytes has no checksum: 0 is returned and it is never valid.
[[nodiscard]] std::uint32_t emulationBlockChecksum(std::span<const std::uint8_t> block);

// A whole block, in use, whose checksum matches. Its plain (not inverted)
// form is expected. A partial block is never valid.
[[nodiscard]] bool isValidEmulationBlock(std::span<const std::uint8_t> block);

// The list entry of a block (name cut at the first zero byte or 12
// characters). Needs at least the first 7 words; a shorter span gives what
// it holds and zeros for the rest.
[[nodiscard]] EmulationListEntry emulationListEntry(std::span<const std::uint8_t> block);

}  // namespace quadrel::maintenance
