// The list message carrying a unit's emulation names, and the checks the
// plug-in side makes before taking one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/pipe_protocol.h"

namespace quadrel::bridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes listOf(int unit, int channel, const std::vector<std::string>& names) {
    return encodeListMessage(unit, channel, listPayload(names));
}

TEST(PipeListMessage, FlatAndAForUnit0Channel1) {
    const std::vector<std::string> names = {"FLAT", "A"};
    const Bytes payload = listPayload(names);
    EXPECT_EQ(payload, (Bytes{'F', 'L', 'A', 'T', 0x00, 'A', 0x00, 0x00}));

    const Bytes message = encodeListMessage(0, 1, payload);
    // Checksum: bytes 1 to 16 add up to 624 = 4 * 128 + 112.
    EXPECT_EQ(message, (Bytes{0xF0, 0x00, 0x66, 0x3B, 0x21, 0x45, 0x00, 0x01, 0x00, 'F', 'L', 'A',
                              'T', 0x00, 'A', 0x00, 0x00, 0x04, 0x70, 0xF7}));

    EXPECT_EQ(decodeListMessage(message), (ListText{0, "FLAT\nA", 2}));
}

TEST(PipeListMessage, ChecksumKeepsTheLow14BitsOfTheSum) {
    // 263 for bytes 1-8 of unit 0 channel 0, plus 200 x 127: 25663, of which
    // the low 14 bits are 9279 = 72 * 128 + 63.
    const Bytes payload = [] {
        Bytes p(200, 0x7F);
        p.push_back(0x00);
        return p;
    }();
    const Bytes message = encodeListMessage(0, 0, payload);
    ASSERT_EQ(message.size(), payload.size() + kListOverhead);
    EXPECT_EQ(message[message.size() - 3], 72);
    EXPECT_EQ(message[message.size() - 2], 63);
    EXPECT_EQ(message.back(), kListEnd);
}

TEST(PipeListMessage, DecoderRefusesBrokenMessages) {
    const Bytes good = listOf(3, 0, {"FLAT"});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"12 bytes", Bytes(good.begin(), good.begin() + 11)});
    cases.back().bytes.push_back(kListEnd);
    for (std::size_t i = 0; i < kListHeader.size(); ++i) {
        Bytes b = good;
        b[i] ^= 0x01;
        cases.push_back({"header byte changed", b});
    }
    {
        Bytes b = good;
        b.pop_back();
        b.push_back(0x00);
        cases.push_back({"no 0xF7 at the end", b});
        b = good;
        b.push_back(0x00);
        cases.push_back({"a byte after the 0xF7", b});
        b = good;
        b[6] = 32;
        cases.push_back({"unit 32", b});
        b[6] = 0x7F;
        cases.push_back({"unit 127", b});
        b[6] = 0xFF;
        cases.push_back({"unit 255", b});
    }
    for (const Case& c : cases) EXPECT_FALSE(decodeListMessage(c.bytes).has_value()) << c.what;
}

TEST(PipeListMessage, DecoderTakesWhatItDoesNotCheck) {
    // The checksum and bytes 7 and 8 are not looked at; unit 31 is the last.
    Bytes b = listOf(31, 2, {"FLAT", "B"});
    b[7] = 0x55;
    b[8] = 0x66;
    b[b.size() - 2] ^= 0x11;
    EXPECT_EQ(decodeListMessage(b), (ListText{31, "FLAT\nB", 2}));
}

TEST(PipeListMessage, PayloadOfOneByteIsAnEmptyList) {
    const Bytes message = encodeListMessage(4, 0, Bytes{0x00});
    ASSERT_EQ(message.size(), kMinListMessage);
    EXPECT_EQ(decodeListMessage(message), (ListText{4, "", 0}));
    // The same with something other than 0x00 as the one payload byte.
    EXPECT_EQ(decodeListMessage(encodeListMessage(4, 0, Bytes{'X'})), (ListText{4, "", 0}));
}

}  // namespace
}  // namespace quadrel::bridge
