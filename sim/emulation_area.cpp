/*
 * Reads a unit's model area from its flash image and derives the model catalogue from it. Each
 * slot has one directory word per sample-rate table, saying whether the slot is deleted and at
 * which rates it was played. A slot's block is only read if the slot was played at one rate or
 * more. The block counts only if its checksum word matches and its name is set. Blocks with the
 * same name merge into one catalogue entry, whose availability is the union of their rate bits.
 */
#include "sim/emulation_area.h"

#include <algorithm>
#include <optional>

#include "platform/byte_io.h"

namespace quadrel::sim {

using namespace emulation;

std::uint32_t blockChecksum(std::span<const std::uint8_t> block) {
    std::uint32_t sum = 0;
    // Word 0 holds the checksum itself, so the sum covers words 1 onward as little-endian 32-bit
    // values. The sum wraps modulo 2^32 before the key is XORed in.
    for (std::size_t w = 1; w < kBlockWords; ++w) sum += platform::loadLe32(block, 4 * w);
    return sum ^ kBlockChecksumKey;
}

namespace {

struct ValidBlock {
    std::string name;
    std::uint32_t carried = 0;  // word 5
    std::string description;    // words 7-14
};

std::string textAt(std::span<const std::uint8_t> block, std::size_t offset, std::size_t max) {
    std::string out;
    for (std::size_t i = 0; i < max && block[offset + i] != 0; ++i)
        out.push_back(static_cast<char>(block[offset + i]));
    return out;
}

std::optional<ValidBlock> readBlock(const FlashMemory& flash, std::size_t slot,
                                    std::vector<std::uint8_t>& scratch) {
    // One scratch buffer is reused for every slot, so reads after the first do not allocate again.
    scratch.resize(kSlotSize);
    flash.read(slotAddress(slot), scratch);
    if (platform::loadLe32(scratch, 0) != blockChecksum(scratch)) return std::nullopt;
    // Word 1 is compared as a signed value, so a word with its top bit set falls below
    // kInUseMinimum and the block is refused.
    if (static_cast<std::int32_t>(platform::loadLe32(scratch, 4)) < static_cast<std::int32_t>(kInUseMinimum))
        return std::nullopt;
    ValidBlock b;
    // The name is at bytes 8-19, up to 12 characters, and the description at bytes 28-59, up to
    // 32. Each stops at the first zero byte, so a full field needs no terminator.
    b.name = textAt(scratch, 8, 12);
    b.carried = platform::loadLe32(scratch, 20);
    b.description = textAt(scratch, 28, 32);
    if (b.name.empty()) return std::nullopt;
    return b;
}

bool playedAt(const FlashMemory& flash, std::size_t rate, std::size_t slot) {
    const std::uint32_t w = flash.word(directoryWordAddress(rate, slot));
    // Directory bits are cleared to mark events. An erased word of all ones means never played, a
    // cleared played bit means played, and a cleared deleted bit rules the slot out.
    return w != 0xFFFFFFFFu && (w & kPlayedBit) == 0 && (w & kDeletedBit) != 0;
}

// The 44.1 kHz table says whether a slot is in use at all: a slot deleted
// there is gone at every rate, whatever the other tables still mark.
bool deleted(const FlashMemory& flash, std::size_t slot) {
    return (flash.word(directoryWordAddress(0, slot)) & kDeletedBit) == 0;
}

}  // namespace

std::vector<ModelEntry> deriveCatalogue(const FlashMemory& flash) {
    std::vector<ModelEntry> models;
    std::vector<std::uint8_t> scratch;
    // The directory slot itself never holds a block.
    for (std::size_t slot = 0; slot + 1 < kSlotCount; ++slot) {
        if (deleted(flash, slot)) continue;
        std::uint8_t rates = 0;
        for (std::size_t r = 0; r < kRateCount; ++r)
            if (playedAt(flash, r, slot)) rates = static_cast<std::uint8_t>(rates | (1u << r));
        // A slot not played at any rate is skipped without its block being read.
        if (rates == 0) continue;
        const auto block = readBlock(flash, slot, scratch);
        if (!block) continue;
        auto it = std::find_if(models.begin(), models.end(),
                               [&](const ModelEntry& m) { return m.name == block->name; });
        if (it != models.end()) {
            // A later slot whose name was already seen only adds its rates, and the first slot's
            // id and description remain. For example, rates 0x01 and 0x04 merge to 0x05.
            it->availability = static_cast<std::uint8_t>(it->availability | rates);
            continue;
        }
        // Slots are visited in ascending order, so this is the model's lowest slot.
        ModelEntry m;
        // Without an id carried in word 5, the id comes from the slot: slot 3 gives 0x103.
        m.id = block->carried != 0 ? block->carried : 0x100u + static_cast<std::uint32_t>(slot);
        m.availability = rates;
        m.name = block->name;
        m.description = block->description;
        models.push_back(std::move(m));
    }
    return models;
}

}  // namespace quadrel::sim
