// The unit link word a save takes from the link table.
#include <gtest/gtest.h>

#include "persist/link_byte.h"
#include "tests/persist/persist_fixtures.h"
#include "units/message_queue.h"

namespace quadrel::persist {
namespace {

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
