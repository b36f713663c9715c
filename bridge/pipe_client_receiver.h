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

// Stores a wire value of a pipe parameter into a record as a received value
// is stored, without touching the received mask (the plug-in also stores what
// it sends this way). Parameters 7, 8, 9 and 13 are not kept.
void storeWireValue(ChannelRecord& record, int parameter, int value);

class PipeClientReceiver {
public:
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
    ChannelRecord nowhereChannel_{};
    UnitNames nowhereUnit_{};
};

}  // namespace quadrel::bridge
