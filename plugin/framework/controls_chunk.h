// The settings chunk "Complete Controls State": every control value of an
// instance, saved in the host session and handed back on restore. Layout,
// all numbers little-endian:
//
//   offset  size     field
//   0       4        magic "QCCS"
//   4       2        version (1)
//   6       2        count n (at most kMaxStoredControls)
//   8       8 x n    n pairs: control ID (32-bit code), control value (32-bit signed)
//   8 + 8n  4        CRC-32 (IEEE) of bytes 0 to 8 + 8n - 1
//
// The chunk is exactly 12 + 8n bytes. A chunk with another magic or version,
// another length, a wrong CRC, a repeated ID or ID 0 is refused whole.
// Unknown IDs in a good chunk are skipped when it is applied and controls it
// does not name keep their values, so chunks survive controls added or
// removed between versions of a plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plugin/framework/control_value.h"
#include "plugin/framework/four_char_code.h"

namespace quadrel::plugin::framework {

class ControlTable;

inline constexpr std::string_view kControlsChunkName = "Complete Controls State";
inline constexpr FourCharCode kControlsChunkId = fourCharCode("QCCS");
inline constexpr std::uint16_t kControlsChunkVersion = 1;
inline constexpr std::size_t kControlsChunkHeaderSize = 8;
inline constexpr std::size_t kControlsChunkPairSize = 8;
inline constexpr std::size_t kControlsChunkCheckSize = 4;
inline constexpr std::size_t kMaxStoredControls = 1024;

struct StoredControl {
    FourCharCode id = 0;
    ControlValue value = 0;
};

// The decoded values of a chunk, by ID.
class StoredControls {
public:
    StoredControls() = default;
    explicit StoredControls(std::vector<StoredControl> values) : values_(std::move(values)) {}
    std::optional<ControlValue> find(FourCharCode id) const;
    const std::vector<StoredControl>& values() const { return values_; }

private:
    std::vector<StoredControl> values_;
};

// The chunk of the given values (the first kMaxStoredControls).
std::vector<std::uint8_t> encodeControlsChunk(std::span<const StoredControl> values);
// The chunk of every control of a table, in index order.
std::vector<std::uint8_t> encodeControlsChunk(const ControlTable& table);
// The values of a well-formed chunk; nothing for any fault.
std::optional<StoredControls> decodeControlsChunk(std::span<const std::uint8_t> bytes);

// CRC-32 as used by the chunk (reflected, polynomial 0xEDB88320).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace quadrel::plugin::framework
