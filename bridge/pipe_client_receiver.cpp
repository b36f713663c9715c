#include "bridge/pipe_client_receiver.h"

#include <algorithm>
#include <string_view>

namespace quadrel::bridge {

namespace {

// The record byte each parameter is kept in; -1: not kept (5 and 6 have
// their own rules below).
constexpr std::array<int, param::kCount> kRecordByte = {
    0, 1, 2, 3, 4, -1, -1, -1,      // parameters 0-7
    -1, -1, 9, 10, 11, -1, 12, 13,  // parameters 8-15
};

}  // namespace

StoredBytes storedBytes(int parameter, int value) {
    const auto v = static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0x7Fu);
    StoredBytes out;
    auto put = [&out](int at, std::uint8_t b) {
        out.index[static_cast<std::size_t>(out.count)] = static_cast<std::uint8_t>(at);
        out.value[static_cast<std::size_t>(out.count)] = b;
        ++out.count;
    };
    switch (parameter) {
    case param::kSwitches:
        put(5, v & switches::kHighImpedance ? 1 : 0);
        put(6, v & switches::kHighPass ? 1 : 0);
        put(7, v & switches::kPhaseInvert ? 1 : 0);
        break;
    case param::kPhantom: put(8, v >= kPhantomOnWire ? 1 : 0); break;
    default:
        if (parameter < 0 || parameter >= param::kCount) break;
        if (const int at = kRecordByte[static_cast<std::size_t>(parameter)]; at >= 0) put(at, v);
        break;
    }
    return out;
}

void storeWireValue(ChannelRecord& record, int parameter, int value) {
    const StoredBytes stored = storedBytes(parameter, value);
    for (int i = 0; i < stored.count; ++i)
        record.bytes[stored.index[static_cast<std::size_t>(i)]] = stored.value[static_cast<std::size_t>(i)];
}

void PipeClientReceiver::receive(std::span<const std::uint8_t> chunk) {
    if (chunk.size() == kValueMessageSize) {
        if (const auto m = decodeValueMessage(chunk)) {
            valueMessage(*m);
            return;
        }
    }
    // Reassembly keeps at most 2047 bytes: a chunk that would fill the buffer
    // throws away everything gathered so far along with itself.
    if (chunk.size() >= kReassemblySize - buffered_) {
        buffered_ = 0;
        return;
    }
    std::copy(chunk.begin(), chunk.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(buffered_));
    buffered_ += chunk.size();
    if (std::find(chunk.begin(), chunk.end(), kListEnd) != chunk.end()) {
        const std::size_t length = buffered_;
        buffered_ = 0;
        listMessage(std::span<const std::uint8_t>(buffer_.data(), length));
    }
}

void PipeClientReceiver::valueMessage(const ValueMessage& m) {
    if (m.parameter == param::kPresence) {
        // Hello echoes (below 64) are ignored; the unit-count reply sets the
        // channel count, but never beyond the channels the records hold.
        if (m.value >= presence::kGoodbye) {
            const int channels = std::min(m.value * kChannelsPerUnit - 256, kMaxChannels);
            if (store_)
                store_->channelCount(channels);
            else
                channelCount_ = channels;
        }
        return;
    }
    // A decoded message always addresses one of the 128 records; anything
    // else would be dropped rather than written past them.
    if (m.unit < 0 || m.unit >= kMaxUnits || m.channel < 0 || m.channel >= kChannelsPerUnit ||
        m.parameter < 0 || m.parameter >= param::kCount)
        return;
    const int globalChannel = m.unit * kChannelsPerUnit + m.channel;
    if (store_) {
        store_->value(globalChannel, m.parameter, m.value);
        return;
    }
    ChannelRecord& record = channels_[static_cast<std::size_t>(globalChannel)];
    storeWireValue(record, m.parameter, m.value);
    record.receivedMask |= 1u << m.parameter;
}

void PipeClientReceiver::listMessage(std::span<const std::uint8_t> bytes) {
    const auto list = decodeListMessage(bytes);
    if (!list || list->unit < 0 || list->unit >= kMaxUnits) return;

    std::string_view kept = list->text;
    int names = list->names;
    if (kept.size() >= kUnitTextSize) {
        // A list longer than the unit's text is cut after the last whole name
        // that still leaves room for the closing 0x00; the count follows what
        // is kept. A first name too long for the text leaves the list empty.
        const std::size_t cut = kept.rfind('\n', kUnitTextSize - 1);
        if (cut == std::string_view::npos) {
            kept = {};
            names = 0;
        } else {
            kept = kept.substr(0, cut);
            names = static_cast<int>(std::count(kept.begin(), kept.end(), '\n')) + 1;
        }
    }

    if (store_) {
        store_->list(list->unit, kept, names);
        return;
    }
    // The text is at most 1279 characters, so its last byte stays 0x00 and a
    // reader looking for the end never leaves the array.
    UnitNames& unit = units_[static_cast<std::size_t>(list->unit)];
    unit.names = names;
    std::copy(kept.begin(), kept.end(), unit.text.begin());
    std::fill(unit.text.begin() + static_cast<std::ptrdiff_t>(kept.size()), unit.text.end(), '\0');
}

const ChannelRecord& PipeClientReceiver::channel(int globalChannel) const {
    static const ChannelRecord empty{};
    if (globalChannel < 0 || globalChannel >= kMaxChannels) return empty;
    return channels_[static_cast<std::size_t>(globalChannel)];
}

ChannelRecord& PipeClientReceiver::channel(int globalChannel) {
    if (globalChannel < 0 || globalChannel >= kMaxChannels) {
        nowhereChannel_ = {};
        return nowhereChannel_;
    }
    return channels_[static_cast<std::size_t>(globalChannel)];
}

const UnitNames& PipeClientReceiver::unit(int unitIndex) const {
    static const UnitNames empty{};
    if (unitIndex < 0 || unitIndex >= kMaxUnits) return empty;
    return units_[static_cast<std::size_t>(unitIndex)];
}

UnitNames& PipeClientReceiver::unit(int unitIndex) {
    if (unitIndex < 0 || unitIndex >= kMaxUnits) {
        nowhereUnit_ = {};
        return nowhereUnit_;
    }
    return units_[static_cast<std::size_t>(unitIndex)];
}

}  // namespace quadrel::bridge
