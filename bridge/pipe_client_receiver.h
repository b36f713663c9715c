// The plug-in side's receive step: what the reader thread does with each
// chunk it reads from the pipe (at most 512 bytes a read). A 3-byte value
// message goes into the channel records at once; anything else is reassembled
// (at most 2047 bytes) until a chunk holding 0xF7 completes a list message,
// whose names become the unit's text. No threads here: the reader calls
// receive(), the host's threads read the tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "bridge/pipe_protocol.h"

namespace quadrel::bridge {

inline constexpr std::size_t kReadChunk = 512;
inline constexpr std::size_t kReassemblySize = 2048;
inline constexpr std::size_t kUnitTextSize = 1280;  // per unit, with its 0x00

// One channel's values as the plug-in keeps them (wire values).
struct ChannelRecord {
    std::array<std::uint8_t, 14> bytes{};  // see the byte column of the pipe parameters
    std::uint32_t receivedMask = 0;        // bit p: a value of parameter p arrived (not 9)
};

struct UnitNames {
    std::array<char, kUnitTextSize> text{};  // line feeds between names, ends with 0x00
    int names = 0;
};

// The record bytes a wire value of a pipe parameter goes into, and what each
// becomes: one byte for most parameters, three for the switches, none for
// parameters 7, 8, 9 and 13 (and anything outside 0-15).
struct StoredBytes {
    std::array<std::uint8_t, 3> index{};
    std::array<std::uint8_t, 3> value{};
    int count = 0;
};
StoredBytes storedBytes(int parameter, int value);

// Stores a wire value of a pipe parameter into a record as a received value
// is stored, without touching the received mask (the plug-in also stores what
// it sends this way). Parameters 7, 8, 9 and 13 are not kept.
void storeWireValue(ChannelRecord& record, int parameter, int value);

// Where the receive step keeps what it takes from the pipe, when not in the
// receiver's own tables: the plug-in keeps tables that its host threads read
// while the reader thread writes them.
class ReceivedStore {
public:
    virtual ~ReceivedStore() = default;
    // A value message for channel 0-127, parameter 0-15 other than 9: store
    // it (storedBytes) and set bit `parameter` of the received mask.
    virtual void value(int globalChannel, int parameter, int value) = 0;
    // A unit's list (unit 0-31), already cut to at most kUnitTextSize - 1
    // characters, with its number of names.
    virtual void list(int unit, std::string_view text, int names) = 0;
    // The unit-count reply: channels, at most kMaxChannels.
    virtual void channelCount(int channels) = 0;
};

class PipeClientReceiver {
public:
    // Keeps what arrives in its own tables.
    PipeClientReceiver() = default;
    // Hands what arrives to `store` instead; its own tables stay empty.
    explicit PipeClientReceiver(ReceivedStore& store) : store_(&store) {}

    // One chunk as read from the pipe.
    void receive(std::span<const std::uint8_t> chunk);

    // An index outside the tables (0-127 channels, 0-31 units) gives an empty
    // record that belongs to nothing: what is written there is lost.
    const ChannelRecord& channel(int globalChannel) const;
    ChannelRecord& channel(int globalChannel);
    const UnitNames& unit(int unitIndex) const;
    UnitNames& unit(int unitIndex);
    // Channels the server offers: 4 x units from its unit-count reply, at most
    // the 128 the records hold; 0 until then.
    int channelCount() const { return channelCount_; }

private:
    void valueMessage(const ValueMessage& m);
    void listMessage(std::span<const std::uint8_t> bytes);

    std::array<ChannelRecord, kMaxChannels> channels_{};
    std::array<UnitNames, kMaxUnits> units_{};
    std::array<std::uint8_t, kReassemblySize> buffer_{};
    std::size_t buffered_ = 0;
    int channelCount_ = 0;
    ReceivedStore* store_ = nullptr;
    ChannelRecord nowhereChannel_{};
    UnitNames nowhereUnit_{};
};

}  // namespace quadrel::bridge
