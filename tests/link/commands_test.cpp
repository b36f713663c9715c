// The command set's request layouts, reply decoding and argument checks.
#include <gtest/gtest.h>

#include "link/commands.h"
#include "platform/byte_io.h"
#include "tests/support/fake_network.h"
#include "tests/support/frames.h"

namespace quadrel::link {
namespace {

using platform::ByteReader;
using test::bytesOf;
using test::identityReply;
using test::putLe32;
using test::replyFrame;
using Responses = std::vector<test::FakeNetwork::Response>;

class CommandsTest : public ::testing::Test {
protected:
    CommandsTest() {
        (void)transport.startNetwork();
        (void)link.open(transport, unit);
    }
    // Every request is answered `delay` µs later by `reply(request)`.
    void answer(std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> reply) {
        // One reply per datagram, 100 µs after it arrives.
        net.responder = [reply](const test::SentDatagram& d) {
            return Responses{{100, reply(d.bytes)}};
        };
    }
    // Needs at least one datagram already sent.
    std::vector<std::uint8_t> lastRequest() const { return net.sent.back().bytes; }

    // Declared in the order of construction: each member takes the one before it by reference.
    test::FakeClock clock;
    test::FakeNetwork net{clock};
    UdpTransport transport{net, clock};
    const Ipv4Address unit = Ipv4Address::fromOctets(10, 77, 0, 11);
    UnitLink link;
};

TEST_F(CommandsTest, RequestFramesByCommand) {
    // Each reply carries the number of zero bytes that expectedReplyLength gives for the request's
    // opcode, less 4, so every command's reply has the expected length.
    answer([](const std::vector<std::uint8_t>& req) {
        const std::uint8_t op = req[0];
        const int len = expectedReplyLength(op);
        return replyFrame(op, 0, std::vector<std::uint8_t>(static_cast<std::size_t>(len - 4)));
    });
    struct Case {
        const char* what;
        std::function<Status()> run;
        std::vector<std::uint8_t> body;  // request without checksum
    };
    // Words go out little-endian: 0x44434241 gives 'A' 'B' 'C' 'D', and 0x20202045 gives 'E' and
    // three spaces, as in the expected bytes.
    const std::array<std::uint32_t, 3> name = {0x44434241, 0x20202045, 0x20202020};
    // Its first word travels as 0x44 0x33 0x22 0x11 and its last as 0x88 0x77 0x66 0x55.
    const IndicatorPattern pattern = {0x11223344, 0, 0, 0x55667788};
    const std::vector<Case> cases = {
        {"reserve", [&] { return reserve(link); }, bytesOf({2})},
        {"release", [&] { return release(link); }, bytesOf({3, 0})},
        {"program mode", [&] { return programMode(link, true, true); }, bytesOf({4, 1, 1})},
        {"erase", [&] { return eraseSector(link, 0x123456); },
         bytesOf({6, kEraseGuard[0], kEraseGuard[1], kEraseGuard[2], 0x56, 0x34, 0x12})},
        {"write unit info", [&] { return writeUnitInfo(link, name); },
         bytesOf({37, 3, 5, 3, 'A', 'B', 'C', 'D', 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' '})},
        {"indicators normal", [&] { return setIndicators(link, kIndicatorsNormal, nullptr); },
         bytesOf({38, 0, 0, 0})},
        {"indicators pattern",
         [&] { return setIndicators(link, kIndicatorsShowPattern, &pattern); },
         bytesOf({38, 4, 255, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x77,
                  0x66, 0x55})},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.run(), Status::Ok) << c.what;
        std::vector<std::uint8_t> expected = c.body;
        // The checksum over the body is appended low byte first.
        const std::uint16_t sum = frameChecksum(expected);
        expected.push_back(static_cast<std::uint8_t>(sum));
        expected.push_back(static_cast<std::uint8_t>(sum >> 8));
        EXPECT_EQ(lastRequest(), expected) << c.what;
    }
}

TEST_F(CommandsTest, FlashLengthsAndGuards) {
    answer([](const std::vector<std::uint8_t>& req) {
        if (req[0] == 5) {
            // A length byte of 0 asks for 256 bytes.
            const std::size_t n = req[4] == 0 ? 256 : req[4];
            std::vector<std::uint8_t> data(n);
            for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i ^ 0x5A);
            return replyFrame(5, 0, data);
        }
        return replyFrame(req[0], 0);
    });
    std::array<std::uint8_t, 256> buffer{};
    std::size_t length = 256;
    ASSERT_EQ(readFlash(link, buffer, 0x33C000, length), Status::Ok);
    EXPECT_EQ(lastRequest()[4], 0);  // 256 travels as 0
    EXPECT_EQ(length, 256u);
    // 255 ^ 0x5A is 0xA5, the last byte the fake unit sent.
    EXPECT_EQ(buffer[255], 255 ^ 0x5A);

    // The empty write, the 257-byte write and the 257-byte read are all settled locally; the count
    // of datagrams must not change.
    const std::size_t sent = net.sent.size();
    EXPECT_EQ(writeFlash(link, {}, 0x40000), Status::Ok);
    std::vector<std::uint8_t> big(257);
    EXPECT_EQ(writeFlash(link, big, 0x40000), Status::BufferTooLong);
    length = 257;
    EXPECT_EQ(readFlash(link, buffer, 0, length), Status::BufferTooLong);
    EXPECT_EQ(net.sent.size(), sent);  // none of these reached the wire

    std::vector<std::uint8_t> block(256, 0xAB);
    ASSERT_EQ(writeFlash(link, block, 0x40100), Status::Ok);
    const auto req = lastRequest();
    // 266 bytes: opcode 1, guard 3, address 3, length 1, data 256 and checksum 2.
    ASSERT_EQ(req.size(), 266u);
    EXPECT_EQ(std::vector<std::uint8_t>(req.begin() + 1, req.begin() + 4),
              std::vector<std::uint8_t>(kWriteGuard.begin(), kWriteGuard.end()));
    // 0x40100 travels little-endian in three bytes: 0x00, 0x01, 0x04.
    EXPECT_EQ(req[4], 0x00);
    EXPECT_EQ(req[5], 0x01);
    EXPECT_EQ(req[6], 0x04);
    EXPECT_EQ(req[7], 0);  // 256 bytes
}

TEST_F(CommandsTest, ReadFlashRefusesAReplyOfTheWrongLength) {
    answer([](const std::vector<std::uint8_t>&) {
        // Only 16 bytes come back for a read of 32.
        return replyFrame(5, 0, std::vector<std::uint8_t>(16));
    });
    std::array<std::uint8_t, 256> buffer{};
    std::size_t length = 32;
    EXPECT_EQ(readFlash(link, buffer, 0, length), Status::WrongResponseLength);
    // A refused reply leaves the length as it was asked.
    EXPECT_EQ(length, 32u);
}

TEST_F(CommandsTest, WriteParametersBoundsAndFrame) {
    answer([](const std::vector<std::uint8_t>&) { return replyFrame(35, 0, {0, 0, 0, 0}); });
    std::array<std::uint32_t, 64> words{};
    words[0] = 0x04030201;
    // Both refused calls add up to 65 across their second and fourth arguments (5 + 60, 1 + 64),
    // while 4 + 60 = 64 is sent. Refused calls send nothing.
    EXPECT_EQ(writeParameters(link, 5, words, 60), Status::ParameterError);
    EXPECT_EQ(writeParameters(link, 1, words, 64), Status::ParameterError);
    EXPECT_TRUE(net.sent.empty());
    ASSERT_EQ(writeParameters(link, 4, words, 60), Status::Ok);
    const auto req = lastRequest();
    // 22 bytes leave 16, room for four words, after the four header bytes and the 2-byte checksum.
    // words[0] arrives little-endian at bytes 4 to 7.
    ASSERT_EQ(req.size(), 22u);
    EXPECT_EQ(req[1], 4);
    EXPECT_EQ(req[2], 60);
    EXPECT_EQ(req[3], 4);
    EXPECT_EQ(req[4], 1);
    EXPECT_EQ(req[7], 4);
}

// The payload starts with the count of words and the mask in three little-endian bytes, then the
// words themselves, each 4 bytes little-endian.
std::vector<std::uint8_t> deltaReply(std::uint32_t mask, const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(words.size()),
                                         static_cast<std::uint8_t>(mask),
                                         static_cast<std::uint8_t>(mask >> 8),
                                         static_cast<std::uint8_t>(mask >> 16)};
    for (std::uint32_t w : words) putLe32(payload, w);
    return replyFrame(34, 0, payload);
}

TEST_F(CommandsTest, ChangedWordsLandAtTheirPlaces) {
    // Bits 2 (unit text), 4 (channel 1's word), 9 (channel 1's model slot), 18 (link word).
    const std::uint32_t mask = (1u << 2) | (1u << 4) | (1u << 9) | (1u << 18);
    answer([&](const std::vector<std::uint8_t>&) {
        // Each word's value is the index it must land at: bit 2 takes 2 to 4, bit 4 takes 6, bit 9
        // takes 14 to 17 and bit 18 takes 44.
        return deltaReply(mask, {2, 3, 4, 6, 14, 15, 16, 17, 44});
    });
    std::array<std::uint32_t, 64> image;
    image.fill(0xEEEEEEEE);
    std::size_t count = 0;
    std::uint32_t got = 0;
    ASSERT_EQ(readParameters(link, count, image, &got), Status::Ok);
    EXPECT_EQ(got, mask);
    EXPECT_EQ(count, 9u);
    for (std::uint32_t w : {2u, 3u, 4u, 6u, 14u, 15u, 16u, 17u, 44u}) EXPECT_EQ(image[w], w) << w;
    // Words that no mask bit covers keep the 0xEE fill.
    EXPECT_EQ(image[5], 0xEEEEEEEEu);
    EXPECT_EQ(image[13], 0xEEEEEEEEu);
    EXPECT_EQ(lastRequest()[3], 0);
}

TEST_F(CommandsTest, ChangedWordsLengthMustMatchTheMask) {
    std::array<std::uint32_t, 64> image{};
    std::size_t count = 0;
    // Bit 2 wants three words; only two follow. The two stay stored.
    answer([](const std::vector<std::uint8_t>&) { return deltaReply(1u << 2, {7, 8}); });
    EXPECT_EQ(readParameters(link, count, image), Status::DeltaDataError);
    EXPECT_EQ(image[2], 7u);
    EXPECT_EQ(image[3], 8u);
    // One word too many.
    answer([](const std::vector<std::uint8_t>&) { return deltaReply(1u << 0, {1, 2}); });
    EXPECT_EQ(readParameters(link, count, image), Status::DeltaDataError);
    // Mask 0 with an 8-byte reply is valid and changes nothing.
    image.fill(9);
    answer([](const std::vector<std::uint8_t>&) { return deltaReply(0, {}); });
    EXPECT_EQ(readParameters(link, count, image), Status::Ok);
    std::array<std::uint32_t, 64> nines;
    nines.fill(9);
    EXPECT_EQ(image, nines);
}

TEST_F(CommandsTest, FullReadTakesTheSmallerCount) {
    // The fake unit sends one word fewer than request byte 3 asks for, each word 1000 plus its
    // index.
    answer([](const std::vector<std::uint8_t>& req) {
        std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(req[3] - 1), 0, 0, 0};
        for (std::uint32_t w = 0; w + 1 < req[3]; ++w) putLe32(payload, 1000 + w);
        return replyFrame(34, 0, payload);
    });
    std::array<std::uint32_t, 64> image{};
    std::size_t count = 64;
    ASSERT_EQ(readParameters(link, count, image), Status::Ok);
    // A request for 64 gets 63 words, and the count shrinks to match: the last word, index 62, is
    // 1062.
    EXPECT_EQ(count, 63u);
    EXPECT_EQ(image[62], 1062u);
    count = 65;
    // A count over 64 is refused as a parameter error.
    EXPECT_EQ(readParameters(link, count, image), Status::ParameterError);
}

TEST_F(CommandsTest, WordReadsRefuseRepliesShorterThanTheirCount) {
    // n says 14 words but only 2 are present.
    answer([](const std::vector<std::uint8_t>&) {
        std::vector<std::uint8_t> payload = {14, 0, 0, 0};
        putLe32(payload, 1);
        putLe32(payload, 2);
        return replyFrame(36, 0, payload);
    });
    std::array<std::uint32_t, 14> info{};
    std::size_t count = 14;
    EXPECT_EQ(readUnitInfo(link, count, info), Status::WrongResponseLength);
}

TEST_F(CommandsTest, PollAndVersionDecode) {
    answer([](const std::vector<std::uint8_t>& req) {
        // 0x85 gives level 5 with the clip bit set, and 0x7F and 0x40 give levels 127 and 64 with
        // no clip: the level is the low 7 bits and the clip flag is the top bit.
        if (req[0] == 32) return replyFrame(32, 0, {0, 0x85, 0x7F, 0x00, 0x40, 0x5A, 0, 0});
        std::vector<std::uint8_t> v(24);
        v[0] = 6;
        v[4] = 9;  // build
        v[5] = 0;  // minor
        v[6] = 1;  // major
        return replyFrame(33, 0, v);
    });
    PollResult poll;
    ASSERT_EQ(statusPoll(link, poll), Status::Ok);
    EXPECT_EQ(poll.level, (std::array<std::uint8_t, 4>{5, 127, 0, 64}));
    EXPECT_EQ(poll.clip, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(poll.sessionSaver, (std::array<std::uint8_t, 4>{0, 1, 0, 1}));
    EXPECT_EQ(poll.parametersChanged, 1);
    EXPECT_EQ(poll.clockNotLocked, 0);
    EXPECT_EQ(poll.unitInfoChanged, 1);
    FirmwareVersion v;
    ASSERT_EQ(readFirmwareVersion(link, v), Status::Ok);
    // number() packs major, minor and build as 0x010009 for version 1.0.9.
    EXPECT_EQ(v.number(), 0x010009u);
    std::array<std::uint8_t, 8> small{};
    std::size_t count = 8;
    // The 24-byte version reply fills only the 8-byte array, and the count stays 8.
    ASSERT_EQ(readVersion(link, count, small), Status::Ok);
    EXPECT_EQ(count, 8u);
}

TEST_F(CommandsTest, IdentifyCollectsRepliesUntilABadAnswerByte) {
    net.responder = [](const test::SentDatagram&) {
        // Four replies 100 µs apart from .11 to .14. The third carries 0xCD instead of 0xCC, so
        // collection stops there and the fourth is never read.
        return Responses{
            {100, identityReply(0x51AD0B01, 0xCC), {Ipv4Address::fromOctets(10, 77, 0, 11), 6060}},
            {200, identityReply(0x51AD0C01, 0xCC), {Ipv4Address::fromOctets(10, 77, 0, 12), 6060}},
            {300, identityReply(0x51AD0D01, 0xCD), {Ipv4Address::fromOctets(10, 77, 0, 13), 6060}},
            {400, identityReply(0x51AD0E01, 0xCC), {Ipv4Address::fromOctets(10, 77, 0, 14), 6060}},
        };
    };
    std::array<IdentityRecord, 32> records;
    std::size_t count = 32;
    EXPECT_EQ(identify(link, records, &count), Status::WrongAcknowledgeCode);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(records[1].identifier, 0x51AD0C01u);
    EXPECT_EQ(records[1].sender, Ipv4Address::fromOctets(10, 77, 0, 12));
    // The first record's name is the 12-character text that identityReply supplies.
    EXPECT_EQ(records[0].name(), "QUADREL 7   ");
    EXPECT_EQ(lastRequest(), bytesOf({1, 1, 2, 3, 0x85, 0x02}));
}

TEST_F(CommandsTest, IdentifyEndsWithTimeOutAfterTheLastReply) {
    net.responder = [](const test::SentDatagram&) {
        return Responses{{100, identityReply(1, 0xCC)}};
    };
    std::array<IdentityRecord, 32> records;
    std::size_t count = 32;
    // After the only reply, waiting for more ends in a time-out, but the one record is kept.
    EXPECT_EQ(identify(link, records, &count), Status::UdpTimeout);
    EXPECT_EQ(count, 1u);
    // Without a count one reply is enough.
    EXPECT_EQ(identify(link, records), Status::Ok);
}

// `n` counts 4-byte words including the 4-byte header. Callers pass data.size() / 4 + 1, and `k`
// is the number of entries on the page.
std::vector<std::uint8_t> modelPage(std::uint8_t n, std::uint8_t k, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> p = {n, 0, k, 0};
    p.insert(p.end(), data.begin(), data.end());
    return replyFrame(42, 0, p);
}

// An entry is its id in 4 little-endian bytes, a flags byte, the name and then the description,
// each ending in 0.
std::vector<std::uint8_t> modelEntry(std::uint32_t id, std::uint8_t flags, const std::string& name,
                                     const std::string& description) {
    std::vector<std::uint8_t> e;
    putLe32(e, id);
    e.push_back(flags);
    for (char c : name) e.push_back(static_cast<std::uint8_t>(c));
    e.push_back(0);
    for (char c : description) e.push_back(static_cast<std::uint8_t>(c));
    e.push_back(0);
    return e;
}

// Pads to whole words, so the word count in the page header is exact.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> data) {
    while (data.size() % 4) data.push_back(0);
    return data;
}

TEST_F(CommandsTest, ModelPageLongerThan256BytesIsRefused) {
    answer([](const std::vector<std::uint8_t>&) {
        // 66 words are 264 bytes, 260 of them after the header, more than the 256 a page may hold.
        return modelPage(66, 1, std::vector<std::uint8_t>(200));  // claims 260 bytes
    });
    ModelListPage page;
    EXPECT_EQ(readModelList(link, 0, page), Status::ChannelGeneral);
}

TEST_F(CommandsTest, CatalogueReadsPagesUntilAnEmptyOne) {
    answer([](const std::vector<std::uint8_t>& req) {
        // Request byte 2 is the entry the page starts at: 0 returns two entries, 2 returns one,
        // and 3 returns an empty page, which ends the read.
        const std::uint8_t start = req[2];
        if (start == 0) {
            auto data = modelEntry(0x101, 0x3F, "BRASS 76", "CLASS A, 600|o INPUT");
            auto second = modelEntry(0x103, 0x0F, "VALVE 53", "");
            data.insert(data.end(), second.begin(), second.end());
            data = padded(data);
            return modelPage(static_cast<std::uint8_t>(data.size() / 4 + 1), 2, data);
        }
        if (start == 2) {
            auto data = padded(modelEntry(0x105, 0x01, "GLASS 312", "FAST"));
            return modelPage(static_cast<std::uint8_t>(data.size() / 4 + 1), 1, data);
        }
        return modelPage(1, 0, {});
    });
    std::vector<ModelEntry> models;
    ASSERT_EQ(readCatalogue(link, models), Status::Ok);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0].description, "CLASS A, 600|o INPUT");
    // Flags 0x0F cover positions 0 to 3, so position 3 is available and position 4 is not.
    EXPECT_TRUE(models[1].availableAt(3));
    EXPECT_FALSE(models[1].availableAt(4));
    EXPECT_EQ(models[2].name, "GLASS 312");
    EXPECT_EQ(net.sent.back().bytes[2], 3);  // last request started at entry 3
}

TEST_F(CommandsTest, CatalogueRepeatsAFailingPageTenTimesThenGivesUp) {
    int calls = 0;
    answer([&](const std::vector<std::uint8_t>& req) {
        ++calls;
        if (req[2] == 0) {
            auto data = padded(modelEntry(0x101, 1, "A", "B"));
            return modelPage(static_cast<std::uint8_t>(data.size() / 4 + 1), 1, data);
        }
        // An entry that claims a name longer than its field.
        auto data = padded(modelEntry(0x102, 1, "THIRTEEN CHAR", ""));
        return modelPage(static_cast<std::uint8_t>(data.size() / 4 + 1), 1, data);
    });
    std::vector<ModelEntry> models;
    EXPECT_EQ(readCatalogue(link, models), Status::ChannelGeneral);
    // One call for the first page, then the first try at the second page and ten repeats, 11 in
    // all.
    EXPECT_EQ(calls, 1 + 11);
    // A failed read returns no models, not even those of the good first page.
    EXPECT_TRUE(models.empty());
}

TEST_F(CommandsTest, CatalogueRecoversWhenARepeatSucceeds) {
    int calls = 0;
    net.responder = [&](const test::SentDatagram& d) {
        ++calls;
        // `calls` counts datagrams, so the first three requests go unanswered and the fourth is
        // answered.
        if (calls <= 3) return Responses{};  // three lost pages
        if (d.bytes[2] == 0) {
            auto data = padded(modelEntry(0x101, 1, "A", "B"));
            return Responses{{10, modelPage(static_cast<std::uint8_t>(data.size() / 4 + 1), 1, data)}};
        }
        return Responses{{10, modelPage(1, 0, {})}};
    };
    std::vector<ModelEntry> models;
    ASSERT_EQ(readCatalogue(link, models), Status::Ok);
    EXPECT_EQ(models.size(), 1u);
}

TEST_F(CommandsTest, IdentifyChannelFlashesFourTimesThenRestores) {
    answer([](const std::vector<std::uint8_t>&) { return replyFrame(38, 0, {0, 0, 0, 0}); });
    const std::uint64_t start = clock.nowMicros();
    // Flashes channel 3 of the unit.
    identifyChannel(link, clock, 3);
    ASSERT_EQ(net.sent.size(), 9u);
    for (std::size_t i = 0; i < 8; ++i) {
        // Reads the four pattern words from offset 4 of each request.
        ByteReader r(net.sent[i].bytes, 4);
        std::array<std::uint32_t, 4> p{r.u32le(), r.u32le(), r.u32le(), r.u32le()};
        // Even sends carry channel 3's pattern, the high halves of words 1 and 3; odd sends clear
        // all four words.
        if (i % 2 == 0)
            EXPECT_EQ(p, (IndicatorPattern{0, 0x7FFF0000, 0, 0x1FFF0000})) << i;
        else
            EXPECT_EQ(p, IndicatorPattern{}) << i;
    }
    // 6 bytes hold opcode 38, its three zero bytes and the 2-byte checksum; the buffer is cut to
    // the length buildRequest returns.
    std::vector<std::uint8_t> normal(6);
    normal.resize(buildRequest(38, bytesOf({0, 0, 0}), normal));
    EXPECT_EQ(net.sent[8].bytes, normal);
    // Four flashes take at least 1.6 s on the fake clock.
    EXPECT_GE(clock.nowMicros() - start, 1'600'000u);
    // Channel 0 lights the low halves of words 0 and 2, channel 1 their high halves, and channel 2
    // the low halves of words 1 and 3.
    EXPECT_EQ(identifyPattern(0), (IndicatorPattern{0x7FFF, 0, 0x1FFF, 0}));
    EXPECT_EQ(identifyPattern(1), (IndicatorPattern{0x7FFF0000, 0, 0x1FFF0000, 0}));
    EXPECT_EQ(identifyPattern(2), (IndicatorPattern{0, 0x7FFF, 0, 0x1FFF}));
}

}  // namespace
}  // namespace quadrel::link
