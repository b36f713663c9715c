// The settings-file container: byte layout, checksum and what a decoder
// refuses, against files laid out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "persist/files/settings_file_format.h"
#include "tests/persist/persist_fixtures.h"

namespace quadrel::persist {
namespace {

using test::getWord;
using test::HandFile;
using test::handBuilt;
using test::patternImage;
using test::putWord;
using test::sealByHand;
using units::ParameterImage;

// A project file is a 512-byte header followed by one 256-byte record per image. Three records
// give 512 + 3 * 256 = 1280 = 256 * 5 bytes, identical to the hand-built layout with count 3.
TEST(SettingsFileFormat, ProjectFileIsLaidOutByteForByte) {
    const std::vector<ParameterImage> records = {patternImage(1), patternImage(2), patternImage(3)};
    const std::vector<std::uint8_t> file = encodeSettingsFile(FileKind::Project, records);
    EXPECT_EQ(file.size(), 256u * 5);
    EXPECT_EQ(file, handBuilt(HandFile{records, 3}));
}

// Unit and channel kinds write the same container with one record and a count of zero, 512 + 256 =
// 768 bytes.
TEST(SettingsFileFormat, UnitAndChannelFilesHoldOneRecordAndCountZero) {
    const ParameterImage record = patternImage(7);
    for (FileKind kind : {FileKind::Unit, FileKind::Channel}) {
        const std::vector<std::uint8_t> file = encodeSettingsFile(kind, std::span(&record, 1));
        EXPECT_EQ(file.size(), 768u);
        EXPECT_EQ(file, handBuilt(HandFile{{record}, 0}));
    }
}

// The signature text starts at byte 12 packed into little-endian words, so its first character is
// the low byte of the word read there. Its 22 characters are followed by zeros up to byte 148.
TEST(SettingsFileFormat, SignatureIsPackedInTextOrderWithZerosAfter) {
    const std::vector<std::uint8_t> file = encodeSettingsFile(FileKind::Project, {});
    EXPECT_EQ(getWord(file, 12), 0x6176724Fu);  // "Orva", the first character in the low byte
    const std::string text(file.begin() + 12, file.begin() + 12 + 22);
    EXPECT_EQ(text, "Orvalink settings file");
    for (std::size_t at = 12 + 22; at < 148; ++at) EXPECT_EQ(file[at], 0) << at;
}

// With no records the file is only the header, and word 0 holds its checksum; the expected value
// is fixed here so any change to the checksum rule shows up.
TEST(SettingsFileFormat, EmptyProjectChecksumMatchesAHandComputedValue) {
    const std::vector<std::uint8_t> file = encodeSettingsFile(FileKind::Project, {});
    ASSERT_EQ(file.size(), 512u);
    EXPECT_EQ(getWord(file, 0), 0x3BB8BC29u);
}

// Words 1 and 2 are 0xFFFFFFFF and 2; their 32-bit sum wraps to 1, and word 0 is zero here, so the
// result is 1 XOR kChecksumKey. Bytes after the last whole word add nothing. Three extra bytes
// leave the result alone, and a 3-byte input, with no whole word, gives the key itself.
TEST(SettingsFileFormat, ChecksumWrapsAndIgnoresATrailingFragment) {
    std::vector<std::uint8_t> file(12, 0);
    putWord(file, 4, 0xFFFFFFFFu);
    putWord(file, 8, 2);
    EXPECT_EQ(containerChecksum(file), 1u ^ kChecksumKey);
    file.push_back(0xAB);
    file.push_back(0xCD);
    file.push_back(0xEF);
    EXPECT_EQ(containerChecksum(file), 1u ^ kChecksumKey);
    EXPECT_EQ(containerChecksum(std::vector<std::uint8_t>(3, 0xFF)), kChecksumKey);
}

// Decoding what the encoder wrote returns the same images. An empty project gives an empty list,
// and a one-record unit file gives that record.
TEST(SettingsFileFormat, DecodingGivesBackTheRecords) {
    const std::vector<ParameterImage> records = {patternImage(4), patternImage(5)};
    EXPECT_EQ(decodeProjectFile(encodeSettingsFile(FileKind::Project, records)), records);
    EXPECT_EQ(decodeProjectFile(encodeSettingsFile(FileKind::Project, {})),
              std::vector<ParameterImage>{});
    EXPECT_EQ(decodeSingleRecordFile(encodeSettingsFile(FileKind::Unit, std::span(records).first(1))),
              records[0]);
}

// Flipping the low bit of any one byte of a valid one-record file makes both decoders fail. This
// covers the checksum word, the unchecked header words and the record alike.
TEST(SettingsFileFormat, EveryChangedByteIsRefused) {
    const ParameterImage record = patternImage(9);
    const std::vector<std::uint8_t> good = handBuilt(HandFile{{record}, 1});
    ASSERT_TRUE(decodeSingleRecordFile(good));
    ASSERT_TRUE(decodeProjectFile(good));
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::vector<std::uint8_t> bad = good;
        bad[at] ^= 0x01;
        EXPECT_FALSE(decodeSingleRecordFile(bad)) << at;
        EXPECT_FALSE(decodeProjectFile(bad)) << at;
    }
}

// A damage to apply to a valid file, and whether to recompute the checksum afterwards so the
// refusal must come from the damaged field rather than from a checksum mismatch.
struct HeaderCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;  // resealed afterwards
    bool reseal;
};

// Even with a fresh checksum, the values 0 and 2 at byte 4 and 0 and 257 at byte 252 are refused.
// So are a header cut to 508 bytes, a checksum one off, and an empty file.
TEST(SettingsFileFormat, HeaderChecksRefuseBothKinds) {
    const HeaderCase cases[] = {
        {"version 0", [](auto& f) { putWord(f, 4, 0); }, true},
        {"version 2", [](auto& f) { putWord(f, 4, 2); }, true},
        {"marker 0", [](auto& f) { putWord(f, 252, 0); }, true},
        {"marker 257", [](auto& f) { putWord(f, 252, 257); }, true},
        {"checksum one off", [](auto& f) { putWord(f, 0, getWord(f, 0) + 1); }, false},
        {"header cut short", [](auto& f) { f.resize(508); }, true},
        {"empty", [](auto& f) { f.clear(); }, false},
    };
    for (const HeaderCase& c : cases) {
        std::vector<std::uint8_t> file = handBuilt(HandFile{{patternImage(2)}, 1});
        c.damage(file);
        // An empty file has no checksum word to write, so it is tested as it is.
        if (c.reseal && file.size() >= 4) sealByHand(file);
        EXPECT_FALSE(decodeProjectFile(file)) << c.name;
        EXPECT_FALSE(decodeSingleRecordFile(file)) << c.name;
    }
}

// The words at bytes 8, 12 (signature), 152 (record area length) and 300 are not validated. After
// resealing, both decoders still return the record.
TEST(SettingsFileFormat, UncheckedHeaderWordsMayHoldAnything) {
    std::vector<std::uint8_t> file = handBuilt(HandFile{{patternImage(3)}, 1});
    putWord(file, 8, 0xDEADBEEF);
    putWord(file, 12, 0x12345678);   // signature
    putWord(file, 152, 0xFFFFFFFF);  // record area length
    putWord(file, 300, 77);
    sealByHand(file);
    EXPECT_EQ(decodeSingleRecordFile(file), patternImage(3));
    EXPECT_EQ(decodeProjectFile(file), std::vector<ParameterImage>{patternImage(3)});
}

// A single-record file decodes only at exactly 768 bytes. One byte or one word more or less is
// refused despite a valid checksum.
TEST(SettingsFileFormat, SingleRecordFilesMustBe768Bytes) {
    for (std::size_t size : {512u, 764u, 767u, 769u, 772u, 1024u}) {
        std::vector<std::uint8_t> file = handBuilt(HandFile{{patternImage(1)}, 0});
        file.resize(size, 0);
        sealByHand(file);
        EXPECT_FALSE(decodeSingleRecordFile(file)) << size;
    }
}

// Describes a project file with recordsInFile records, a count field, a record offset and trailing
// bytes, and how many records must decode and from which byte.
struct RecordsCase {
    const char* name;
    std::size_t recordsInFile;
    std::uint32_t countField;
    std::uint32_t recordOffset;
    std::size_t extraBytes;  // appended after the records
    std::size_t expected;    // records decoded, the file's first ones
    std::size_t firstAt;     // where the first decoded record starts
};

// The records sit from byte 512 whatever the offset field says, and decoding reads from the offset
// the smaller of the count and the whole records left before the end. Count 5 over two records
// gives 2. Offset 514 in a 1024-byte file leaves 510 bytes, one record. Offset 768 over three
// records leaves two. An offset at or past the end gives none, and an offset inside the header is
// accepted.
TEST(SettingsFileFormat, ProjectReadsOnlyWholeRecordsInsideTheFile) {
    const RecordsCase cases[] = {
        {"as written", 3, 3, 512, 0, 3, 512},
        {"count beyond the end", 2, 5, 512, 0, 2, 512},
        {"count below the records", 3, 1, 512, 0, 1, 512},
        {"count zero", 2, 0, 512, 0, 0, 512},
        {"huge count", 2, 0xFFFFFFFF, 512, 0, 2, 512},
        {"trailing fragment", 2, 3, 512, 3, 2, 512},
        {"trailing part record", 2, 3, 512, 200, 2, 512},
        {"offset shifted by a record", 3, 3, 768, 0, 2, 768},
        {"offset not on a word", 2, 2, 514, 0, 1, 514},
        {"offset at the end", 2, 2, 1024, 0, 0, 0},
        {"offset past the end", 2, 2, 0xFFFFFF00, 0, 0, 0},
        {"offset into the header", 1, 1, 256, 0, 1, 256},
    };
    for (const RecordsCase& c : cases) {
        HandFile layout;
        for (std::size_t i = 0; i < c.recordsInFile; ++i)
            layout.records.push_back(patternImage(static_cast<std::uint32_t>(i + 1)));
        layout.countField = c.countField;
        layout.recordOffset = c.recordOffset;
        std::vector<std::uint8_t> file = handBuilt(layout);
        file.resize(file.size() + c.extraBytes, 0x5A);
        sealByHand(file);

        const auto decoded = decodeProjectFile(file);
        ASSERT_TRUE(decoded) << c.name;
        ASSERT_EQ(decoded->size(), c.expected) << c.name;
        for (std::size_t i = 0; i < c.expected; ++i)
            EXPECT_EQ((*decoded)[i],
                      decodeRecord(std::span(file).subspan(c.firstAt + 256 * i).first<256>()))
                << c.name << " record " << i;
    }
}

// A record is 64 words stored little-endian. Bytes 11 22 33 44 read as 0x44332211, and byte 255 is
// the top byte of word 63. Encoding over a buffer of 0xEE overwrites all 256 bytes.
TEST(SettingsFileFormat, RecordWordsAreLittleEndian) {
    std::vector<std::uint8_t> bytes(256, 0);
    bytes[0] = 0x11;
    bytes[1] = 0x22;
    bytes[2] = 0x33;
    bytes[3] = 0x44;
    bytes[255] = 0x80;
    const ParameterImage image = decodeRecord(std::span(bytes).first<256>());
    EXPECT_EQ(image[0], 0x44332211u);
    EXPECT_EQ(image[63], 0x80000000u);
    std::vector<std::uint8_t> back(256, 0xEE);
    encodeRecord(image, std::span(back).first<256>());
    EXPECT_EQ(back, bytes);
}

}  // namespace
}  // namespace quadrel::persist
