// The "Complete Controls State" chunk: saved values come back, and a chunk
// that is not whole and right is refused with nothing changed.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/byte_io.h"
#include "plugin/framework/controls_chunk.h"
#include "tests/plugin/framework/test_plugin.h"

namespace quadrel::plugin::framework {
namespace {

using testing::TestInstance;
using testing::TestPlugin;

// Values in table order; the table's indices run from 1 to count().
std::vector<ControlValue> valuesOf(const ControlTable& table) {
    std::vector<ControlValue> values;
    for (int i = 1; i <= table.count(); ++i) values.push_back(table.at(i)->value());
    return values;
}

// Sets the checksum of a chunk right again after a change.
void reseal(std::vector<std::uint8_t>& chunk) {
    // The checksum is the last kControlsChunkCheckSize bytes, a little-endian CRC-32 over
    // everything before it. Resealing lets an edit fail for its own fault rather than for the
    // checksum.
    const std::size_t at = chunk.size() - kControlsChunkCheckSize;
    platform::storeLe32(chunk, at, crc32(std::span(chunk).first(at)));
}

TEST(ControlsChunk, LayoutOfAKnownChunk) {
    const StoredControl values[] = {{fourCharCode("gain"), -2}};
    const std::vector<std::uint8_t> chunk = encodeControlsChunk(values);
    // Expected layout: magic "QCCS", version 1 and pair count 1 as 16-bit little-endian, then the
    // id as a little-endian 32-bit word (so "gain" appears byte-reversed) and the value -2 as FE
    // FF FF FF. A 4-byte CRC-32 follows, making 20 bytes.
    const std::vector<std::uint8_t> head = {'Q', 'C', 'C', 'S', 1, 0, 1, 0, 'n', 'i', 'a', 'g', 0xFE, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(chunk.size(), 20u);
    EXPECT_EQ(std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + 16), head);
    EXPECT_EQ(platform::loadLe32(chunk, 16), crc32(std::span(chunk).first(16)));
    // Checks crc32 against the well-known CRC-32 check value for the ASCII digits 1 to 9.
    EXPECT_EQ(crc32(std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);
}

TEST(ControlsChunk, SavedValuesComeBack) {
    TestPlugin a;
    // One non-default value on each of the four controls, bypass included, so the restore is seen
    // to carry all of them.
    a.instance->hostSetControl(TestInstance::kInput, discreteToControl(2, 3));
    a.instance->hostSetControl(TestInstance::kPhantom, kControlMax);
    a.instance->hostSetControl(TestInstance::kGain, 123456789);
    a.instance->hostSetControl(kBypassIndex, kControlMax);
    const auto chunk = a.instance->hostSaveSettings();

    TestPlugin b;
    // Drops the reports from setting up b, so only the restore's own reports are compared.
    b.instance->changed.clear();
    ASSERT_EQ(b.instance->hostRestoreSettings(kControlsChunkId, chunk), kOk);
    EXPECT_EQ(valuesOf(b.instance->controls()), valuesOf(a.instance->controls()));
    // Loading goes through the instance's setting, quietly; then every
    // control is reported once, in order.
    EXPECT_EQ(b.instance->sets, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(b.instance->changed, (std::vector<int>{1, 2, 3, 4}));
}

TEST(ControlsChunk, UnknownIdsAreSkippedAndUnnamedControlsKeepTheirValues) {
    TestPlugin p;
    p.instance->hostSetControl(TestInstance::kGain, 77);
    // "xtra" names no control here and is skipped without failing the restore. Gain is not in the
    // chunk, so it keeps its 77.
    const StoredControl values[] = {{fourCharCode("phan"), kControlMax}, {fourCharCode("xtra"), 5}};
    ASSERT_EQ(p.instance->hostRestoreSettings(kControlsChunkId, encodeControlsChunk(values)), kOk);
    EXPECT_EQ(p.instance->controls().at(TestInstance::kPhantom)->value(), kControlMax);
    EXPECT_EQ(p.instance->controls().at(TestInstance::kGain)->value(), 77);
}

TEST(ControlsChunk, APlugInMayKeepAControlOutOfARestore) {
    TestPlugin p;
    // phan is listed in skipOnLoad, so it stays at its off value kControlMin, while ipty from the
    // same chunk is loaded.
    p.instance->skipOnLoad = {fourCharCode("phan")};
    const StoredControl values[] = {{fourCharCode("phan"), kControlMax}, {fourCharCode("ipty"), kControlMax}};
    ASSERT_EQ(p.instance->hostRestoreSettings(kControlsChunkId, encodeControlsChunk(values)), kOk);
    EXPECT_EQ(p.instance->controls().at(TestInstance::kPhantom)->value(), kControlMin);
    EXPECT_EQ(p.instance->controls().at(TestInstance::kInput)->value(), kControlMax);
}

TEST(ControlsChunk, MalformedChunksAreRefusedWithNothingChanged) {
    TestPlugin source;
    source.instance->hostSetControl(TestInstance::kGain, 5);
    source.instance->hostSetControl(TestInstance::kPhantom, kControlMax);
    const std::vector<std::uint8_t> good = source.instance->hostSaveSettings();
    // Four controls give 8 header bytes, 8 bytes per pair and a 4-byte checksum: 44.
    ASSERT_EQ(good.size(), 12u + 8u * 4u);

    using Edit = std::function<void(std::vector<std::uint8_t>&)>;
    const struct {
        const char* fault;
        Edit edit;
        // Cases default to the right chunk id; only "another chunk" leaves the bytes intact and
        // changes the id instead.
        FourCharCode chunkId = kControlsChunkId;
    } cases[] = {
        {"empty", [](auto& c) { c.clear(); }},
        {"header only", [](auto& c) { c.resize(8); }},
        {"cut in a pair", [](auto& c) { c.resize(c.size() - 6); }},
        {"cut checksum", [](auto& c) { c.pop_back(); }},
        {"extra byte", [](auto& c) { c.push_back(0); reseal(c); }},
        {"extra pair", [](auto& c) { c.insert(c.end() - 4, 8, 1); reseal(c); }},
        {"wrong magic", [](auto& c) { c[0] = 'X'; reseal(c); }},
        {"version 0", [](auto& c) { c[4] = 0; reseal(c); }},
        {"version 2", [](auto& c) { c[4] = 2; reseal(c); }},
        {"count too high", [](auto& c) { c[6] = 5; reseal(c); }},
        {"count too low", [](auto& c) { c[6] = 3; reseal(c); }},
        {"count over the limit", [](auto& c) {
             // 1025 pairs with distinct IDs: only the count is wrong.
             c[6] = 0x01;
             // Bytes 6 and 7 hold the count little-endian, so 0x01 then 0x04 is 0x0401, which is
             // 1025.
             c[7] = 0x04;
             // 12 + 8 × 1025 bytes gives room for the header, 1025 pairs and the checksum, so the
             // length agrees with the count.
             c.resize(12 + 8 * 1025);
             // Ids sit at offset 8 and every 8 bytes after it, counting up from 0x41000001.
             for (std::uint32_t i = 0; i < 1025; ++i) platform::storeLe32(c, 8 + 8 * i, 0x41000001u + i);
             reseal(c);
         }},
        {"flipped value bit", [](auto& c) { c[12] ^= 0x01; }},
        {"flipped checksum bit", [](auto& c) { c.back() ^= 0x80; }},
        {"repeated id", [](auto& c) { std::copy_n(c.begin() + 8, 4, c.begin() + 16); reseal(c); }},
        {"id 0", [](auto& c) { std::fill_n(c.begin() + 16, 4, 0); reseal(c); }},
        {"another chunk", [](auto&) {}, fourCharCode("othr")},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bad = good;
        c.edit(bad);
        // Decoding looks only at the bytes, so the "another chunk" case decodes, while every byte
        // edit must fail.
        EXPECT_EQ(decodeControlsChunk(bad).has_value(), c.chunkId != kControlsChunkId) << c.fault;

        TestPlugin target;
        // A non-default gain on the target means any value a refused restore changed would show
        // against before.
        target.instance->hostSetControl(TestInstance::kGain, -9);
        const auto before = valuesOf(target.instance->controls());
        target.instance->changed.clear();
        target.instance->sets.clear();
        // A wrong chunk id and bad bytes are both refused with kBadSettingsChunk, before any
        // control is set or reported.
        EXPECT_EQ(target.instance->hostRestoreSettings(c.chunkId, bad), kBadSettingsChunk) << c.fault;
        EXPECT_EQ(valuesOf(target.instance->controls()), before) << c.fault;
        EXPECT_TRUE(target.instance->changed.empty()) << c.fault;
        EXPECT_TRUE(target.instance->sets.empty()) << c.fault;
    }
}

TEST(ControlsChunk, AnEmptyChunkIsWellFormedAndChangesNoValue) {
    // No pairs leaves only the 8-byte header and the 4-byte checksum: 12 bytes.
    const auto chunk = encodeControlsChunk(std::span<const StoredControl>{});
    EXPECT_EQ(chunk.size(), 12u);
    ASSERT_TRUE(decodeControlsChunk(chunk));
    EXPECT_TRUE(decodeControlsChunk(chunk)->values().empty());
}

}  // namespace
}  // namespace quadrel::plugin::framework
