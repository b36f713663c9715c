/*
 * Reads an emulation file from any sequential source. The fixed header comes first, then the
 * payload in capped steps. Then come the complement back to plain form, the checksum comparison
 * and a walk over blocks that keeps the valid ones. The stdio and memory sources feed the same
 * readEmulationFile, so disk and memory bytes pass identical checks. Header and payload failures
 * return empty content at once, while a checksum mismatch is only recorded and the block walk
 * still runs.
 */
#include "maintenance/emulation_file_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>

namespace quadrel::maintenance {
namespace {

// The payload is read in steps, so that a header that claims more than the
// file holds costs no more memory than the file's own bytes.
constexpr std::size_t kPayloadReadStep = std::size_t{1} << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

class StdioSource final : public EmulationFileSource {
public:
    explicit StdioSource(std::FILE* file) : file_(file) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> into) override {
        const std::size_t got = std::fread(into.data(), 1, into.size(), file_);
        // A short count is a failure only when the stream's error flag is set; a short count at
        // end of file is returned for the caller to judge.
        if (got < into.size() && std::ferror(file_)) return std::nullopt;
        return got;
    }

private:
    std::FILE* file_;
};

EmulationReadResult failed(EmulationReadError error) {
    EmulationReadResult result;
    result.error = error;
    return result;
}

EmulationReadError readPayload(EmulationFileSource& source, std::uint32_t length,
                               std::vector<std::uint8_t>& payload) {
    try {
        // Example: a header claiming 0xFFFFFFFF bytes over a 3 MiB payload grows the buffer one 1
        // MiB step at a time. The fourth step gets 0 bytes and the read returns PayloadShort at 4
        // MiB.
        payload.reserve(std::min<std::size_t>(length, kPayloadReadStep));
        while (payload.size() < length) {
            const std::size_t at = payload.size();
            const std::size_t want = std::min<std::size_t>(kPayloadReadStep, length - at);
            payload.resize(at + want);
            const auto got = source.read(std::span(payload).subspan(at));
            if (!got) return EmulationReadError::PayloadReadFailed;
            // Any short step ends the read, since a source returns fewer bytes only at the end of
            // the file.
            if (*got < want) return EmulationReadError::PayloadShort;
        }
    } catch (const std::bad_alloc&) {
        return EmulationReadError::NoMemory;
    }
    return EmulationReadError::None;
}

// Keeps the valid blocks, in file order, at the front of the payload.
void packValidBlocks(EmulationFileContent& content) {
    std::vector<std::uint8_t>& payload = content.payload;
    std::size_t kept = 0;
    // The last chunk may be shorter than a block; it still goes to the validity check, with its
    // real size.
    for (std::size_t at = 0; at < payload.size(); at += kEmulationBlockSize) {
        const std::size_t size = std::min(kEmulationBlockSize, payload.size() - at);
        const auto block = std::span<const std::uint8_t>(payload).subspan(at, size);
        if (!isValidEmulationBlock(block)) continue;
        // The limit is tested only after a block proves valid, so the first kMaxEmulationBlocks
        // valid blocks are the ones kept.
        if (kept == kMaxEmulationBlocks) break;
        content.list.push_back(emulationListEntry(block));
        const std::size_t to = kept * kEmulationBlockSize;
        // The destination lies at least one block below the source: no overlap.
        if (to != at)
            std::copy(block.begin(), block.end(),
                      payload.begin() + static_cast<std::ptrdiff_t>(to));
        ++kept;
    }
    // Truncates to the packed blocks, dropping invalid blocks, any partial tail and valid blocks
    // past the limit.
    payload.resize(kept * kEmulationBlockSize);
    content.blockCount = kept;
}

std::string withoutTrailingBlanks(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

std::string_view emulationReadMessage(EmulationReadError error) {
    switch (error) {
    case EmulationReadError::None:
    case EmulationReadError::Cancelled:
    case EmulationReadError::NotOpened: return {};
    case EmulationReadError::HeaderReadFailed: return kHeaderReadFailedText;
    case EmulationReadError::HeaderShort: return kHeaderShortText;
    case EmulationReadError::UnexpectedVersion: return kUnexpectedVersionText;
    case EmulationReadError::NoEmulationData: return kNoEmulationDataText;
    case EmulationReadError::UnsupportedData: return kUnsupportedDataText;
    case EmulationReadError::NoMemory: return kNoMemoryText;
    case EmulationReadError::PayloadReadFailed: return kPayloadReadFailedText;
    case EmulationReadError::PayloadShort: return kPayloadShortText;
    case EmulationReadError::ChecksumMismatch: return kChecksumMismatchText;
    }
    return {};
}

std::optional<std::size_t> MemoryEmulationSource::read(std::span<std::uint8_t> into) {
    // Clamped to the bytes left, so a read past the end returns 0 rather than failing.
    const std::size_t n = std::min(into.size(), bytes_.size() - pos_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, into.begin());
    pos_ += n;
    return n;
}

EmulationReadResult readEmulationFile(EmulationFileSource& source, EmulationFileKind kind) {
    std::array<std::uint8_t, kEmulationHeaderSize> header{};
    const auto got = source.read(header);
    if (!got) return failed(EmulationReadError::HeaderReadFailed);
    if (*got < header.size()) return failed(EmulationReadError::HeaderShort);
    EmulationHeader fields;
    if (const auto error = checkEmulationHeader(header, fields); error != EmulationReadError::None)
        return failed(error);

    EmulationReadResult result;
    EmulationFileContent& content = result.content;
    // Returning failed() drops any partly read payload, so the caller gets empty content.
    if (const auto error = readPayload(source, fields.payloadLength, content.payload);
        error != EmulationReadError::None)
        return failed(error);

    // The checksum covers plain words, so the complement must come first.
    complementPayloadWords(content.payload);
    if (emulationFileChecksum(header, content.payload) != fields.checksum)
        result.error = EmulationReadError::ChecksumMismatch;

    // Packing runs after the checksum, which therefore covers every payload word, including blocks
    // dropped here.
    packValidBlocks(content);
    if (kind == EmulationFileKind::Single && !content.list.empty())
        content.emulationName = withoutTrailingBlanks(content.list.back().name);
    return result;
}

EmulationReadResult decodeEmulationFile(std::span<const std::uint8_t> file,
                                        EmulationFileKind kind) {
    MemoryEmulationSource source(file);
    return readEmulationFile(source, kind);
}

EmulationReadResult readEmulationFile(const std::string& path, EmulationFileKind kind) {
    const FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) return failed(EmulationReadError::NotOpened);
    StdioSource source(file.get());
    return readEmulationFile(source, kind);
}

}  // namespace quadrel::maintenance
