/*
 * Builds a backup file image in memory and then writes it. The header carries the payload length,
 * the payload is copied in behind it, a checksum is stored in the header, and the payload words
 * are then inverted in place.
 */
#include "maintenance/emulation_file_writer.h"

#include <algorithm>
#include <limits>

#include "maintenance/emulation_file_format.h"
#include "platform/byte_io.h"
#include "platform/durable_file.h"

namespace quadrel::maintenance {

std::vector<std::uint8_t> encodeEmulationBackup(std::span<const std::uint8_t> payload) {
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) return {};
    std::vector<std::uint8_t> file(kEmulationHeaderSize + payload.size());
    const auto bytes = std::span<std::uint8_t>(file);
    const auto header = bytes.first(kEmulationHeaderSize);
    const auto body = bytes.subspan(kEmulationHeaderSize);
    putEmulationHeader(header, static_cast<std::uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), body.begin());
    // The checksum is computed before the next line inverts the body, so it covers the plain
    // payload words.
    platform::storeLe32(header, kHeaderChecksumAt, emulationFileChecksum(header, body));
    complementPayloadWords(body);
    return file;
}

bool writeEmulationBackup(const std::string& path, std::span<const std::uint8_t> payload) {
    const std::vector<std::uint8_t> file = encodeEmulationBackup(payload);
    // Only an oversized payload yields an empty image. Even an empty payload encodes to a
    // header-only file.
    if (file.empty()) return false;
    return platform::writeFileAtomically(path, file);
}

}  // namespace quadrel::maintenance
