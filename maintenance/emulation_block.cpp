/*
 * Checks and reads 16384-byte emulation blocks. The checksum is the wrapping sum of words 1 to
 * 4095, XORed with a fixed key. A block is valid when word 1, read as signed, is at least 65536
 * and word 0 equals that checksum. A list entry takes its name from words 2 to 4 and its sample
 * rate from word 6.
 */
#include "maintenance/emulation_block.h"

#include <array>

#include "protocol/packed_text.h"
#include "platform/byte_io.h"

namespace quadrel::maintenance {

std::uint32_t emulationBlockChecksum(std::span<const std::uint8_t> block) {
    if (block.size() < kEmulationBlockSize) return 0;
    platform::ByteReader reader(block.first(kEmulationBlockSize), 4);
    std::uint32_t sum = 0;
    for (std::size_t w = 1; w < kEmulationBlockWords; ++w) sum += reader.u32le();
    return sum ^ kBlockChecksumKey;
}

bool isValidEmulationBlock(std::span<const std::uint8_t> block) {
    if (block.size() < kEmulationBlockSize) return false;
    // A word 1 with its high bit set reads as negative here, so it fails.
    const auto inUse = static_cast<std::int32_t>(platform::loadLe32(block, 4 * kBlockInUseWord));
    if (inUse < kBlockInUseMinimum) return false;
    return platform::loadLe32(block, 4 * kBlockChecksumWord) == emulationBlockChecksum(block);
}

EmulationListEntry emulationListEntry(std::span<const std::uint8_t> block) {
    platform::ByteReader reader(block, 4 * kBlockNameWord);
    std::array<std::uint32_t, kEmulationNameLength / 4> name{};
    for (auto& w : name) w = reader.u32le();
    EmulationListEntry entry;
    entry.name = link::unpackText(name, kEmulationNameLength);
    entry.sampleRate = platform::loadLe32(block, 4 * kBlockRateWord);
    return entry;
}

}  // namespace quadrel::maintenance
