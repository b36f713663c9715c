/*
 * Writes and reads the resource file layout described in the header. encodeResourceFile lays out
 * the header, then an entry table whose offsets assume the data follows in entry order.
 * decodeResourceFile checks magic, version and bounds before building a number-to-span map over
 * the caller's bytes. get32 and put32 use little-endian order on both sides.
 */
#include "plugin/framework/resource_file_format.h"

#include <array>

namespace quadrel::plugin::framework {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'Q', 'R', 'S', 'R'};
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kEntryBytes = 12;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Little-endian: the lowest byte goes first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get32(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
           static_cast<std::uint32_t>(in[at + 2]) << 16 | static_cast<std::uint32_t>(in[at + 3]) << 24;
}

}  // namespace

std::vector<std::uint8_t> encodeResourceFile(const std::vector<ResourceEntry>& entries) {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    put32(out, kResourceFileVersion);
    put32(out, static_cast<std::uint32_t>(entries.size()));
    // The first data starts right after the header and the table. With 2 entries that is 12 + 24 =
    // 36, and each later offset adds the previous entry's length.
    std::size_t offset = kHeaderBytes + kEntryBytes * entries.size();
    for (const ResourceEntry& e : entries) {
        put32(out, static_cast<std::uint32_t>(e.number));
        put32(out, static_cast<std::uint32_t>(offset));
        put32(out, static_cast<std::uint32_t>(e.data.size()));
        offset += e.data.size();
    }
    for (const ResourceEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

std::optional<std::map<int, std::span<const std::uint8_t>>> decodeResourceFile(std::span<const std::uint8_t> file) {
    if (file.size() < kHeaderBytes) return std::nullopt;
    for (std::size_t i = 0; i < kMagic.size(); ++i)
        if (file[i] != kMagic[i]) return std::nullopt;
    if (get32(file, 4) != kResourceFileVersion) return std::nullopt;
    // The count is checked against what the table can hold in the file. A 40-byte file allows (40
    // - 12) / 12 = 2 entries, so a larger count is refused before any entry is read past the end.
    const std::uint64_t count = get32(file, 8);
    if (count > (file.size() - kHeaderBytes) / kEntryBytes) return std::nullopt;
    std::map<int, std::span<const std::uint8_t>> pictures;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderBytes + static_cast<std::size_t>(i) * kEntryBytes;
        const std::uint32_t number = get32(file, at);
        // Read into 64-bit values so that offset + length cannot wrap around when checked against
        // the file size.
        const std::uint64_t offset = get32(file, at + 4), length = get32(file, at + 8);
        // Numbers above 0x7FFFFFFF are refused because they would not fit in the map's int key.
        if (number > 0x7FFFFFFFu || offset + length > file.size()) return std::nullopt;
        // emplace reports false for a number already present, and the whole file is then refused.
        // The spans returned view `file`, which must outlive them.
        if (!pictures.emplace(static_cast<int>(number), file.subspan(static_cast<std::size_t>(offset),
                                                                       static_cast<std::size_t>(length)))
                 .second)
            return std::nullopt;
    }
    return pictures;
}

}  // namespace quadrel::plugin::framework
