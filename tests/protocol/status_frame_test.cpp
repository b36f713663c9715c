// Status texts, the frame checksum and the reply check's order.
#include <gtest/gtest.h>

#include <array>

#include "protocol/frame.h"
#include "protocol/status.h"
#include "tests/support/frames.h"

namespace quadrel::link {
namespace {

using test::bytesOf;
using test::replyFrame;

TEST(StatusText, CodesMapToTheirFixedTexts) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0, "No error"},
        {2, "Qd UDP Interface timeout"},
        {14, "Qd UDP Interface socket error: bad parameter"},
        {15, "Qd UDP Interface unexpected error code"},
        {99, "Qd UDP Interface unexpected error code"},
        {100, "Qd Channel general error"},
        {108, "Qd Channel target reserved"},
        {115, "Qd Channel checksum signalled DSP timeout error"},
        {116, "Qd Channel delta data error"},
        {117, "Qd Channel unexpected error code"},
        {1'000'010, "Qd Channel unexpected error code"},
    };
    for (const Case& c : cases) EXPECT_EQ(statusText(c.code), c.text) << c.code;
    EXPECT_EQ(udpStatusText(108), "Qd UDP Interface unexpected error code");
    EXPECT_EQ(statusName(Status::TargetDspTimeout), "TargetDspTimeout");
    EXPECT_EQ(statusName(static_cast<Status>(117)), "");
}

TEST(StatusText, BufferFormCopiesTextWithTerminator) {
    std::array<char, 128> buffer{};
    const std::size_t n = statusText(111, buffer);
    EXPECT_EQ(std::string(buffer.data()), "Qd Channel target reports DSP timeout");
    EXPECT_EQ(n, std::string(buffer.data()).size());
}

TEST(Frame, ChecksumOfTheSingleOpcodeFrame) {
    EXPECT_EQ(frameChecksum(bytesOf({2})), 0x00A1);
    std::array<std::uint8_t, 8> out{};
    ASSERT_EQ(buildRequest(2, {}, out), 3u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 0xA1);
    EXPECT_EQ(out[2], 0x00);
    // A frame that does not fit is refused.
    std::array<std::uint8_t, 2> small{};
    EXPECT_EQ(buildRequest(2, {}, small), 0u);
}

TEST(Frame, ChecksumDropsCarriesBeyondSixteenBits) {
    std::vector<std::uint8_t> many(300, 0x5C);  // each byte adds 0xFF
    EXPECT_EQ(frameChecksum(many), static_cast<std::uint16_t>(300 * 0xFF));
}

std::vector<std::uint8_t> withChecksum(std::vector<std::uint8_t> body, bool complement) {
    std::uint16_t sum = frameChecksum(body);
    if (complement) sum = static_cast<std::uint16_t>(~sum);
    body.push_back(static_cast<std::uint8_t>(sum));
    body.push_back(static_cast<std::uint8_t>(sum >> 8));
    return body;
}

TEST(ReplyCheck, RunsItsChecksInOrder) {
    struct Case {
        const char* what;
        std::uint8_t opcode;
        std::vector<std::uint8_t> reply;
        int override;
        Status expected;
        std::uint8_t lastStatus;  // 0: unchanged
    };
    std::vector<std::uint8_t> badSum = replyFrame(32, 0, std::vector<std::uint8_t>(8));
    badSum.back() ^= 0x10;
    // Wrong acknowledge with a bad checksum and a bad status: acknowledge wins.
    std::vector<std::uint8_t> wrongAck = bytesOf({0x82, 6, 0, 0});
    const Case cases[] = {
        {"good poll", 32, replyFrame(32, 0, std::vector<std::uint8_t>(8)), 0, Status::Ok, 0},
        {"wrong ack first", 1, wrongAck, 0, Status::WrongResponse, 0},
        {"complemented checksum", 32, withChecksum(bytesOf({0xA0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), true),
         0, Status::ChecksumSignalledDspTimeout, 0},
        {"plain checksum error", 32, badSum, 0, Status::ResponseChecksum, 0},
        {"reserved, wrong length", 32, replyFrame(32, 6), 0, Status::TargetReserved, 6},
        {"command checksum", 2, replyFrame(2, 4), 0, Status::TargetCommandChecksum, 4},
        {"too short", 2, replyFrame(2, 5), 0, Status::TargetCommandTooShort, 5},
        {"dsp timeout", 6, replyFrame(6, 7), 0, Status::TargetDspTimeout, 7},
        {"flash denied", 7, replyFrame(7, 8), 0, Status::TargetFlashDenied, 8},
        {"other status", 2, replyFrame(2, 1), 0, Status::TargetError, 1},
        {"short poll", 32, replyFrame(32, 0, bytesOf({1, 2})), 0, Status::WrongResponseLength, 0},
        {"override wins", 5, replyFrame(5, 0, std::vector<std::uint8_t>(256)), 260, Status::Ok, 0},
        {"override mismatch", 5, replyFrame(5, 0, std::vector<std::uint8_t>(255)), 260,
         Status::WrongResponseLength, 0},
        {"any length", 34, replyFrame(34, 0, std::vector<std::uint8_t>(17)), 0, Status::Ok, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t last = 0;
        EXPECT_EQ(checkReply(c.override, c.reply, c.opcode, last), c.expected) << c.what;
        EXPECT_EQ(last, c.lastStatus) << c.what;
    }
}

// How a hand-built reply's last two bytes relate to the checksum of the rest.
enum class Sum { Good, Corrupt, Complement, LowByteComplement };

std::vector<std::uint8_t> handReply(std::uint8_t ack, std::uint8_t unitStatus,
                                    std::size_t payloadBytes, Sum sum) {
    std::vector<std::uint8_t> body = {ack, unitStatus};
    for (std::size_t i = 0; i < payloadBytes; ++i) body.push_back(static_cast<std::uint8_t>(i + 1));
    const std::uint16_t good = frameChecksum(body);
    std::uint16_t sent = good;
    if (sum == Sum::Corrupt) sent = static_cast<std::uint16_t>(good ^ 0x0100);
    if (sum == Sum::Complement) sent = static_cast<std::uint16_t>(~good);
    if (sum == Sum::LowByteComplement) sent = static_cast<std::uint16_t>(good ^ 0x00FF);
    body.push_back(static_cast<std::uint8_t>(sent));
    body.push_back(static_cast<std::uint8_t>(sent >> 8));
    return body;
}

// Every reply here fails two checks at once (or is too short for some of
// them), so only the fixed order acknowledge, checksum, unit status byte,
// length gives the expected code. A status byte behind a failed earlier check
// is not stored.
TEST(ReplyCheck, TheEarlierOfTwoFailingChecksDecides) {
    constexpr std::uint8_t kPoll = 32;  // normal reply: 12 bytes, 8 of them payload
    constexpr std::uint8_t kAck = 0xA0;
    constexpr std::uint8_t kOtherAck = 0xA1;
    constexpr std::uint8_t kUnset = 0xEE;  // the link's last unit status byte before the check
    struct Case {
        const char* what;
        std::vector<std::uint8_t> reply;
        Status expected;
        std::uint8_t lastStatus;
    };
    const Case cases[] = {
        // acknowledge before everything else
        {"wrong ack, corrupt checksum", handReply(kOtherAck, 0, 8, Sum::Corrupt),
         Status::WrongResponse, kUnset},
        {"wrong ack, complemented checksum", handReply(kOtherAck, 0, 8, Sum::Complement),
         Status::WrongResponse, kUnset},
        {"wrong ack, unit reserved", handReply(kOtherAck, 6, 8, Sum::Good), Status::WrongResponse,
         kUnset},
        {"wrong ack, wrong length", handReply(kOtherAck, 0, 2, Sum::Good), Status::WrongResponse,
         kUnset},
        // checksum before the unit status byte and the length
        {"corrupt checksum, unit reserved", handReply(kAck, 6, 8, Sum::Corrupt),
         Status::ResponseChecksum, kUnset},
        {"corrupt checksum, unit reports an error", handReply(kAck, 1, 8, Sum::Corrupt),
         Status::ResponseChecksum, kUnset},
        {"complemented checksum, unit reports a DSP time-out", handReply(kAck, 7, 8, Sum::Complement),
         Status::ChecksumSignalledDspTimeout, kUnset},
        {"corrupt checksum, wrong length", handReply(kAck, 0, 2, Sum::Corrupt),
         Status::ResponseChecksum, kUnset},
        {"complemented checksum, wrong length", handReply(kAck, 0, 2, Sum::Complement),
         Status::ChecksumSignalledDspTimeout, kUnset},
        // only both checksum bytes complemented signal the DSP time-out
        {"low checksum byte complemented, unit reserved",
         handReply(kAck, 6, 8, Sum::LowByteComplement), Status::ResponseChecksum, kUnset},
        // the unit status byte before the length
        {"unit reserved, wrong length", handReply(kAck, 6, 2, Sum::Good), Status::TargetReserved, 6},
        {"unit reports an error, wrong length", handReply(kAck, 9, 0, Sum::Good),
         Status::TargetError, 9},
        // too short for a checksum: the status byte decides, then the length
        {"two bytes, unit reserved", bytesOf({kAck, 6}), Status::TargetReserved, 6},
        {"two bytes, wrong ack and unit reserved", bytesOf({kOtherAck, 6}), Status::WrongResponse,
         kUnset},
        {"two bytes, status 0", bytesOf({kAck, 0}), Status::WrongResponseLength, kUnset},
        // three bytes: the checksum covers the acknowledge alone and its low
        // byte is also read as the unit status byte
        {"three bytes, good checksum", withChecksum(bytesOf({kAck}), false), Status::TargetError,
         static_cast<std::uint8_t>(kAck ^ 0xA3)},
        {"three bytes, corrupt checksum", bytesOf({kAck, 6, 0}), Status::ResponseChecksum, kUnset},
        // too short for a status byte or anything but the acknowledge
        {"one byte, wrong ack", bytesOf({kOtherAck}), Status::WrongResponse, kUnset},
        {"one byte", bytesOf({kAck}), Status::WrongResponseLength, kUnset},
        {"empty", {}, Status::WrongResponseLength, kUnset},
    };
    for (const Case& c : cases) {
        std::uint8_t last = kUnset;
        EXPECT_EQ(checkReply(0, c.reply, kPoll, last), c.expected) << c.what;
        EXPECT_EQ(last, c.lastStatus) << c.what;
    }
}

TEST(ReplyCheck, ExpectedLengthTable) {
    const std::pair<int, int> table[] = {{1, 28}, {2, 8},  {3, 8},   {4, 4},   {5, -1},
                                         {6, 4},  {7, 4},  {32, 12}, {33, 28}, {34, -1},
                                         {35, 8}, {36, -1}, {37, 8}, {38, 8},  {42, -1},
                                         {8, -1}, {39, 8}, {40, 8},  {41, 20}, {43, -1}};
    for (auto [op, len] : table)
        EXPECT_EQ(expectedReplyLength(static_cast<std::uint8_t>(op)), len) << op;
}

}  // namespace
}  // namespace quadrel::link
