// The link byte of settings files: decoding every byte, encoding every code,
// and the unit link word a save takes from the link table.
#include <gtest/gtest.h>

#include "persist/link_byte.h"
#include "tests/persist/persist_fixtures.h"
#include "units/message_queue.h"

namespace quadrel::persist {
namespace {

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

TEST(LinkByte, EveryBusSurvivesARoundTrip) {
    EXPECT_EQ(encodeLinkByte(0), 0x00);
    for (int bus = 1; bus <= 8; ++bus) EXPECT_EQ(encodeLinkByte(bus), bus);
    for (int bus = 9; bus <= 16; ++bus) EXPECT_EQ(encodeLinkByte(bus), 0x10 + bus - 8);
    for (int code : {-1, 17, 64, 1000}) EXPECT_EQ(encodeLinkByte(code), 0x00) << code;
    for (int bus = 0; bus <= 16; ++bus) EXPECT_EQ(decodeLinkByte(encodeLinkByte(bus)), bus);
}

TEST(LinkByte, UnitLinkWordTakesTheUnitsFourChannels) {
    test::PlainUnits units(3);
    units::MessageQueue queue;
    units::Linking linking(units, queue);
    ASSERT_TRUE(linking.assignLink(3, 4 + 1));   // unit 1 channel 1: F3
    ASSERT_TRUE(linking.assignLink(10, 4 + 2));  // unit 1 channel 2: R2
    ASSERT_TRUE(linking.assignLink(16, 4 + 3));  // unit 1 channel 3: R8
    ASSERT_TRUE(linking.assignLink(5, 8));       // unit 2 channel 0, not unit 1's
    EXPECT_EQ(currentUnitLinkWord(linking, 1), 0x18120300u);
    EXPECT_EQ(currentUnitLinkWord(linking, 0), 0u);
    EXPECT_EQ(currentUnitLinkWord(linking, 2), 0x05u);
}

}  // namespace
}  // namespace quadrel::persist
