/*
 * Encodes and decodes the settings-file container laid out in the header. Each record is the
 * image's words in order as little-endian 32-bit values. Encoding fills the header fields and the
 * records, then sets the checksum last, because it covers everything after offset 4. Decoding runs
 * headerChecks before any record is read, and it takes only records that lie wholly inside the
 * given bytes.
 */
#include "persist/files/settings_file_format.h"

#include "platform/byte_io.h"

namespace quadrel::persist {
namespace {

using platform::ByteReader;
using platform::ByteWriter;
using platform::loadLe32;
using platform::storeLe32;

// Version, marker and checksum: the checks every kind of file must pass.
bool headerChecks(std::span<const std::uint8_t> file) {
    // A file shorter than the header is refused before any header word is loaded, so no loadLe32
    // reads past the end.
    if (file.size() < kFileHeaderSize) return false;
    return loadLe32(file, header::kVersion) == kFormatVersion &&
           loadLe32(file, header::kMarker) == 1 &&
           loadLe32(file, header::kChecksum) == containerChecksum(file);
}

void writeSignature(std::span<std::uint8_t> file) {
    ByteWriter w(file.subspan(header::kSignature, header::kSignatureEnd - header::kSignature));
    for (char ch : kSignatureText) w.u8(static_cast<std::uint8_t>(ch));
}

}  // namespace

std::uint32_t containerChecksum(std::span<const std::uint8_t> file) {
    std::uint32_t sum = 0;
    // Starting at offset 4 leaves the checksum word itself out. has(4) stops before a trailing
    // fragment of 1-3 bytes. The uint32_t sum wraps modulo 2^32.
    ByteReader r(file, 4);
    while (r.has(4)) sum += r.u32le();
    return sum ^ kChecksumKey;
}

units::ParameterImage decodeRecord(std::span<const std::uint8_t, kRecordSize> bytes) {
    units::ParameterImage image;
    ByteReader r(bytes);
    for (std::uint32_t& w : image.words) w = r.u32le();
    return image;
}

void encodeRecord(const units::ParameterImage& image, std::span<std::uint8_t, kRecordSize> out) {
    ByteWriter w(out);
    for (std::uint32_t word : image.words) w.u32le(word);
}

std::vector<std::uint8_t> encodeSettingsFile(FileKind kind,
                                             std::span<const units::ParameterImage> records) {
    // Unit and channel files always get exactly one record slot. If `records` is empty, the loop
    // below writes nothing and that slot stays all zeros.
    const std::size_t count = kind == FileKind::Project ? records.size() : 1;
    std::vector<std::uint8_t> file(kFileHeaderSize + kRecordSize * count, 0);
    storeLe32(file, header::kVersion, kFormatVersion);
    storeLe32(file, header::kHeaderSize, static_cast<std::uint32_t>(kFileHeaderSize));
    writeSignature(file);
    storeLe32(file, header::kRecordOffset, static_cast<std::uint32_t>(kFileHeaderSize));
    storeLe32(file, header::kRecordAreaLength, static_cast<std::uint32_t>(kRecordSize * count));
    storeLe32(file, header::kMarker, 1);
    storeLe32(file, header::kRecordCount,
              kind == FileKind::Project ? static_cast<std::uint32_t>(count) : 0);
    for (std::size_t i = 0; i < count && i < records.size(); ++i)
        encodeRecord(records[i], std::span(file).subspan(kFileHeaderSize + i * kRecordSize)
                                     .first<kRecordSize>());
    // The checksum must be stored after every other byte is final, or it would not match what
    // containerChecksum computes on reading.
    storeLe32(file, header::kChecksum, containerChecksum(file));
    return file;
}

std::optional<std::vector<units::ParameterImage>> decodeProjectFile(
    std::span<const std::uint8_t> file) {
    if (!headerChecks(file)) return std::nullopt;
    const std::uint64_t offset = loadLe32(file, header::kRecordOffset);
    const std::uint64_t announced = loadLe32(file, header::kRecordCount);
    // Only records that lie wholly inside the file; 64-bit sums cannot wrap.
    const std::uint64_t inside =
        offset > file.size() ? 0 : (file.size() - offset) / kRecordSize;
    const std::uint64_t count = announced < inside ? announced : inside;
    std::vector<units::ParameterImage> records;
    records.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        // Because i < inside, at + 256 never exceeds file.size().
        const auto at = static_cast<std::size_t>(offset + i * kRecordSize);
        records.push_back(decodeRecord(file.subspan(at).first<kRecordSize>()));
    }
    return records;
}

std::optional<units::ParameterImage> decodeSingleRecordFile(std::span<const std::uint8_t> file) {
    // The exact-size check refuses short files and files with trailing bytes. The record is always
    // taken at 512; the header's record offset is not consulted here.
    if (file.size() != kSingleRecordFileSize || !headerChecks(file)) return std::nullopt;
    return decodeRecord(file.subspan(kFileHeaderSize).first<kRecordSize>());
}

}  // namespace quadrel::persist
