// Reading an emulation file of either kind into what the emulation jobs use:
// the plain payload with only its valid blocks, packed to the front in file
// order; their count; the emulation list; and for a single emulation file
// the name of the emulation it holds.
//
// The header is checked first and a file that fails a check gives nothing.
// A checksum mismatch still gives the valid blocks and the name, but the
// load counts as failed. Blocks that fail their own checks are dropped
// silently, and so is a partial block at the end of the payload.
//
// These functions show nothing; emulation_file_dialogs.h adds the dialogs
// and messages. Any thread; the result belongs to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/emulation_block.h"
#include "maintenance/emulation_file_format.h"

namespace quadrel::maintenance {

inline constexpr const char* kHeaderReadFailedText = "Could not read header data...";
inline constexpr const char* kHeaderShortText = "File error reading header data";
inline constexpr const char* kUnexpectedVersionText =
    "Unexpected header version, could be corrupt file.";
inline constexpr const char* kNoEmulationDataText =
    "This file does not contain any emulation data.";
inline constexpr const char* kUnsupportedDataText =
    "This file contains additional data not currently supported.";
inline constexpr const char* kNoMemoryText = "Couldn't allocate memory for data.";
inline constexpr const char* kPayloadReadFailedText = "Could not read file...";
inline constexpr const char* kPayloadShortText = "File error reading emulation data";
inline constexpr const char* kChecksumMismatchText = "Checksum error reading file.";

// The user's message for `error`; empty for success, a cancelled dialog and
// a file that could not be opened, which end without a message.
[[nodiscard]] std::string_view emulationReadMessage(EmulationReadError error);

struct EmulationFileContent {
    // Plain (not inverted) valid blocks, packed; 16384 × blockCount bytes.
    std::vector<std::uint8_t> payload;
    std::size_t blockCount = 0;
    // One entry per kept block, in order; at most 192. A file with more
    // valid blocks than that keeps its first 192.
    std::vector<EmulationListEntry> list;
    // Single kind: the name of the last kept block without trailing blanks;
    // empty for the backup kind or when no block was kept.
    std::string emulationName;
};

struct EmulationReadResult {
    EmulationReadError error = EmulationReadError::None;
    // Filled on success and on a checksum mismatch; empty otherwise.
    EmulationFileContent content;

    // Whether the file may be used by a job (the "Update All Units" rule).
    [[nodiscard]] bool loaded() const { return error == EmulationReadError::None; }
};

// Sequential reads from an open file.
class EmulationFileSource {
public:
    virtual ~EmulationFileSource() = default;
    // Fills `into` from the current position and returns how many bytes
    // came: fewer than asked only at the end of the file. nullopt when the
    // read failed.
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> into) = 0;
};

// A source over bytes in memory; never fails.
class MemoryEmulationSource final : public EmulationFileSource {
public:
    explicit MemoryEmulationSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Reads a file from `source`: header, checks, payload, complement, file
// checksum, block walk and packing.
[[nodiscard]] EmulationReadResult readEmulationFile(EmulationFileSource& source,
                                                    EmulationFileKind kind);

// The same over the whole file's bytes in memory.
[[nodiscard]] EmulationReadResult decodeEmulationFile(std::span<const std::uint8_t> file,
                                                      EmulationFileKind kind);

// The same from the file at `path`; NotOpened when it cannot be opened.
[[nodiscard]] EmulationReadResult readEmulationFile(const std::string& path,
                                                    EmulationFileKind kind);

}  // namespace quadrel::maintenance
