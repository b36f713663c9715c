// Emulation files: header checks in order with their messages, the file
// checksum, block validity and packing, the single kind's name, the backup
// writer and its dialogs, and the default folder.
//
// Fixtures are built here word by word, with their own checksums, so that a
// fault in the code's checksum or layout can't hide itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "maintenance/emulation_file_dialogs.h"
#include "maintenance/emulation_file_reader.h"
#include "maintenance/emulation_file_writer.h"
#include "platform/durable_file.h"
#include "tests/sim/temp_folder.h"
#include "tests/support/scripted_shell.h"

namespace quadrel::maintenance {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint32_t>;
using sim::test::TempFolder;
using units::Owner;

// The file checksum (header word 0) and each block checksum (block word 0) are sums XORed with
// these keys. The values are copied here rather than taken from the code under test.
constexpr std::uint32_t kFileKey = 0x29A7FE19;
constexpr std::uint32_t kBlockKey = 0xEF94B156;

// Packs characters 4·word to 4·word+3 of text into one little-endian word, first character in the
// lowest byte, with zero bytes past the end of the string.
std::uint32_t nameWord(const char* text, std::size_t word) {
    const std::string s(text);
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = 4 * word + i;
        const auto c = at < s.size() ? static_cast<std::uint8_t>(s[at]) : std::uint8_t{0};
        w |= static_cast<std::uint32_t>(c) << (8 * i);
    }
    return w;
}

// A plain emulation block: in-use word, name (up to 12 characters), rate,
// data words that differ with `seed`, and its checksum.
Words block(const char* name, std::uint32_t rate, std::uint32_t inUse = 0x00010000,
            std::uint32_t seed = 1) {
    // A block is 4096 words, that is 16384 bytes. Word 0 is its checksum.
    Words w(4096, 0);
    // The reader keeps a block only if this word, read as signed, is at least 0x00010000. The
    // default is exactly that minimum.
    w[1] = inUse;
    w[2] = nameWord(name, 0);
    w[3] = nameWord(name, 1);
    w[4] = nameWord(name, 2);
    w[5] = 0x00000005;
    w[6] = rate;
    // Data words depend on seed, so blocks with the same name and rate still differ. The
    // arithmetic wraps modulo 2^32.
    for (std::uint32_t i = 7; i < 4096; ++i) w[i] = seed * 0x9E3779B1u + i * 0x01000193u;
    std::uint32_t sum = 0;
    // The block checksum is the wrapping sum of words 1 to 4095 XORed with kBlockKey. Word 0 is
    // left out because it holds the result.
    for (std::size_t i = 1; i < 4096; ++i) sum += w[i];
    w[0] = sum ^ kBlockKey;
    return w;
}

// Writes each word as four bytes, least significant first, the byte order the reader expects.
Bytes bytesOf(const Words& words) {
    Bytes out;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return out;
}

Bytes concat(std::initializer_list<Words> blocks) {
    Bytes out;
    for (const auto& b : blocks) {
        const Bytes bytes = bytesOf(b);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Reads the little-endian word starting at byte at. The caller must leave at least four bytes from
// there.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// The header a writer puts down, as 128 words; the checksum is left 0.
std::array<std::uint32_t, 128> standardHeader(std::uint32_t payloadLength) {
    std::array<std::uint32_t, 128> h{};
    // Header indices are byte offsets divided by 4, so word 2 is offset 8 and word 35 is offset
    // 140.
    h[2] = 512;            // offset 8
    // A payload offset of 512 equals the header size, so the payload starts right after the
    // header.
    h[35] = 512;           // offset 140: payload offset
    h[36] = payloadLength; // offset 144
    h[63] = 1;             // offset 252
    return h;
}

// A whole file: header words (checksum computed unless `checksum` is given)
// and the plain payload, stored inverted.
Bytes fileOf(std::array<std::uint32_t, 128> header, const Bytes& plain,
             std::optional<std::uint32_t> checksum = std::nullopt) {
    // The file checksum is the wrapping sum of header words 1 to 127 plus every whole word of the
    // plain payload, before inversion, XORed with kFileKey.
    std::uint32_t sum = 0;
    for (std::size_t i = 1; i < 128; ++i) sum += header[i];
    for (std::size_t at = 0; at + 4 <= plain.size(); at += 4) sum += le32(plain, at);
    // A given checksum replaces the computed one, so a test can write a file whose only fault is
    // its checksum.
    header[0] = checksum.value_or(sum ^ kFileKey);
    Bytes out = bytesOf(Words(header.begin(), header.end()));
    // Only whole words are stored inverted. For a payload of 7·16384 + 8194 bytes, whole ends 2
    // bytes short of the end, and those 2 bytes are written as they are.
    const std::size_t whole = plain.size() - plain.size() % 4;
    for (std::size_t i = 0; i < plain.size(); ++i)
        out.push_back(i < whole ? static_cast<std::uint8_t>(~plain[i]) : plain[i]);
    return out;
}

Bytes fileOf(const Bytes& plain) {
    // The payload length in the header is the plain size, so the header always matches the bytes
    // that follow it.
    return fileOf(standardHeader(static_cast<std::uint32_t>(plain.size())), plain);
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // ASSERT inside a void helper only leaves the helper, so the calling test goes on even if the
    // write failed.
    ASSERT_TRUE(platform::writeFileAtomically(path, bytes));
}

// Collects just the texts of the message boxes shown, in order, for comparison with a vector of
// strings.
std::vector<std::string> texts(const test::ScriptedShell& shell) {
    std::vector<std::string> out;
    for (const auto& b : shell.shown) out.push_back(b.text);
    return out;
}

// A failed read must leave no payload, block count, list or name behind, so a caller cannot start
// a job from partial data.
void expectNothingKept(const EmulationReadResult& r) {
    EXPECT_FALSE(r.loaded());
    EXPECT_TRUE(r.content.payload.empty());
    EXPECT_EQ(r.content.blockCount, 0u);
    EXPECT_TRUE(r.content.list.empty());
    EXPECT_TRUE(r.content.emulationName.empty());
}

// --- header checks -----------------------------------------------------------

struct HeaderCase {
    const char* what;
    std::size_t at;       // byte offset of the word changed (ignored when cut)
    std::uint32_t value;
    std::size_t second;   // a second word changed, 0 for none
    std::uint32_t secondValue;
    std::optional<std::size_t> cutTo;  // file cut to this many bytes
    const char* message;  // nullptr: loads
};

TEST(EmulationFileRead, HeaderChecksInOrderWithTheirMessages) {
    const Bytes plain = concat({block("BRASS 76", 44100)});
    // A cutTo of 0 means an empty file; {} means the file is not cut. The changes are applied to
    // the header in table order, and each case expects only the first check that fails.
    const HeaderCase cases[] = {
        {"empty file", 0, 0, 0, 0, 0, "File error reading header data"},
        {"511 header bytes", 0, 0, 0, 0, 511, "File error reading header data"},
        {"version 1", 4, 1, 0, 0, {}, "Unexpected header version, could be corrupt file."},
        {"version 0x7FFFFFFF", 4, 0x7FFFFFFF, 0, 0, {},
         "Unexpected header version, could be corrupt file."},
        {"version -1", 4, 0xFFFFFFFF, 0, 0, {}, nullptr},
        {"version most negative", 4, 0x80000000, 0, 0, {}, nullptr},
        {"payload length 0", 144, 0, 0, 0, {}, "This file does not contain any emulation data."},
        {"version before length", 4, 1, 144, 0, {},
         "Unexpected header version, could be corrupt file."},
        {"length before offset", 144, 0, 140, 0, {},
         "This file does not contain any emulation data."},
        {"payload offset 1024", 140, 1024, 0, 0, {},
         "This file contains additional data not currently supported."},
        {"payload offset 0", 140, 0, 0, 0, {},
         "This file contains additional data not currently supported."},
        {"word 152", 152, 1, 0, 0, {},
         "This file contains additional data not currently supported."},
        {"word 160", 160, 0x80000000, 0, 0, {},
         "This file contains additional data not currently supported."},
        {"word 168", 168, 0xFFFFFFFF, 0, 0, {},
         "This file contains additional data not currently supported."},
        {"reserved word before a short payload", 168, 2, 0, 0, 512 + 100,
         "This file contains additional data not currently supported."},
        {"unchecked words 8 and 148", 8, 7, 148, 9, {}, nullptr},
        {"unchecked words 156 and 164", 156, 3, 164, 4, {}, nullptr},
        {"unchecked words 172 and 508", 172, 6, 508, 8, {}, nullptr},
        {"unchecked words 252 and 256", 252, 0, 256, 5, {}, nullptr},
        {"payload shorter than its length", 0, 0, 0, 0, 512 + 16383,
         "File error reading emulation data"},
        {"header only", 0, 0, 0, 0, 512, "File error reading emulation data"},
        {"length beyond any file", 144, 0xFFFFFFFF, 0, 0, {}, "File error reading emulation data"},
    };
    TempFolder folder;
    const std::string path = folder.str() + "/case.vrb";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto header = standardHeader(static_cast<std::uint32_t>(plain.size()));
        // at 0 with value 0 means no change. Word 0 is the checksum, which fileOf overwrites
        // anyway.
        if (c.at != 0 || c.value != 0) header[c.at / 4] = c.value;
        if (c.second != 0) header[c.second / 4] = c.secondValue;
        Bytes file = fileOf(header, plain);  // checksum right for the changed header
        // The cut comes after the checksum is computed, so the checksum still covers the full
        // payload and only the length check can fail.
        if (c.cutTo) file.resize(*c.cutTo);
        writeFile(path, file);

        test::ScriptedShell shell;
        const auto result = loadEmulationFile(shell, path, EmulationFileKind::Backup,
                                              Owner::None);
        // A case with no message must load its one block silently.
        if (c.message == nullptr) {
            EXPECT_TRUE(result.loaded());
            EXPECT_TRUE(shell.shown.empty());
            EXPECT_EQ(result.content.blockCount, 1u);
            continue;
        }
        expectNothingKept(result);
        ASSERT_EQ(shell.shown.size(), 1u);
        const auto& box = shell.shown[0];
        EXPECT_EQ(box.text, c.message);
        EXPECT_EQ(box.caption, "Update Emulations Error");
        EXPECT_EQ(box.buttons, units::Buttons::Ok);
        EXPECT_EQ(box.icon, units::Icon::None);
        EXPECT_EQ(box.owner, Owner::None);
    }
}

// Fails the read call numbered `failAt` (0 = the header read).
class FailingSource final : public EmulationFileSource {
public:
    // bytes_ is declared before memory_, so it is initialised first, and memory_ is built from the
    // member rather than from the moved-from argument.
    FailingSource(Bytes bytes, int failAt)
        : bytes_(std::move(bytes)), memory_(bytes_), failAt_(failAt) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> into) override {
        // The post-increment compares the count from before this call, so failAt 0 fails the very
        // first read, the header.
        if (calls_++ == failAt_) return std::nullopt;
        return memory_.read(into);
    }

private:
    Bytes bytes_;
    MemoryEmulationSource memory_;
    int failAt_;
    int calls_ = 0;
};

TEST(EmulationFileRead, FailedReadsGiveTheirOwnMessages) {
    const Bytes file = fileOf(concat({block("BRASS 76", 44100)}));
    const struct {
        int failAt;
        EmulationReadError error;
        const char* message;
    } cases[] = {
        {0, EmulationReadError::HeaderReadFailed, "Could not read header data..."},
        {1, EmulationReadError::PayloadReadFailed, "Could not read file..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FailingSource source(file, c.failAt);
        // readEmulationFile works on a source directly, so the failure comes from the source and
        // not from the file system.
        const auto result = readEmulationFile(source, EmulationFileKind::Backup);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(emulationReadMessage(result.error), c.message);
        expectNothingKept(result);
    }
}

TEST(EmulationFileRead, AFolderCanBeOpenedButNotRead) {
    TempFolder folder;
    test::ScriptedShell shell;
    // A folder path gets past opening but its first read fails, so the header-read message is the
    // one shown.
    const auto result =
        loadEmulationFile(shell, folder.str(), EmulationFileKind::Single, Owner::MainWindow);
    expectNothingKept(result);
    EXPECT_EQ(texts(shell), std::vector<std::string>{"Could not read header data..."});
}

TEST(EmulationFileRead, AMissingFileOrACancelledDialogEndsWithoutAMessage) {
    TempFolder folder;
    test::ScriptedShell shell;
    // A path that does not exist ends as NotOpened with no message box.
    const auto missing = loadEmulationFile(shell, folder.str() + "/none.vrm",
                                           EmulationFileKind::Single, Owner::MainWindow);
    EXPECT_EQ(missing.error, EmulationReadError::NotOpened);
    expectNothingKept(missing);

    // The shell has no scripted file choice, so the open dialog counts as cancelled.
    const auto cancelled = chooseEmulationFile(shell, EmulationFileKind::Backup, Owner::None);
    EXPECT_EQ(cancelled.error, EmulationReadError::Cancelled);
    expectNothingKept(cancelled);
    EXPECT_TRUE(shell.shown.empty());
}

// --- checksum and blocks -----------------------------------------------------

TEST(EmulationFileRead, ACorruptedBlockIsDroppedAndTheFileChecksumReported) {
    const Words first = block("BRASS 76", 44100, 0x00010000, 1);
    Words corrupted = block("BRASS 76", 48000, 0x00010000, 2);
    const Words third = block("GLASS 312", 44100, 0x00010000, 3);
    // The file was written whole; one data word changed on disk afterwards.
    const Bytes written = fileOf(concat({first, corrupted, third}));
    Bytes onDisk = written;
    // 512 header bytes plus one 16384-byte block plus 4·100 points at word 100 of the second
    // block. Flipping a bit of the stored inverted byte changes the plain word, so both that
    // block's checksum and the file checksum fail.
    onDisk[512 + 16384 + 4 * 100] ^= 0x40;

    TempFolder folder;
    const std::string path = folder.str() + "/corrupt.vrb";
    writeFile(path, onDisk);
    test::ScriptedShell shell;
    shell.fileChoices.push_back({true, path, false});
    const auto result = chooseEmulationFile(shell, EmulationFileKind::Backup, Owner::None);

    EXPECT_EQ(texts(shell), std::vector<std::string>{"Checksum error reading file."});
    EXPECT_EQ(shell.shown[0].caption, "Update Emulations Error");
    EXPECT_EQ(result.error, EmulationReadError::ChecksumMismatch);
    // The two intact blocks are still decoded and listed, but a checksum error keeps loaded()
    // false.
    EXPECT_FALSE(result.loaded());  // listed, but no job may start from it
    EXPECT_EQ(result.content.blockCount, 2u);
    EXPECT_EQ(result.content.list, (std::vector<EmulationListEntry>{{44100, "BRASS 76"},
                                                                    {44100, "GLASS 312"}}));
    EXPECT_EQ(result.content.payload, concat({first, third}));
}

TEST(EmulationFileRead, AWrongFileChecksumAloneStillListsEveryBlockAndTakesTheName) {
    const Bytes plain = concat({block("FERRO 22", 44100, 0x00010000, 1),
                                block("FERRO 22", 96000, 0x00010000, 2)});
    const Bytes good = fileOf(plain);
    // The good file's word 0 is the correct checksum. Adding 1 makes the file checksum the only
    // fault, because every block stays valid. standardHeader(32768) covers the two 16384-byte
    // blocks.
    const std::uint32_t right = le32(good, 0);
    const Bytes file = fileOf(standardHeader(32768), plain, right + 1);

    const auto result = decodeEmulationFile(file, EmulationFileKind::Single);
    EXPECT_EQ(result.error, EmulationReadError::ChecksumMismatch);
    EXPECT_EQ(result.content.blockCount, 2u);
    EXPECT_EQ(result.content.payload, plain);
    EXPECT_EQ(result.content.emulationName, "FERRO 22");
    // The same payload with the right checksum loads, which shows the mismatch alone caused the
    // error.
    EXPECT_TRUE(decodeEmulationFile(good, EmulationFileKind::Single).loaded());
}

TEST(EmulationFileRead, KeepsOnlyValidBlocksPackedInFileOrder) {
    const Words a = block("AMBER 1969", 44100, 0x7FFFFFFF, 1);
    Words badChecksum = block("BAD SUM", 44100, 0x00010000, 2);
    // Changing one checksum bit makes the block's sum disagree, so the block is dropped.
    badChecksum[0] ^= 1;
    const Words notInUse = block("IDLE", 44100, 0x0000FFFF, 3);   // checksum right
    const Words negative = block("NEGATIVE", 44100, 0x80000000, 4);  // signed: below
    const Words d = block("AMBER 1969", 48000, 0x00010000, 5);     // exactly the minimum
    const Words zero = Words(4096, 0);                              // erased-looking
    const Words f = block("COPPER 8", 192000, 0x00020000, 6);
    const Words tailSource = block("PARTIAL", 44100, 0x00010000, 7);

    Bytes plain = concat({a, badChecksum, notInUse, negative, d, zero, f});
    // A trailing partial block: the start of a valid one, 8194 bytes (not even
    // whole words at its end).
    const Bytes tail = bytesOf(tailSource);
    // 8194 bytes is 2048 words plus 2 bytes, less than a whole block, so the reader drops it.
    plain.insert(plain.end(), tail.begin(), tail.begin() + 8194);

    const auto result = decodeEmulationFile(fileOf(plain), EmulationFileKind::Backup);
    EXPECT_TRUE(result.loaded());
    // Only a, d and f pass both the checksum and the in-use test, and they are packed together in
    // their file order.
    EXPECT_EQ(result.content.blockCount, 3u);
    EXPECT_EQ(result.content.list, (std::vector<EmulationListEntry>{{44100, "AMBER 1969"},
                                                                    {48000, "AMBER 1969"},
                                                                    {192000, "COPPER 8"}}));
    EXPECT_EQ(result.content.payload, concat({a, d, f}));
    EXPECT_TRUE(result.content.emulationName.empty());  // backup kind
}

TEST(EmulationFileRead, AFileWithNoValidBlockLoadsEmpty) {
    // In-use words 0 and 65535 are both below 0x00010000, so neither block is kept, yet the file
    // still loads with no message.
    const Bytes plain = concat({block("IDLE", 44100, 0), block("IDLE", 48000, 65535)});
    test::ScriptedShell shell;
    TempFolder folder;
    writeFile(folder.str() + "/idle.vrm", fileOf(plain));
    const auto result = loadEmulationFile(shell, folder.str() + "/idle.vrm",
                                          EmulationFileKind::Single, Owner::None);
    EXPECT_TRUE(result.loaded());
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_EQ(result.content.blockCount, 0u);
    EXPECT_TRUE(result.content.payload.empty());
    EXPECT_TRUE(result.content.list.empty());
    EXPECT_TRUE(result.content.emulationName.empty());
}

TEST(EmulationFileRead, KeepsAtMostAWholeUnitsWorthOfBlocks) {
    Bytes plain;
    // 193 valid blocks are written. The reader keeps the first 192, which is 192 · 16384 bytes,
    // and drops the last one.
    for (std::uint32_t i = 0; i < 193; ++i) {
        const std::string name = "E" + std::to_string(i);
        const Bytes b = bytesOf(block(name.c_str(), 44100, 0x00010000, i));
        plain.insert(plain.end(), b.begin(), b.end());
    }
    const auto result = decodeEmulationFile(fileOf(plain), EmulationFileKind::Backup);
    EXPECT_TRUE(result.loaded());
    ASSERT_EQ(result.content.blockCount, 192u);
    EXPECT_EQ(result.content.list.size(), 192u);
    EXPECT_EQ(result.content.list.back().name, "E191");
    EXPECT_EQ(result.content.payload.size(), 192u * 16384u);
    // The kept payload is exactly the file's first 192 blocks, unchanged.
    EXPECT_TRUE(std::equal(result.content.payload.begin(), result.content.payload.end(),
                           plain.begin()));
}

// --- the single kind's name --------------------------------------------------

TEST(EmulationFileRead, SingleKindTakesTheLastKeptBlocksNameWithoutTrailingBlanks) {
    const struct {
        const char* what;
        Bytes plain;
        std::string name;
    } cases[] = {
        {"seven characters and five blanks",
         concat({block("COPPER8     ", 44100), block("COPPER8     ", 96000)}), "COPPER8"},
        {"twelve characters, no end byte", concat({block("ABCDEFGHIJKL", 44100)}),
         "ABCDEFGHIJKL"},
        {"inner blanks stay", concat({block("GLASS 312 ", 44100)}), "GLASS 312"},
        {"last block of the file not valid",
         concat({block("KEPT", 44100), block("DROPPED", 48000, 0x100)}), "KEPT"},
        {"only blanks", concat({block("    ", 44100)}), ""},
    };
    // For the single kind, the name comes from the last kept block. Trailing blanks are cut, but
    // inner ones are kept. An in-use word of 0x100 makes DROPPED invalid, so KEPT supplies the
    // name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = decodeEmulationFile(fileOf(c.plain), EmulationFileKind::Single);
        EXPECT_TRUE(result.loaded());
        EXPECT_EQ(result.content.emulationName, c.name);
    }
    // A 12-character name fills all three name words with no zero byte, and the list entry still
    // reads exactly 12 characters.
    const auto listed =
        decodeEmulationFile(fileOf(cases[1].plain), EmulationFileKind::Single).content.list;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "ABCDEFGHIJKL");
}

// --- writing -----------------------------------------------------------------

TEST(EmulationBackupWrite, HeaderIsByteExact) {
    // One block of known words, so the checksum can be worked out here.
    Words plain(4096, 0);
    // Word 0 of the payload is summed like any other word, since the file checksum does not treat
    // block checksums specially.
    plain[0] = 0x11111111;
    plain[1] = 0x00010000;
    plain[4095] = 0x80000000;
    const Bytes file = encodeEmulationBackup(bytesOf(plain));
    // The output is one 512-byte header plus the single 16384-byte block.
    ASSERT_EQ(file.size(), 512u + 16384u);

    // Header words 1 to 127: 512 + 512 + 16384 + 1 = 17409, plus the payload
    // 0x11111111 + 0x00010000 + 0x80000000; XOR the key.
    const std::uint32_t checksum =
        (17409u + 0x11111111u + 0x00010000u + 0x80000000u) ^ 0x29A7FE19u;
    Bytes expected(512, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            expected[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, checksum);
    put(8, 512);
    put(140, 512);
    put(144, 16384);
    put(252, 1);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 512), expected);
    // Pins the computed value, so a change to the key or to the set of words summed fails here
    // too.
    EXPECT_EQ(checksum, 0xB8B5AB0Bu);

    // Payload: every word complemented.
    EXPECT_EQ(Bytes(file.begin() + 512, file.begin() + 516), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    // 0x00010000 is stored as 00 00 01 00, which inverts to FF FF FE FF. The zero words in between
    // become FF.
    EXPECT_EQ(Bytes(file.begin() + 516, file.begin() + 520), (Bytes{0xFF, 0xFF, 0xFE, 0xFF}));
    EXPECT_EQ(Bytes(file.begin() + 520, file.begin() + 524), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // The last word 0x80000000 is stored as 00 00 00 80, which inverts to FF FF FF 7F.
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0xFF, 0xFF, 0xFF, 0x7F}));
}

TEST(EmulationBackupWrite, SavedThroughItsDialogAndReadBackUnchanged) {
    const Bytes plain = concat({block("BRASS 76", 44100, 0x00010000, 1),
                                block("BRASS 76", 48000, 0x00010000, 2),
                                block("GLASS 312", 44100, 0x00010000, 3)});
    TempFolder folder;
    const std::string path = folder.str() + "/all.vrb";
    test::ScriptedShell shell;
    shell.fileChoices.push_back({true, path, false});
    // The scripted choice answers the save dialog with path, and the call returns true once the
    // file is written.
    ASSERT_TRUE(saveEmulationBackup(shell, plain, Owner::MainWindow, folder.str()));

    ASSERT_EQ(shell.fileDialogs.size(), 1u);
    const auto& save = shell.fileDialogs[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.title, "Quadrel Emulation Backup File");
    EXPECT_EQ(save.filter, "*.vrb");
    EXPECT_EQ(save.defaultExtension, "vrb");
    EXPECT_EQ(save.initialFolder, folder.str());
    EXPECT_EQ(save.owner, Owner::MainWindow);

    Bytes onDisk;
    ASSERT_TRUE(platform::readWholeFile(path, onDisk));
    // The file is the header plus three whole blocks. Every payload byte on disk is the complement
    // of the plain byte.
    ASSERT_EQ(onDisk.size(), 512u + 3u * 16384u);
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(onDisk[512 + i], static_cast<std::uint8_t>(~plain[i])) << i;

    // Reading the file back goes through the open dialog, which is configured differently from the
    // save dialog checked above.
    shell.fileChoices.push_back({true, path, false});
    const auto result = chooseEmulationFile(shell, EmulationFileKind::Backup, Owner::None);
    ASSERT_EQ(shell.fileDialogs.size(), 2u);
    const auto& open = shell.fileDialogs[1];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.title, "");
    EXPECT_EQ(open.filter, "VRB file (*.vrb)");
    EXPECT_EQ(open.initialName, "my file name");
    EXPECT_EQ(open.initialFolder, "");
    EXPECT_EQ(open.owner, Owner::None);

    EXPECT_TRUE(shell.shown.empty());
    EXPECT_TRUE(result.loaded());
    // The payload read back equals what was saved, so writing and reading are each other's inverse
    // for whole blocks.
    EXPECT_EQ(result.content.payload, plain);
    EXPECT_EQ(result.content.list, (std::vector<EmulationListEntry>{{44100, "BRASS 76"},
                                                                    {48000, "BRASS 76"},
                                                                    {44100, "GLASS 312"}}));
}

// A cancelled save is quiet; one whose file cannot be written says so: after
// "Uploaded Emulations..." it used to end without a word, and the user
// believed the backup was on disk.
TEST(EmulationBackupWrite, CancelledOrUnwritableSavesFailAndLeaveNoFile) {
    const Bytes plain = concat({block("BRASS 76", 44100)});
    TempFolder folder;
    test::ScriptedShell shell;
    // With no scripted choice the save is cancelled: it returns false and shows nothing.
    EXPECT_FALSE(saveEmulationBackup(shell, plain, Owner::MainWindow, folder.str()));
    EXPECT_TRUE(shell.shown.empty());
    // The subfolder does not exist, so the write fails. The folder stays empty, and the error box
    // names the path with an error icon.
    const std::string path = folder.str() + "/missing/all.vrb";
    shell.fileChoices.push_back({true, path, false});
    EXPECT_FALSE(saveEmulationBackup(shell, plain, Owner::MainWindow, folder.str()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].caption, kBackupNotWrittenCaption);
    EXPECT_NE(shell.shown[0].text.find(path), std::string::npos);
    EXPECT_EQ(shell.shown[0].icon, units::Icon::Error);
}

TEST(EmulationFileDialogs, TheSingleKindsOpenDialog) {
    // The single kind's open dialog filters on .vrm files, has no default extension, and belongs
    // to the owner passed in.
    const auto dialog = emulationOpenDialog(EmulationFileKind::Single, Owner::UnitWindow);
    EXPECT_FALSE(dialog.save);
    EXPECT_EQ(dialog.filter, "VRM file (*.vrm)");
    EXPECT_EQ(dialog.initialName, "my file name");
    EXPECT_EQ(dialog.initialFolder, "");
    EXPECT_EQ(dialog.defaultExtension, "");
    EXPECT_EQ(dialog.owner, Owner::UnitWindow);
}

// --- default folder ----------------------------------------------------------

}  // namespace
}  // namespace quadrel::maintenance
