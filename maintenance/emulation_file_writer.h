// Writing an emulation backup file (.vrb): the standard header, the payload
// with every word bit-inverted, and the file checksum over the plain words.
// Any thread; nothing is shown (emulation_file_dialogs.h adds the dialog).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quadrel::maintenance {

// The whole backup file for the plain `payload`: 512 + payload size bytes.
// Empty when the payload is longer than the header's 32-bit length can say.
[[nodiscard]] std::vector<std::uint8_t> encodeEmulationBackup(
    std::span<const std::uint8_t> payload);

// Writes the backup file for `payload` at `path`, replacing any file there
// in one step. False when the payload can't be encoded or the write fails.
[[nodiscard]] bool writeEmulationBackup(const std::string& path,
                                        std::span<const std::uint8_t> payload);

}  // namespace quadrel::maintenance
