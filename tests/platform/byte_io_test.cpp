// Byte order of the reader and writer, and what an overrun leaves behind.
#include "platform/byte_io.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quadrel::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sixteen bytes is exactly the sum of the five fields (4+2+4+2+4), so reading them all back leaves
// remaining() at 0.
TEST(ByteIo, BigAndLittleEndianFieldsLandInTheirOrder) {
    std::array<std::uint8_t, 16> buffer{};
    ByteWriter w(buffer);
    w.u32be(0x89504E47);
    w.u16be(0x0D0A);
    w.u32le(0x11223344);
    w.u16le(0xA1B2);
    // Written big-endian, 0x000000FF puts three zero bytes before 0xFF, so a field's leading zeros
    // are kept.
    w.u32be(0x000000FF);
    ASSERT_FALSE(w.failed());
    EXPECT_EQ(Bytes(w.written().begin(), w.written().end()),
              (Bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0x00,
                     0x00, 0x00, 0xFF}));

    ByteReader r(buffer);
    EXPECT_EQ(r.u32be(), 0x89504E47u);
    EXPECT_EQ(r.u16be(), 0x0D0Au);
    EXPECT_EQ(r.u32le(), 0x11223344u);
    EXPECT_EQ(r.u16le(), 0xA1B2u);
    EXPECT_EQ(r.u32be(), 0xFFu);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteIo, BigEndianOverrunFailsAndWritesNothing) {
    std::array<std::uint8_t, 5> buffer{0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // The writer sees only the last three bytes. The 0xEE fill on all five shows that a refused
    // field writes no partial prefix and touches nothing outside the view.
    ByteWriter w{std::span(buffer).subspan(2)};
    w.u32be(0x01020304);  // 4 bytes into 3
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(w.position(), 0u);
    w.u16be(0x0102);  // would fit, but the writer has stopped
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 5>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

    const Bytes three{0x01, 0x02, 0x03};
    ByteReader r(three);
    // A failed read gives 0 rather than the three bytes that were there.
    EXPECT_EQ(r.u32be(), 0u);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.u16be(), 0u);  // zeros from then on
}

}  // namespace
}  // namespace quadrel::platform
