// The link byte: decoding every byte, encoding every code, and the narrower
// reading of a connected unit's own link bytes.
#include "units/link_byte.h"

#include <gtest/gtest.h>

namespace quadrel::units {
namespace {

// The cases mix bytes that encodeLinkByte produces (0x11 → 9) with bytes it never produces (0x23 →
// 11, 0xFF → 215), and all of them must decode to the listed code.
TEST(LinkByte, DecodesAsSavedAndDamagedBytesAlike) {
    const struct {
        std::uint8_t byte;
        int code;
    } cases[] = {
        {0x00, 0},  {0x01, 1},  {0x03, 3},   {0x08, 8},   {0x09, 9},   {0x10, 8},
        {0x11, 9},  {0x12, 10}, {0x18, 16},  {0x20, 8},   {0x23, 11},  {0x30, 8},
        {0x33, 11}, {0x40, 64}, {0x4F, 79},  {0x52, 74},  {0xFF, 215}, {0x0F, 15},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeLinkByte(c.byte), c.code) << int(c.byte);
}

// Buses 9 to 16 encode as 0x11 to 0x18, so bus 12 becomes 0x14; codes outside 0 to 16 encode as
// 0x00.
TEST(LinkByte, EveryBusSurvivesARoundTrip) {
    EXPECT_EQ(encodeLinkByte(0), 0x00);
    for (int bus = 1; bus <= 8; ++bus) EXPECT_EQ(encodeLinkByte(bus), bus);
    for (int bus = 9; bus <= 16; ++bus) EXPECT_EQ(encodeLinkByte(bus), 0x10 + bus - 8);
    for (int code : {-1, 17, 64, 1000}) EXPECT_EQ(encodeLinkByte(code), 0x00) << code;
    for (int bus = 0; bus <= 16; ++bus) EXPECT_EQ(decodeLinkByte(encodeLinkByte(bus)), bus);
}

// As the cases show, the two low bits give buses 1 to 3, and either 0x10 or 0x20 adds 8: 0x13 → 11
// and 0x22 → 10, while 0x43 → 3. Low bits of 0 give no bus, as with 0x04, 0x08 and 0x18.
TEST(LinkByte, AConnectedUnitsByteGivesBusesOneToThreeAndNineToEleven) {
    const struct {
        std::uint8_t byte;
        int bus;
    } cases[] = {
        {0x00, 0}, {0x01, 1}, {0x03, 3},  {0x04, 0},  {0x08, 0},  {0x09, 1},  {0x10, 0},
        {0x11, 9}, {0x13, 11}, {0x18, 0}, {0x22, 10}, {0x33, 11}, {0x43, 3},  {0xFF, 11},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeUnitLinkByte(c.byte), c.bus) << int(c.byte);
}

}  // namespace
}  // namespace quadrel::units
