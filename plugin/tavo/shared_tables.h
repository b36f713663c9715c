// The tables the plug-in's reader thread writes and its host threads read
// and write: 128 channel records, 32 unit lists and the channel count. Every
// value is an atomic byte or word written whole, and nothing is locked, so
// a reader sees each value either before or after a change. A unit's list is
// published by its first character, written last: once a host thread sees a
// non-empty text, the rest of that text and its name count are there.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "bridge/pipe_client_receiver.h"
#include "plugin/tavo/channel_ports.h"

namespace quadrel::plugin {

class SharedTables final : public bridge::ReceivedStore {
public:
    SharedTables() = default;
    SharedTables(const SharedTables&) = delete;
    SharedTables& operator=(const SharedTables&) = delete;

    // ---- Written by the reader thread (bridge::ReceivedStore) ----
    void value(int globalChannel, int parameter, int value) override;
    void list(int unit, std::string_view text, int names) override;
    void channelCount(int channels) override;

    // ---- Host threads ----
    // -1 until the unit-count reply arrived.
    int channelCount() const { return channelCount_.load(std::memory_order_acquire); }
    // A copy of a channel's record; an index outside 0-127 gives an empty one.
    bridge::ChannelRecord state(int globalChannel) const;
    // Stores a value as a received one is stored, without its received bit.
    void storeSent(int globalChannel, int parameter, int value);
    void clearReceivedMask(int globalChannel);
    void clearReceivedBit(int globalChannel, int parameter);
    // True when every bit of `mask` has been received for the channel.
    bool received(int globalChannel, std::uint32_t mask) const;
    // Empties a unit's list (text and count).
    void clearList(int unit);
    bool hasList(int unit) const;
    // The unit's list; an empty text gives 0 names.
    UnitNamesText unitNames(int unit) const;

private:
    struct Record {
        std::array<std::atomic<std::uint8_t>, 14> bytes{};
        std::atomic<std::uint32_t> receivedMask{0};
    };
    struct Unit {
        std::array<std::atomic<char>, bridge::kUnitTextSize> text{};
        std::atomic<int> names{0};
    };
    Record* record(int globalChannel);
    const Record* record(int globalChannel) const;
    void store(Record& r, int parameter, int value);

    std::array<Record, bridge::kMaxChannels> records_{};
    std::array<Unit, bridge::kMaxUnits> units_{};
    std::atomic<int> channelCount_{-1};
};

}  // namespace quadrel::plugin
