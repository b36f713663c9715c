// Whole-file reads and crash-safe writes for state kept across restarts:
// small files are replaced atomically (temporary file, fsync, rename) so a
// crash leaves the old or the new content, never a torn one; large images
// are updated in place region by region and synced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quadrel::platform {

// Reads the whole file; false when it cannot be opened or read.
[[nodiscard]] bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out);

// Replaces the file's content atomically (the folder must exist).
[[nodiscard]] bool writeFileAtomically(const std::string& path,
                                       std::span<const std::uint8_t> bytes);

// The same for a reader (whole old or whole new content), without waiting
// for the disk: after a crash the file may hold either. For files that
// pass a moment's answer to another program; an fsync can take seconds
// while the machine writes other programs' data.
[[nodiscard]] bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

struct FileRegion {
    std::uint64_t offset = 0;
    std::span<const std::uint8_t> bytes;
};

// Writes each region at its offset (creating the file when missing), then
// syncs the data to disk.
[[nodiscard]] bool writeFileRegions(const std::string& path, std::span<const FileRegion> regions);

}  // namespace quadrel::platform
