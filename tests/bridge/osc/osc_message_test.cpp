// OSC datagrams in and out: what liblo's layout and our bundle walk accept,
// and what they refuse whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bridge/osc/osc_message.h"
#include "tests/bridge/osc/osc_printers.h"

namespace quadrel::osc {
namespace {

// A string_view built from a plain literal stops at the first NUL, so callers pass an explicit
// length wherever the bytes contain zeros.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Appends the value big-endian, as OSC requires: 0x0000000C becomes 00 00 00 0C.
void putU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// Builds an OSC bundle: "#bundle\0", then an 8-byte time tag made of the words 0 and 1 (the 64-bit
// value 1, meaning "immediately"), then each element preceded by its 32-bit size. The header is
// therefore 16 bytes, and the first element's size sits in bytes 16 to 19.
std::vector<std::uint8_t> bundle(const std::vector<std::vector<std::uint8_t>>& elements) {
    std::vector<std::uint8_t> b = bytesOf(std::string_view("#bundle\0", 8));
    putU32(b, 0);
    putU32(b, 1);
    for (const auto& e : elements) {
        putU32(b, static_cast<std::uint32_t>(e.size()));
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// Every argument kind must decode equal to what was encoded, and describe prints the tag string;
// the booleans appear only as T and F tags, with no data bytes.
TEST(OscMessage, EveryArgumentTypeSurvivesTheRoundTrip) {
    const OscMessage m{"/quadrel/1/2/gain",
                       {OscArg::integer(-7), OscArg::real(40.5f), OscArg::text("digi adat3"),
                        OscArg::boolean(true), OscArg::boolean(false), OscArg::text("")}};
    const DecodeResult d = decodePacket(encodeMessage(m));
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0], m);
    EXPECT_EQ(describe(m), "/quadrel/1/2/gain ,ifsTFs -7 40.5 \"digi adat3\" T F \"\"");
}

// Nested bundles are flattened depth-first, so the inner bundle's messages come after "/a" in
// their own order.
TEST(OscMessage, BundlesAreOpenedInOrderAndNestedOnesToo) {
    const auto a = encodeMessage({"/a", {OscArg::integer(1)}});
    const auto b = encodeMessage({"/b", {}});
    const auto c = encodeMessage({"/c", {OscArg::text("x")}});
    const DecodeResult d = decodePacket(bundle({a, bundle({b, c})}));
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.messages.size(), 3u);
    EXPECT_EQ(d.messages[0].path, "/a");
    EXPECT_EQ(d.messages[1].path, "/b");
    EXPECT_EQ(d.messages[2].args, std::vector<OscArg>{OscArg::text("x")});
    // An empty bundle decodes as ok with no messages.
    EXPECT_TRUE(decodePacket(bundle({})).ok);  // an empty bundle holds nothing
}

// The path "/x" pads to 4 bytes. ",hdN" plus its NUL pads to 8, giving 12 bytes, and then the
// int64 42 is appended as seven zero bytes and 42.
TEST(OscMessage, WiderNumbersAreTakenAndOtherTypesKeptByTheirTag) {
    // ,hdN : a 64-bit int, a double and a nil.
    std::vector<std::uint8_t> m = bytesOf(std::string_view("/x\0\0,hdN\0\0\0\0", 12));
    for (int k = 0; k < 7; ++k) m.push_back(0);
    m.push_back(42);
    const double d = 2.5;
    std::uint64_t bits = 0;
    // memcpy takes the double's bits without breaking aliasing rules, and the loop writes them
    // most significant byte first.
    std::memcpy(&bits, &d, 8);
    for (int k = 7; k >= 0; --k) m.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    const DecodeResult r = decodePacket(m);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.messages[0].args.size(), 3u);
    // The 64-bit int arrives as a plain integer and the double as a float, so handlers see only
    // the narrower kinds.
    EXPECT_EQ(r.messages[0].args[0], OscArg::integer(42));
    EXPECT_EQ(r.messages[0].args[1], OscArg::real(2.5f));
    EXPECT_EQ(r.messages[0].args[2].tag, 'N');

    // A double no float can hold keeps its own tag (a handler refuses it).
    std::vector<std::uint8_t> huge = bytesOf(std::string_view("/x\0\0,d\0\0", 8));
    // 1e300 is far beyond float's range, so the decoder keeps the 'd' tag instead of narrowing.
    const double big = 1e300;
    std::memcpy(&bits, &big, 8);
    for (int k = 7; k >= 0; --k) huge.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    const DecodeResult h = decodePacket(huge);
    ASSERT_TRUE(h.ok) << h.error;
    EXPECT_EQ(h.messages[0].args[0].tag, 'd');
}

// For each broken datagram, the decoder refuses the whole datagram and returns no partial
// messages.
TEST(OscMessage, MalformedDatagramsAreRefusedWhole) {
    const auto good = encodeMessage({"/a", {OscArg::integer(1)}});
    std::vector<std::uint8_t> deep = good;
    // Wraps kMaxBundleDepth + 1 times, one level past the limit.
    for (int k = 0; k <= kMaxBundleDepth; ++k) deep = bundle({deep});
    std::vector<std::uint8_t> lying = bundle({good});
    // Byte 19 is the low byte of the first element's size, after the 16 header bytes. The "/a"
    // message is 12 bytes (4 path, 4 ",i" tags, 4 int), so its size becomes 16, or 11 in oddSize.
    lying[19] = static_cast<std::uint8_t>(lying[19] + 4);  // the element claims 4 bytes more
    std::vector<std::uint8_t> oddSize = bundle({good});
    oddSize[19] = static_cast<std::uint8_t>(oddSize[19] - 1);
    // The first element is valid, yet "nope" lacks a slash, and one bad element sinks the bundle.
    std::vector<std::uint8_t> badSecond = bundle({good, bytesOf("nope")});
    std::vector<std::uint8_t> shortArg = good;
    shortArg.resize(shortArg.size() - 4);  // the int is missing
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"no slash", bytesOf(std::string_view("abc\0", 4))},
        {"path not ended", bytesOf("/abc")},
        {"length not a multiple of 4", bytesOf(std::string_view("/ab\0\0", 5))},
        {"argument missing", shortArg},
        {"type tag without comma", bytesOf(std::string_view("/a\0\0i\0\0\0\0\0\0\x01", 12))},
        {"bundle header cut", bytesOf(std::string_view("#bundle\0\0\0", 10))},
        {"element larger than the bundle", lying},
        {"element size not a multiple of 4", oddSize},
        {"one bad element", badSecond},
        {"nested too deep", deep},
    };
    // A refusal must give ok false, no messages and a non-empty reason, all three together.
    for (const auto& c : cases) {
        const DecodeResult d = decodePacket(c.bytes);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_TRUE(d.messages.empty()) << c.what;
        EXPECT_FALSE(d.error.empty()) << c.what;
    }
}

// For every prefix length n, decoding the cut bytes must give at most the two messages that were
// built. Flipping each of the 8 bits of byte n must also give at most two messages, and ok must be
// true exactly when the error is empty.
TEST(OscMessage, EveryCutAndFlippedByteIsRefusedOrDecodedNeverMore) {
    const auto base = bundle({encodeMessage({"/quadrel/1/1/name", {OscArg::text("Kick"), OscArg::real(1)}}),
                              encodeMessage({"/quadrel/subscribe", {OscArg::integer(9000)}})});
    for (std::size_t n = 0; n < base.size(); ++n) {
        const std::span<const std::uint8_t> cut(base.data(), n);
        const DecodeResult d = decodePacket(cut);
        EXPECT_LE(d.messages.size(), 2u);
        for (int bit = 0; bit < 8; ++bit) {
            auto flipped = base;
            flipped[n] = static_cast<std::uint8_t>(flipped[n] ^ (1u << bit));
            const DecodeResult f = decodePacket(flipped);
            EXPECT_LE(f.messages.size(), 2u);
            EXPECT_EQ(f.ok, f.error.empty());
        }
    }
}

// 32 units × 4 channels make 128 meter messages, too many for one packet, so encodePackets splits
// them into bundles no larger than kSubscriberPacketBytes while keeping their order across
// packets.
TEST(OscMessage, ManyMessagesGoOutAsBundlesUnderTheLimit) {
    std::vector<OscMessage> meters;
    for (int u = 1; u <= 32; ++u)
        for (int c = 1; c <= 4; ++c)
            meters.push_back({"/quadrel/" + std::to_string(u) + "/" + std::to_string(c) + "/meter",
                              {OscArg::real(0.5f)}});
    const auto packets = encodePackets(meters, kSubscriberPacketBytes);
    ASSERT_GT(packets.size(), 1u);
    std::vector<OscMessage> back;
    for (const auto& p : packets) {
        EXPECT_LE(p.size(), kSubscriberPacketBytes);
        const DecodeResult d = decodePacket(p);
        ASSERT_TRUE(d.ok) << d.error;
        back.insert(back.end(), d.messages.begin(), d.messages.end());
    }
    EXPECT_EQ(back, meters);
    // One message goes alone, not in a bundle.
    const auto one = encodePackets(std::span(meters.data(), 1));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], encodeMessage(meters[0]));
}

}  // namespace
}  // namespace quadrel::osc
