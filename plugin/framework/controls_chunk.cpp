/*
 * Writes and reads the controls chunk. Encoding lays out the header, then the ID/value pairs, then
 * a CRC-32 over everything before it. Decoding checks the length, magic, version and CRC before
 * reading any pair, and it refuses ID 0 or a repeated ID. A decoded chunk is kept as a
 * StoredControls, whose find() looks values up by ID.
 */
#include "plugin/framework/controls_chunk.h"

#include <algorithm>

#include "platform/byte_io.h"
#include "plugin/framework/control_table.h"

namespace quadrel::plugin::framework {

namespace {

constexpr std::uint8_t kMagic[4] = {'Q', 'C', 'C', 'S'};

}  // namespace

std::optional<ControlValue> StoredControls::find(FourCharCode id) const {
    // This is a linear scan, and the first pair with the ID wins.
    for (const StoredControl& s : values_)
        if (s.id == id) return s.value;
    return std::nullopt;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // XORed in only in that case, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<std::uint8_t> encodeControlsChunk(std::span<const StoredControl> values) {
    // Longer inputs are cut here, so the count always fits both the 16-bit header field and the
    // chunk's limit.
    values = values.first(std::min(values.size(), kMaxStoredControls));
    std::vector<std::uint8_t> bytes(kControlsChunkHeaderSize + kControlsChunkPairSize * values.size() +
                                    kControlsChunkCheckSize);
    platform::ByteWriter w(bytes);
    w.bytes(kMagic);
    w.u16le(kControlsChunkVersion);
    w.u16le(static_cast<std::uint32_t>(values.size()));
    for (const StoredControl& s : values) {
        w.u32le(s.id);
        w.u32le(static_cast<std::uint32_t>(s.value));
    }
    // written() covers the header and the pairs so far. For two controls that is 24 bytes, and the
    // finished chunk is 28.
    w.u32le(crc32(w.written()));
    return bytes;
}

std::vector<std::uint8_t> encodeControlsChunk(const ControlTable& table) {
    std::vector<StoredControl> values;
    // The table's index 1 is always the bypass, so the bypass always comes first in the chunk.
    for (int i = 1; i <= table.count(); ++i) values.push_back({table.at(i)->id(), table.at(i)->value()});
    return encodeControlsChunk(values);
}

std::optional<StoredControls> decodeControlsChunk(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kControlsChunkHeaderSize + kControlsChunkCheckSize) return std::nullopt;
    platform::ByteReader r(bytes);
    std::uint8_t magic[4] = {};
    r.bytes(magic);
    if (!std::equal(std::begin(magic), std::end(magic), std::begin(kMagic))) return std::nullopt;
    if (r.u16le() != kControlsChunkVersion) return std::nullopt;
    const std::size_t count = r.u16le();
    if (count > kMaxStoredControls ||
        bytes.size() != kControlsChunkHeaderSize + kControlsChunkPairSize * count + kControlsChunkCheckSize)
        return std::nullopt;
    const std::size_t checked = bytes.size() - kControlsChunkCheckSize;
    // The CRC is checked before any pair is read, so a damaged chunk is refused without producing
    // partial values.
    if (platform::loadLe32(bytes, checked) != crc32(bytes.first(checked))) return std::nullopt;

    std::vector<StoredControl> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        StoredControl s;
        s.id = r.u32le();
        s.value = static_cast<ControlValue>(r.u32le());
        if (s.id == 0) return std::nullopt;
        // This duplicate check is quadratic, but it is bounded by kMaxStoredControls pairs.
        for (const StoredControl& earlier : values)
            if (earlier.id == s.id) return std::nullopt;
        values.push_back(s);
    }
    if (r.failed()) return std::nullopt;
    return StoredControls(std::move(values));
}

}  // namespace quadrel::plugin::framework
