/*
 * Implements the container's header checks, header writing, checksum and payload complement over
 * byte spans, with every word read or written little-endian. A reader checks the first 512 bytes
 * with checkEmulationHeader, complements the payload back to plain form, then compares
 * emulationFileChecksum with the stored word.
 */
#include "maintenance/emulation_file_format.h"

#include "platform/byte_io.h"

namespace quadrel::maintenance {
namespace {

std::uint32_t sumWords(std::span<const std::uint8_t> bytes) {
    platform::ByteReader reader(bytes);
    std::uint32_t sum = 0;
    // Only whole words count: a 10-byte span adds two words and ignores its last 2 bytes.
    for (std::size_t n = bytes.size() / 4; n > 0; --n) sum += reader.u32le();
    return sum;
}

}  // namespace

EmulationReadError checkEmulationHeader(std::span<const std::uint8_t> header,
                                        EmulationHeader& out) {
    if (header.size() < kEmulationHeaderSize) return EmulationReadError::HeaderShort;
    // Read as signed, so a stored 0xFFFFFFFF is -1 and passes, while 1 fails.
    const auto version = static_cast<std::int32_t>(platform::loadLe32(header, kHeaderVersionAt));
    if (version > 0) return EmulationReadError::UnexpectedVersion;
    const std::uint32_t length = platform::loadLe32(header, kHeaderPayloadLengthAt);
    if (length == 0) return EmulationReadError::NoEmulationData;
    if (platform::loadLe32(header, kHeaderPayloadOffsetAt) != kEmulationHeaderSize)
        return EmulationReadError::UnsupportedData;
    for (std::size_t at : kHeaderReservedAt)
        if (platform::loadLe32(header, at) != 0) return EmulationReadError::UnsupportedData;
    out.checksum = platform::loadLe32(header, kHeaderChecksumAt);
    out.payloadLength = length;
    return EmulationReadError::None;
}

void putEmulationHeader(std::span<std::uint8_t> header, std::uint32_t payloadLength) {
    if (header.size() < kEmulationHeaderSize) return;
    // The writer covers only the first 512 bytes, so the loop zeroes exactly 128 words and leaves
    // any bytes beyond the header alone, the checksum word included at 0.
    platform::ByteWriter writer(header.first(kEmulationHeaderSize));
    while (writer.has(4)) writer.u32le(0);
    platform::storeLe32(header, kHeaderVersionAt, 0);
    platform::storeLe32(header, kHeaderSizeAt, kEmulationHeaderSize);
    platform::storeLe32(header, kHeaderPayloadOffsetAt, kEmulationHeaderSize);
    platform::storeLe32(header, kHeaderPayloadLengthAt, payloadLength);
    platform::storeLe32(header, kHeaderMarkerAt, 1);
}

std::uint32_t emulationFileChecksum(std::span<const std::uint8_t> header,
                                    std::span<const std::uint8_t> plainPayload) {
    std::uint32_t sum = 0;
    // Word 0 is skipped because it holds the checksum itself; a header shorter than 512 bytes adds
    // nothing.
    if (header.size() >= kEmulationHeaderSize)
        sum += sumWords(header.subspan(4, kEmulationHeaderSize - 4));
    sum += sumWords(plainPayload);
    // The sums wrap modulo 2^32 through unsigned arithmetic before the XOR.
    return sum ^ kEmulationFileChecksumKey;
}

void complementPayloadWords(std::span<std::uint8_t> payload) {
    // A word's complement is the complement of each of its bytes, whatever
    // the byte order.
    const std::size_t whole = payload.size() - payload.size() % 4;
    for (std::size_t i = 0; i < whole; ++i) payload[i] = static_cast<std::uint8_t>(~payload[i]);
}

}  // namespace quadrel::maintenance
