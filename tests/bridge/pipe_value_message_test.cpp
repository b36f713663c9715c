// The 3-byte value message: the bit layout both ends share.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/pipe_protocol.h"

namespace quadrel::bridge {
namespace {

struct ValueCase {
    ValueMessage message;
    ValueBytes bytes;
};

TEST(PipeValueMessage, KnownMessagesEncodeAndDecode) {
    const ValueCase cases[] = {
        {{5, 2, param::kGain, 80}, {0xB2, 0x62, 0x50}},
        {{31, 3, param::kSessionSaverIndicator, 127}, {0xBF, 0x7F, 0x7F}},
        {{0, 0, param::kPresence, presence::kHello}, {0xB0, 0x09, 0x02}},         // hello echo
        {{0, 0, param::kPresence, presence::unitCountReply(3)}, {0xB0, 0x09, 0x43}},
        {{1, 0, param::kEmulationPage, 0}, {0xB0, 0x40, 0x00}},  // unit bit 0 in byte 1
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.message.unit << " parameter " << c.message.parameter);
        EXPECT_EQ(encodeValueMessage(c.message), c.bytes);
        EXPECT_EQ(decodeValueMessage(c.bytes), c.message);
    }
}

TEST(PipeValueMessage, EveryAddressRoundTrips) {
    for (int unit = 0; unit < kMaxUnits; ++unit)
        for (int channel = 0; channel < kChannelsPerUnit; ++channel)
            for (int parameter = 0; parameter < param::kCount; ++parameter)
                for (int value : {0, 1, 64, 127}) {
                    const ValueMessage m{unit, channel, parameter, value};
                    ASSERT_EQ(decodeValueMessage(encodeValueMessage(m)), m)
                        << unit << ' ' << channel << ' ' << parameter << ' ' << value;
                }
}

TEST(PipeValueMessage, SenderMasksEveryField) {
    // Unit to 5 bits, channel to 2, parameter to 4, value to 7: nothing spills
    // into a neighbouring field or the status nibble.
    EXPECT_EQ(encodeValueMessage(33, 4, 16, 128), encodeValueMessage(1, 0, 0, 0));
    EXPECT_EQ(encodeValueMessage(31, 3, 15, 255), (ValueBytes{0xBF, 0x7F, 0x7F}));
    EXPECT_EQ(encodeValueMessage(0, 0, 0, -1)[2], 0x7F);
}

TEST(PipeValueMessage, DecoderRefusesWhatIsNotAValueMessage) {
    const std::vector<std::vector<std::uint8_t>> refused = {
        {},
        {0xB0},
        {0xB0, 0x09},
        {0xB0, 0x09, 0x02, 0x00},  // one byte too many
        {0x90, 0x09, 0x02},        // other status nibbles
        {0xA0, 0x09, 0x02},
        {0xC0, 0x09, 0x02},
        {0xF0, 0x00, 0x66},        // the start of a list message
        {0x0B, 0x09, 0x02},
    };
    for (const auto& bytes : refused)
        EXPECT_FALSE(decodeValueMessage(bytes).has_value()) << "size " << bytes.size() << " first "
                                                           << int(bytes.empty() ? 0 : bytes[0]);
}

TEST(PipeValueMessage, DecoderIgnoresTheTopBitsOfTheDataBytes) {
    // Byte 1 bit 7 and byte 2 bit 7 carry nothing; the fields stay in range.
    const ValueBytes bytes{0xBF, 0xFF, 0xFF};
    EXPECT_EQ(decodeValueMessage(bytes), (ValueMessage{31, 3, 15, 127}));
}

TEST(PipeValueMessage, PackedFormForTheMainThreadRoundTrips) {
    const ValueBytes bytes{0xB2, 0x62, 0x50};
    EXPECT_EQ(packValueBytes(bytes), 0x5062B2u);
    EXPECT_EQ(unpackValueBytes(packValueBytes(bytes)), bytes);
}

}  // namespace
}  // namespace quadrel::bridge
