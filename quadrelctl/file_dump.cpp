/*
 * Prints a readable account of a settings or emulation file and returns the exit code. dumpFile
 * reads the whole file and picks the decoder from the extension, compared without case, or else
 * guesses from a header word. Settings files show their header fields and the stored and computed
 * checksums, then let the decoder accept or refuse, then show each record's scope, per-channel
 * link labels and parameters. Emulation files show the header and the decoder's verdict, then list
 * every stored block with its own validity, even after a checksum mismatch. Only a failed read
 * goes to stderr.
 */
#include "quadrelctl/file_dump.h"

#include <cstdio>
#include <vector>

#include "maintenance/emulation_block.h"
#include "maintenance/emulation_file_format.h"
#include "maintenance/emulation_file_reader.h"
#include "persist/files/settings_file_format.h"
#include "platform/byte_io.h"
#include "platform/durable_file.h"
#include "quadrelctl/image_text.h"
#include "units/link_byte.h"
#include "units/link_labels.h"

namespace quadrel::ctl {
namespace {

// Returns the text after the last dot, in lower case. It returns "" when there is no dot or when a
// '/' follows the dot, meaning the dot sits in a directory name. For example, "dir.v/File.VRU"
// gives "vru" and "dir.v/file" gives "". Adding 32 maps only ASCII A–Z to a–z.
std::string extensionOf(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext;
}

// Reads a little-endian word, or 0 when fewer than four bytes remain at that offset, so header
// fields of a short file print as zero rather than being read past the end.
std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return at + 4 <= bytes.size() ? platform::loadLe32(bytes, at) : 0;
}

// Copies bytes in [from, to) and stops early at the first zero byte or at the end of the buffer.
std::string textAt(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < bytes.size() && bytes[i] != 0; ++i)
        text.push_back(static_cast<char>(bytes[i]));
    return text;
}

void printRecord(const units::ParameterImage& record) {
    const std::uint32_t scope = record[units::word::kScope];
    // Bits 16–23 of the scope word. 0xFF means the unit; any other value n is channel n + 1, so 2
    // prints "channel 3". The temporary string lives until printf returns.
    const std::uint32_t scopeByte = (scope >> 16) & 0xFFu;
    std::printf("  scope word 0x%08X (%s)\n", scope,
                scopeByte == 0xFF ? "unit"
                                  : ("channel " + std::to_string(scopeByte + 1)).c_str());
    std::string links;
    for (int c = 0; c < units::kChannels; ++c)
        links += " " + units::linkLabel(units::decodeLinkByte(record.linkByte(c)));
    std::printf("  links:%s\n", links.c_str());
    std::string text = describeParameters(record.words);
    // Puts two spaces before each line. For "a\nb\n", the buffer becomes "  a\n  b\n  ", and the
    // resize drops the trailing indent.
    std::string indented = "  ";
    for (char ch : text) {
        indented.push_back(ch);
        if (ch == '\n') indented += "  ";
    }
    indented.resize(indented.size() - 2);
    std::printf("%s", indented.c_str());
}

int dumpSettings(const std::vector<std::uint8_t>& bytes, persist::FileKind kind) {
    namespace h = persist::header;
    // Stored and computed checksums are taken before the size check. word yields 0 on a short
    // file.
    const std::uint32_t stored = word(bytes, h::kChecksum);
    const std::uint32_t computed = persist::containerChecksum(bytes);
    std::printf("settings file (%s), %zu bytes\n",
                kind == persist::FileKind::Project ? "project"
                : kind == persist::FileKind::Unit  ? "unit"
                                                   : "channel",
                bytes.size());
    // Files shorter than the header are refused after the kind and size are printed, and no
    // further fields are shown.
    if (bytes.size() < persist::kFileHeaderSize) {
        std::printf("too short for a header: refused\n");
        return 1;
    }
    std::printf("version %u, header size %u, signature \"%s\"\n", word(bytes, h::kVersion),
                word(bytes, h::kHeaderSize), textAt(bytes, h::kSignature, h::kSignatureEnd).c_str());
    std::printf("record offset %u, record area %u bytes, marker %u, records %u\n",
                word(bytes, h::kRecordOffset), word(bytes, h::kRecordAreaLength),
                word(bytes, h::kMarker), word(bytes, h::kRecordCount));
    std::printf("checksum 0x%08X, computed 0x%08X: %s\n", stored, computed,
                stored == computed ? "ok" : "MISMATCH");

    std::vector<units::ParameterImage> records;
    bool accepted = false;
    // A project file decodes to a list of records; a unit or channel file decodes to exactly one.
    if (kind == persist::FileKind::Project) {
        if (auto r = persist::decodeProjectFile(bytes)) {
            records = *r;
            accepted = true;
        }
    } else if (auto r = persist::decodeSingleRecordFile(bytes)) {
        records.push_back(*r);
        accepted = true;
    }
    if (!accepted) {
        // A size other than the single-record size is named as the reason only for unit and
        // channel files. Any other refusal gets the generic reason.
        const bool sizeWrong =
            kind != persist::FileKind::Project && bytes.size() != persist::kSingleRecordFileSize;
        std::printf("refused: %s\n", sizeWrong ? "a unit or channel file is exactly 768 bytes"
                                               : "wrong version, marker or checksum");
        return 1;
    }
    std::printf("accepted: %zu record(s)\n", records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::printf("record %zu:\n", i + 1);
        printRecord(records[i]);
    }
    return 0;
}

int dumpEmulations(const std::vector<std::uint8_t>& bytes, maintenance::EmulationFileKind kind) {
    using namespace maintenance;
    std::printf("emulation file (%s), %zu bytes\n",
                kind == EmulationFileKind::Backup ? "backup" : "single emulation", bytes.size());
    // Header fields are printed only when the whole header is present.
    if (bytes.size() >= kEmulationHeaderSize) {
        std::printf("version %d, payload offset %u, payload length %u, marker %u\n",
                    static_cast<std::int32_t>(word(bytes, kHeaderVersionAt)),
                    word(bytes, kHeaderPayloadOffsetAt), word(bytes, kHeaderPayloadLengthAt),
                    word(bytes, kHeaderMarkerAt));
    }
    const EmulationReadResult result = decodeEmulationFile(bytes, kind);
    const std::string_view message = emulationReadMessage(result.error);
    // A checksum mismatch is not a refusal here: the blocks are still listed below, and the exit
    // code at the end is 1 because the result did not load.
    if (result.error == EmulationReadError::ChecksumMismatch)
        std::printf("checksum: MISMATCH (\"%.*s\"): the blocks are listed, the load fails\n",
                    static_cast<int>(message.size()), message.data());
    else if (!result.loaded()) {
        std::printf("refused: %.*s\n", static_cast<int>(message.size()), message.data());
        return 1;
    } else {
        std::printf("checksum: ok\n");
    }
    // Every block as stored, valid or not.
    const std::size_t payloadLength = word(bytes, kHeaderPayloadLengthAt);
    // The copied payload is the smaller of the declared length and the bytes after the header, so
    // a header claiming more than the file holds lists only what is there.
    const std::size_t available =
        bytes.size() > kEmulationHeaderSize ? bytes.size() - kEmulationHeaderSize : 0;
    std::vector<std::uint8_t> plain(bytes.begin() + static_cast<std::ptrdiff_t>(kEmulationHeaderSize),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(
                                                        kEmulationHeaderSize +
                                                        std::min(payloadLength, available)));
    // Applied to the copy only, before any block is parsed; the file bytes are left unchanged.
    complementPayloadWords(plain);
    // Rounds up, so a trailing short piece counts as a block. For example, two and a half blocks'
    // worth lists three, the last marked "partial: dropped".
    const std::size_t blocks = (plain.size() + kEmulationBlockSize - 1) / kEmulationBlockSize;
    std::printf("blocks in the file: %zu\n", blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        // The last block's length is clamped to what remains of the payload.
        const auto block = std::span(plain).subspan(
            b * kEmulationBlockSize, std::min(kEmulationBlockSize, plain.size() - b * kEmulationBlockSize));
        const EmulationListEntry e = emulationListEntry(block);
        std::printf("  %3zu  %-12s %6u Hz  %s\n", b, e.name.c_str(), e.sampleRate,
                    block.size() < kEmulationBlockSize ? "partial: dropped"
                    : isValidEmulationBlock(block)   ? "valid"
                                                     : "invalid (checksum or not in use): dropped");
    }
    // This is the decoder's count, which can be lower than the listed count when blocks were
    // dropped.
    std::printf("kept: %zu block(s)\n", result.content.blockCount);
    if (kind == EmulationFileKind::Single)
        std::printf("emulation name: \"%s\"\n", result.content.emulationName.c_str());
    return result.loaded() ? 0 : 1;
}

}  // namespace

// The known extensions choose the decoder and kind directly. For any other extension, a word of 1
// at offset 4 means a settings file. It is then read as a project file when the word at offset 256
// is non-zero, else as a unit file; a channel file is never guessed. Everything else, including
// files too short to hold that word, is dumped as an emulation backup.
int dumpFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!platform::readWholeFile(path, bytes)) {
        std::fprintf(stderr, "quadrelctl: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::string ext = extensionOf(path);
    if (ext == "vrp") return dumpSettings(bytes, persist::FileKind::Project);
    if (ext == "vru") return dumpSettings(bytes, persist::FileKind::Unit);
    if (ext == "vrc") return dumpSettings(bytes, persist::FileKind::Channel);
    if (ext == "vrb") return dumpEmulations(bytes, maintenance::EmulationFileKind::Backup);
    if (ext == "vrm") return dumpEmulations(bytes, maintenance::EmulationFileKind::Single);
    // Unknown extension: settings files carry version 1, emulation files 0.
    if (word(bytes, 4) == 1)
        return dumpSettings(bytes, word(bytes, 256) > 0 ? persist::FileKind::Project
                                                         : persist::FileKind::Unit);
    return dumpEmulations(bytes, maintenance::EmulationFileKind::Backup);
}

}  // namespace quadrel::ctl
