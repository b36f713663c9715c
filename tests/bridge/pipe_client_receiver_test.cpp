// The plug-in side's receive step: value messages into the channel records,
// chunks reassembled into list messages, and tables that are never written
// past their ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/pipe_client_receiver.h"

namespace quadrel::bridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a whole list message for one unit from the given names.
Bytes listOf(int unit, const std::vector<std::string>& names) {
    return encodeListMessage(unit, 0, listPayload(names));
}

// The stored text up to its first 0x00, or the whole array if it has none, since strnlen is
// bounded by the array's size.
std::string textOf(const UnitNames& u) {
    return std::string(u.text.data(), strnlen(u.text.data(), u.text.size()));
}

// True when every channel record and every unit's text is still all zero, which shows that a
// receiver handing its data to a store keeps nothing of its own.
bool untouchedBy(const PipeClientReceiver& rx) {
    for (int g = 0; g < kMaxChannels; ++g) {
        const ChannelRecord& r = rx.channel(g);
        if (r.receivedMask != 0 || std::any_of(r.bytes.begin(), r.bytes.end(), [](std::uint8_t b) { return b != 0; }))
            return false;
    }
    for (int u = 0; u < kMaxUnits; ++u)
        if (rx.unit(u).names != 0 || rx.unit(u).text[0] != 0) return false;
    return true;
}

class PipeClientReceiverTest : public testing::Test {
protected:
    void value(int unit, int channel, int parameter, int v) {
        const ValueBytes b = encodeValueMessage(unit, channel, parameter, v);
        rx.receive(b);
    }
    // Splits the bytes into receive calls of `chunk` bytes, with a shorter last one: for example,
    // 20 bytes in chunks of 7 arrive as 7, 7 and 6.
    void feed(const Bytes& bytes, std::size_t chunk = kReadChunk) {
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            rx.receive(std::span(bytes).subspan(at, std::min(chunk, bytes.size() - at)));
    }
    bool untouched(int globalChannel) const {
        const ChannelRecord& r = rx.channel(globalChannel);
        return r.receivedMask == 0 &&
               std::all_of(r.bytes.begin(), r.bytes.end(), [](std::uint8_t b) { return b == 0; });
    }

    PipeClientReceiver rx;
};

TEST_F(PipeClientReceiverTest, ValueGoesToItsRecordByteAndSetsItsBit) {
    struct Case {
        int parameter;
        int value;
        std::size_t byte;
    };
    const Case cases[] = {
        {param::kEmulationPage, 5, 0}, {param::kEmulation, 90, 1}, {param::kGain, 80, 2},
        {param::kInput, 2, 3},         {param::kHarmonics, 15, 4}, {param::kLinkBus, 17, 9},
        {param::kSessionSaver, 2, 10}, {param::kMeter, 64, 11},   {param::kClipIndicator, 3, 12},
        {param::kSessionSaverIndicator, 2, 13},
    };
    for (const Case& c : cases) {
        PipeClientReceiver fresh;
        // Unit 5, channel 2 is global channel 5 × 4 + 2 = 22, with four records per unit.
        fresh.receive(encodeValueMessage(5, 2, c.parameter, c.value));
        const ChannelRecord& r = fresh.channel(5 * 4 + 2);
        ChannelRecord expected;
        // Each parameter has its own byte in the record, and only that byte holds the value sent.
        expected.bytes[c.byte] = static_cast<std::uint8_t>(c.value);
        // Each parameter sets the mask bit of its own number.
        expected.receivedMask = 1u << c.parameter;
        EXPECT_EQ(r.bytes, expected.bytes) << "parameter " << c.parameter;
        EXPECT_EQ(r.receivedMask, expected.receivedMask) << "parameter " << c.parameter;
        // Only channel 22's record gets a received bit.
        for (int g = 0; g < kMaxChannels; ++g)
            if (g != 5 * 4 + 2) {
                ASSERT_EQ(fresh.channel(g).receivedMask, 0u) << g;
            }
    }
}

TEST_F(PipeClientReceiverTest, SwitchesSpreadOverThreeBytes) {
    // The value's bits 0, 1 and 2 go to bytes 5, 6 and 7; 5 is bits 0 and 2.
    value(1, 1, param::kSwitches, 5);  // high impedance and phase invert
    EXPECT_EQ(rx.channel(5).bytes[5], 1);
    EXPECT_EQ(rx.channel(5).bytes[6], 0);
    EXPECT_EQ(rx.channel(5).bytes[7], 1);
    // A new value rewrites all three bytes, so bits that are now clear are cleared.
    value(1, 1, param::kSwitches, 2);  // high-pass only
    EXPECT_EQ(rx.channel(5).bytes[5], 0);
    EXPECT_EQ(rx.channel(5).bytes[6], 1);
    EXPECT_EQ(rx.channel(5).bytes[7], 0);
    // The mask has only the switches bit set, since the three bytes belong to one parameter.
    EXPECT_EQ(rx.channel(5).receivedMask, 1u << param::kSwitches);
}

TEST_F(PipeClientReceiverTest, PhantomPowerIsKeptAsOnOrOff) {
    // Wire values above 64 are kept as 1, and values of 64 and below are kept as 0.
    for (auto [wire, kept] : {std::pair{64, 0}, {65, 1}, {127, 1}, {0, 0}}) {
        value(0, 3, param::kPhantom, wire);
        EXPECT_EQ(rx.channel(3).bytes[8], kept) << wire;
    }
    EXPECT_EQ(rx.channel(3).receivedMask, 1u << param::kPhantom);
}

TEST_F(PipeClientReceiverTest, RequestResetAndClaimAreNotKept) {
    // Unit 2, channel 0 is global channel 8; none of these three parameters writes a byte there.
    for (int p : {param::kRequest, param::kReset, param::kClaim}) value(2, 0, p, 1);
    const auto& bytes = rx.channel(8).bytes;
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(PipeClientReceiverTest, FullChannelStateSetsTheBindingMask) {
    // The parameters give bits 0 to 6, 10, 11, 14 and 15, which together make 0xCC7F; the repeated
    // 5 changes nothing. Unit 31, channel 3 is global channel 127, the last record.
    for (int p : {0, 1, 2, 3, 5, 4, 5, 6, 10, 11, 14, 15}) value(31, 3, p, 1);
    EXPECT_EQ(rx.channel(127).receivedMask & 0xCC7Fu, 0xCC7Fu);
    // The neighbouring record is not touched.
    EXPECT_TRUE(untouched(126));
}

TEST_F(PipeClientReceiverTest, UnitCountReplySetsTheChannelCount) {
    value(0, 0, param::kPresence, presence::kHello);  // the echo is ignored
    EXPECT_EQ(rx.channelCount(), 0);
    // 63 is not a unit-count reply and is ignored like the echo.
    value(0, 0, param::kPresence, 63);
    EXPECT_EQ(rx.channelCount(), 0);
    value(0, 0, param::kPresence, presence::unitCountReply(3));
    // Three units of four channels give 12 channels.
    EXPECT_EQ(rx.channelCount(), 12);
    EXPECT_TRUE(untouched(0));  // presence sets no received bit
}

TEST_F(PipeClientReceiverTest, ChannelCountNeverExceedsTheRecords) {
    // Thirty-two units already fill all kMaxChannels records, 32 × 4.
    value(0, 0, param::kPresence, presence::unitCountReply(32));
    EXPECT_EQ(rx.channelCount(), kMaxChannels);
    value(0, 0, param::kPresence, presence::unitCountReply(63));  // more units than the pipe can address
    EXPECT_EQ(rx.channelCount(), kMaxChannels);
}

TEST_F(PipeClientReceiverTest, ListMessageBecomesTheUnitsText) {
    // The names are joined by line feeds: "FLAT\nA" is six characters, with its 0x00 at index 6.
    feed(encodeListMessage(0, 1, listPayload(std::vector<std::string>{"FLAT", "A"})));
    EXPECT_EQ(textOf(rx.unit(0)), "FLAT\nA");
    EXPECT_EQ(rx.unit(0).text[6], '\0');
    EXPECT_EQ(rx.unit(0).names, 2);
    // Only the unit named in the message has its text changed.
    EXPECT_EQ(textOf(rx.unit(1)), "");
}

TEST_F(PipeClientReceiverTest, EmptyPayloadGivesEmptyTextAndNoNames) {
    feed(listOf(2, {"FLAT", "B"}));
    // A payload that is only 0x00 clears the earlier names instead of keeping them.
    feed(encodeListMessage(2, 0, Bytes{0x00}));
    EXPECT_EQ(textOf(rx.unit(2)), "");
    EXPECT_EQ(rx.unit(2).names, 0);
}

TEST_F(PipeClientReceiverTest, ShorterListReplacesALongerOneWhole) {
    feed(listOf(7, {"FLAT", "Model one", "Model two"}));
    feed(listOf(7, {"FLAT"}));
    EXPECT_EQ(textOf(rx.unit(7)), "FLAT");
    EXPECT_EQ(rx.unit(7).names, 1);
    // Everything after the new "FLAT" is zero, so nothing of the longer list is left behind.
    EXPECT_TRUE(std::all_of(rx.unit(7).text.begin() + 4, rx.unit(7).text.end(), [](char c) { return c == 0; }));
}

TEST_F(PipeClientReceiverTest, ListReassemblesAcrossChunksOfAnySize) {
    const Bytes message = listOf(9, {"FLAT", "Alpha", "Beta"});
    // Chunks from one byte up to the whole message must all give the same text and count.
    for (std::size_t chunk : {1u, 2u, 3u, 7u, 512u}) {
        PipeClientReceiver fresh;
        for (std::size_t at = 0; at < message.size(); at += chunk)
            fresh.receive(std::span(message).subspan(at, std::min(chunk, message.size() - at)));
        EXPECT_EQ(textOf(fresh.unit(9)), "FLAT\nAlpha\nBeta") << "chunks of " << chunk;
        EXPECT_EQ(fresh.unit(9).names, 3) << "chunks of " << chunk;
    }
}

TEST_F(PipeClientReceiverTest, ValueMessageBetweenListPiecesIsHandledAtOnce) {
    const Bytes message = listOf(0, {"FLAT", "A"});
    rx.receive(std::span(message).first(3));  // 3 bytes, but no 0xB status: reassembled
    value(0, 1, param::kGain, 80);
    EXPECT_EQ(rx.channel(1).bytes[2], 80);
    // The value message in between leaves the partly built list alone, so the rest still completes
    // it.
    rx.receive(std::span(message).subspan(3));
    EXPECT_EQ(textOf(rx.unit(0)), "FLAT\nA");
}

TEST_F(PipeClientReceiverTest, RefusedListEmptiesTheBufferAndKeepsTheText) {
    feed(listOf(4, {"FLAT", "Kept"}));
    Bytes bad = listOf(4, {"FLAT", "Other"});
    // Byte 6 holds the unit number, and 32 is outside the unit table, so the whole message is
    // refused.
    bad[6] = 32;  // unit 32
    feed(bad);
    feed(Bytes{0x01, 0x02, kListEnd});  // stray bytes ending in 0xF7: not a list
    EXPECT_EQ(textOf(rx.unit(4)), "FLAT\nKept");
    // Because refused bytes are thrown away, the next list parses from its own start.
    feed(listOf(4, {"FLAT", "New"}));  // nothing of the refused ones is left in front
    EXPECT_EQ(textOf(rx.unit(4)), "FLAT\nNew");
}

TEST_F(PipeClientReceiverTest, BufferReaching2048BytesIsDropped) {
    // Four 512-byte chunks without 0xF7 would fill the buffer: all of it goes,
    // and the next list message starts on an empty buffer.
    const Bytes junk(512, 0x11);
    // 4 × 512 = 2048 bytes with no 0xF7 among them are dropped whole.
    for (int i = 0; i < 4; ++i) feed(junk);
    feed(listOf(1, {"FLAT", "After"}));
    EXPECT_EQ(textOf(rx.unit(1)), "FLAT\nAfter");
}

// A list message of the given total length for unit 6: FLAT, then names of
// five characters, then one name that pads the message to the length.
Bytes listMessageOfLength(std::size_t length, std::vector<std::string>* names) {
    names->assign({"FLAT"});
    // The payload is counted as it grows: four bytes for FLAT plus one and one more, then six
    // bytes for each five-character name N1000, N1001 and so on, with its separator.
    std::size_t payload = 4 + 1 + 1;
    int i = 0;
    // The loop stops with 15 to 20 bytes left, and the last name fills them minus one.
    while (length - kListOverhead - payload > 20) {
        names->push_back("N" + std::to_string(1000 + i++));
        payload += 6;
    }
    names->push_back(std::string(length - kListOverhead - payload - 1, 'z'));
    Bytes message = listOf(6, *names);
    // Checks that the arithmetic above really produced a message of the requested length.
    EXPECT_EQ(message.size(), length);
    return message;
}

TEST_F(PipeClientReceiverTest, LongestListThatFitsTheBufferIsTakenAndCut) {
    std::vector<std::string> names;
    // The longest message the reassembly buffer can hold is accepted, and its text is then cut to
    // fit.
    const Bytes message = listMessageOfLength(kReassemblySize - 1, &names);
    feed(message);
    const std::string text = textOf(rx.unit(6));
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), kUnitTextSize - 1);
    // Cut at a name boundary: the kept names are the list's first ones.
    const int kept = rx.unit(6).names;
    // The cut keeps more than FLAT but fewer names than were sent.
    ASSERT_GT(kept, 1);
    ASSERT_LT(kept, static_cast<int>(names.size()));
    std::string expected = names[0];
    for (int i = 1; i < kept; ++i) expected += "\n" + names[static_cast<std::size_t>(i)];
    EXPECT_EQ(text, expected);
    // As many as fit: the next name would not have left room for the 0x00.
    EXPECT_GT(text.size() + 1 + names[static_cast<std::size_t>(kept)].size(), kUnitTextSize - 1);
}

TEST_F(PipeClientReceiverTest, ListOf2048BytesIsDroppedWhole) {
    std::vector<std::string> names;
    feed(listOf(6, {"FLAT", "Before"}));
    // A message of exactly kReassemblySize bytes is dropped, and the earlier text stays.
    feed(listMessageOfLength(kReassemblySize, &names));
    EXPECT_EQ(textOf(rx.unit(6)), "FLAT\nBefore");
    // The dropped bytes leave nothing behind, so the next list is read normally.
    feed(listOf(6, {"FLAT", "After"}));
    EXPECT_EQ(textOf(rx.unit(6)), "FLAT\nAfter");
}

TEST_F(PipeClientReceiverTest, TextIsCutAtTheLastNameThatLeavesRoomForItsEnd) {
    // FLAT, a line feed and a name of n characters: 1279 characters still fit
    // with the closing 0x00, 1280 do not.
    struct Case {
        std::vector<std::string> names;
        int kept;
    };
    // FLAT, a line feed and 1274 x's make 1279 characters, which with the 0x00 fill the text
    // exactly; 1275 x's make 1280, and then only FLAT fits.
    const std::string fits(1274, 'x');
    const std::string tooLong(1275, 'x');
    const Case cases[] = {
        {{"FLAT", fits}, 2},
        {{"FLAT", fits, "B"}, 2},     // a line feed at 1279: cut there
        {{"FLAT", tooLong}, 1},
        {{"FLAT", tooLong, "B"}, 1},  // a line feed at 1280 is one too far
        {{"FLAT", std::string(1400, 'x')}, 1},
    };
    for (const Case& c : cases) {
        PipeClientReceiver fresh;
        const Bytes message = listOf(3, c.names);
        for (std::size_t at = 0; at < message.size(); at += kReadChunk)
            fresh.receive(std::span(message).subspan(at, std::min(kReadChunk, message.size() - at)));
        std::string expected = c.names[0];
        for (int i = 1; i < c.kept; ++i) expected += "\n" + c.names[static_cast<std::size_t>(i)];
        // The failure label gives the long name's length and the number of names.
        const std::string what = std::to_string(c.names[1].size()) + " + " + std::to_string(c.names.size());
        EXPECT_EQ(textOf(fresh.unit(3)), expected) << what;
        EXPECT_EQ(fresh.unit(3).names, c.kept) << what;
        // The last byte of the text is always 0x00, whichever case applies.
        EXPECT_EQ(fresh.unit(3).text.back(), '\0') << what;
    }
}

TEST_F(PipeClientReceiverTest, FirstNameTooLongForTheTextLeavesNoList) {
    // Only leading names are kept, so a first name that does not fit leaves nothing, not even the
    // FLAT after it.
    feed(listOf(3, {std::string(1300, 'y'), "FLAT"}));
    EXPECT_EQ(textOf(rx.unit(3)), "");
    EXPECT_EQ(rx.unit(3).names, 0);
}

TEST_F(PipeClientReceiverTest, IndicesOutsideTheTablesReachNoRecord) {
    // Out-of-range indices return a record that writes do not stick to: it still reads as zero
    // afterwards.
    for (int g : {-1, kMaxChannels, 1000}) {
        rx.channel(g).bytes.fill(0x55);
        rx.channel(g).receivedMask = ~0u;
        EXPECT_TRUE(untouched(g)) << g;
    }
    for (int u : {-1, kMaxUnits}) {
        rx.unit(u).names = 9;
        EXPECT_EQ(rx.unit(u).names, 0);
    }
    // No real record was reached by those writes.
    for (int g = 0; g < kMaxChannels; ++g) ASSERT_TRUE(untouched(g)) << g;
    for (int u = 0; u < kMaxUnits; ++u) ASSERT_EQ(rx.unit(u).names, 0) << u;
}

TEST_F(PipeClientReceiverTest, StoreWireValueLeavesTheMaskAlone) {
    ChannelRecord r;
    storeWireValue(r, param::kGain, 90);
    storeWireValue(r, param::kPhantom, 65);
    // Presence and parameter 16 write none of the bytes checked here.
    storeWireValue(r, param::kPresence, 70);
    storeWireValue(r, 16, 1);
    EXPECT_EQ(r.bytes[2], 90);
    EXPECT_EQ(r.bytes[8], 1);
    // storeWireValue writes only bytes; setting received bits is left to the receiver's value
    // path.
    EXPECT_EQ(r.receivedMask, 0u);
}

// Another keeper of the tables gets exactly what arrives, already checked and
// cut, and the receiver's own tables stay empty.
TEST(PipeClientReceiverStore, HandsValuesListsAndCountToTheStore) {
    struct Recording final : ReceivedStore {
        void value(int g, int p, int v) override { values.push_back({g, p, v}); }
        void list(int u, std::string_view text, int names) override {
            lists.push_back({u, std::string(text), names});
        }
        void channelCount(int channels) override { counts.push_back(channels); }
        std::vector<std::array<int, 3>> values;
        std::vector<ListText> lists;
        std::vector<int> counts;
    } store;
    // Constructed with a store, the receiver hands everything to it instead of filling its own
    // tables.
    PipeClientReceiver rx(store);
    rx.receive(encodeValueMessage(5, 2, param::kGain, 80));
    rx.receive(encodeValueMessage(0, 0, param::kPresence, 2));    // hello echo: nothing
    rx.receive(encodeValueMessage(0, 0, param::kPresence, 127));  // 63 units: 128 channels at most
    rx.receive(listOf(3, {"FLAT", "A"}));
    const std::vector<std::string> many(150, "NameOfEleven");  // 1950 bytes: cut to fit the unit's text
    rx.receive(listOf(4, many));

    // Only the gain value reaches the store, on global channel 22; the presence messages do not.
    EXPECT_EQ(store.values, (std::vector<std::array<int, 3>>{{22, param::kGain, 80}}));
    // The reply of 127 is clamped to kMaxChannels before it is handed on.
    EXPECT_EQ(store.counts, std::vector<int>{kMaxChannels});
    ASSERT_EQ(store.lists.size(), 2u);
    EXPECT_EQ(store.lists[0], (ListText{3, "FLAT\nA", 2}));
    EXPECT_EQ(store.lists[1].unit, 4);
    EXPECT_EQ(store.lists[1].names, 98);  // 98 names of 12 + 1 bytes fill 1273 bytes, 99 would not fit
    // 98 names of 12 characters with 97 line feeds between them: 98 × 13 − 1 = 1273.
    EXPECT_EQ(store.lists[1].text.size(), 98u * 13 - 1);
    // The receiver's own count and tables stay empty when a store is used.
    EXPECT_EQ(rx.channelCount(), 0);
    EXPECT_TRUE(untouchedBy(rx));
}

TEST(PipeClientReceiverStore, StoredBytesMatchStoreWireValue) {
    // The loop runs from one below the first parameter to kCount itself, so out-of-range numbers
    // at both ends are checked too.
    for (int parameter = -1; parameter <= param::kCount; ++parameter)
        for (int value : {0, 1, 2, 5, 7, 64, 65, 127}) {
            ChannelRecord direct;
            storeWireValue(direct, parameter, value);
            ChannelRecord viaBytes;
            const StoredBytes stored = storedBytes(parameter, value);
            // Applying the listed index and value pairs must give the same bytes as
            // storeWireValue.
            for (int i = 0; i < stored.count; ++i)
                viaBytes.bytes[stored.index[static_cast<std::size_t>(i)]] = stored.value[static_cast<std::size_t>(i)];
            EXPECT_EQ(direct.bytes, viaBytes.bytes) << parameter << " " << value;
        }
    // The switches parameter writes three bytes, while a claim writes none.
    EXPECT_EQ(storedBytes(param::kSwitches, 5).count, 3);
    EXPECT_EQ(storedBytes(param::kClaim, 1).count, 0);
}

}  // namespace
}  // namespace quadrel::bridge
