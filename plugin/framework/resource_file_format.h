// The plug-in's resource file (the module's path + ".rsr"): its pictures by
// number, each a bitmap file. Layout, all numbers little-endian 32-bit:
//
//   offset  field
//   0       magic "QRSR"
//   4       version, 1
//   8       count of entries n
//   12      n entries of (picture number, offset of its data, length)
//   ...     the data, each entry's bytes where its offset says
//
// Decoding refuses a file that is not one of ours, is cut short, names a
// number twice or points outside itself, instead of guessing.
//
// Plain functions over bytes; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace quadrel::plugin::framework {

inline constexpr std::uint32_t kResourceFileVersion = 1;

struct ResourceEntry {
    int number = 0;
    std::vector<std::uint8_t> data;
};

// Entries in the order given (numbers must differ; the caller ensures it).
std::vector<std::uint8_t> encodeResourceFile(const std::vector<ResourceEntry>& entries);

// Each picture number with its bytes (a view into `file`); nullopt for a
// file refused as above.
std::optional<std::map<int, std::span<const std::uint8_t>>> decodeResourceFile(std::span<const std::uint8_t> file);

}  // namespace quadrel::plugin::framework
