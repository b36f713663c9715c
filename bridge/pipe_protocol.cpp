/*
 * Turns values, requests and emulation name lists into the pipe's byte messages and back, and maps
 * each parameter between the decoded form the server keeps and the 7-bit form on the wire. A value
 * message packs unit, channel, parameter and value into three bytes whose two data bytes stay
 * below 0x80. A list message wraps a payload of zero-terminated names in a fixed header, the unit
 * and channel, a 14-bit checksum and 0xF7. The encoders mask or cast rather than refuse, while the
 * decoders and the per-parameter mappings return nothing for anything out of shape or range, which
 * the caller takes as a drop. No function here keeps state.
 */
#include "bridge/pipe_protocol.h"

namespace quadrel::bridge {

// Example: unit 5, channel 2, parameter 3, value 100 gives 0xB2 (unit bits 4-1), 0x63 (unit bit 0
// at 64, channel 2 at 32, parameter 3) and 100; the second byte tops out at 127.
ValueBytes encodeValueMessage(int unit, int channel, int parameter, int value) {
    const auto u = static_cast<unsigned>(unit);
    return {static_cast<std::uint8_t>(0xB0u | ((u >> 1) & 0x0Fu)),
            static_cast<std::uint8_t>(((u & 1u) << 6) | ((static_cast<unsigned>(channel) & 3u) << 4) |
                                      (static_cast<unsigned>(parameter) & 0x0Fu)),
            static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0x7Fu)};
}

std::optional<ValueMessage> decodeValueMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kValueMessageSize || (bytes[0] & 0xF0u) != 0xB0u) return std::nullopt;
    ValueMessage m;
    // Reverses the encoder: 0xB2, 0x63 gives unit 2 * 2 + 1 = 5, channel 2, parameter 3.
    m.unit = (bytes[0] & 0x0F) * 2 + ((bytes[1] >> 6) & 1);
    m.channel = (bytes[1] >> 4) & 3;
    m.parameter = bytes[1] & 0x0F;
    m.value = bytes[2] & 0x7F;
    return m;
}

std::vector<std::uint8_t> listPayload(std::span<const std::string> names) {
    std::vector<std::uint8_t> payload;
    for (const std::string& name : names) {
        payload.insert(payload.end(), name.begin(), name.end());
        payload.push_back(0x00);
    }
    // The extra 0x00 ends the payload, so an empty name list still gives one byte.
    payload.push_back(0x00);
    return payload;
}

std::vector<std::uint8_t> encodeListMessage(int unit, int channel,
                                            std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> m(kListHeader.begin(), kListHeader.end());
    m.push_back(static_cast<std::uint8_t>(unit));
    m.push_back(static_cast<std::uint8_t>(channel));
    m.push_back(0x00);
    m.insert(m.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    // The sum skips 0xF0 and runs over the rest of the header, unit, channel, the 0x00 and the
    // payload; a sum of 300, for example, goes out as 2 then 44.
    for (std::size_t i = 1; i < m.size(); ++i) sum += m[i];
    m.push_back(static_cast<std::uint8_t>((sum >> 7) & 0x7Fu));
    m.push_back(static_cast<std::uint8_t>(sum & 0x7Fu));
    m.push_back(kListEnd);
    return m;
}

std::optional<ListText> decodeListMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMinListMessage) return std::nullopt;
    for (std::size_t i = 0; i < kListHeader.size(); ++i)
        if (bytes[i] != kListHeader[i]) return std::nullopt;
    if (bytes.back() != kListEnd || bytes[6] >= kMaxUnits) return std::nullopt;
    ListText list;
    list.unit = bytes[6];
    // Example: names A and BC make the payload A 0 B C 0 0, 18 bytes in all; n is 6, the 5 bytes
    // read give text "A\nBC" after the pop, with names 2.
    const std::size_t n = bytes.size() - kListOverhead;  // payload length, at least 1
    const auto payload = bytes.subspan(9, n - 1);          // without the final 0x00
    for (std::uint8_t b : payload) {
        if (b == 0x00) {
            list.text.push_back('\n');
            ++list.names;
        } else {
            list.text.push_back(static_cast<char>(b));
        }
    }
    if (!list.text.empty()) list.text.pop_back();
    return list;
}

namespace {
constexpr bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }
// v + offset when v is within lo-hi, else nothing.
constexpr std::optional<int> ifWithin(int v, int lo, int hi, int offset = 0) {
    return within(v, lo, hi) ? std::optional<int>(v + offset) : std::nullopt;
}
}  // namespace

std::optional<int> encodeToPlugin(int parameter, int decoded) {
    auto in = [decoded](int lo, int hi) { return ifWithin(decoded, lo, hi); };
    // flag maps 0/1 to offset/offset + 1: phantom 0/1 goes out as 64/65, session saver as 1/2.
    auto flag = [decoded](int offset) { return ifWithin(decoded, 0, 1, offset); };
    switch (parameter) {
    case param::kEmulationPage:
    case param::kEmulation: return in(0, 127);
    // Gain is held in its wire form already, so it passes through unchanged when within 38-104.
    case param::kGain: return in(kMicGainOffset, kMicGainOffset + kMaxMicGainCode);
    case param::kInput: return in(0, 2);
    case param::kHarmonics: return in(0, 15);
    case param::kSwitches: return in(0, 7);
    case param::kPhantom: return flag(kPhantomOffWire);
    case param::kLinkBus:
        if (decoded == 0) return kNoLinkWire;
        return in(1, 16);
    case param::kSessionSaver: return flag(1);
    case param::kMeter: return in(0, 64);
    case param::kClipIndicator:
        // Clip state 0-2 goes out as 1-3.
        return ifWithin(decoded, 0, 2, 1);
    case param::kSessionSaverIndicator: return flag(1);
    default: return std::nullopt;
    }
}

std::optional<int> decodeFromPlugin(int parameter, int wire) {
    auto in = [wire](int lo, int hi) { return ifWithin(wire, lo, hi); };
    switch (parameter) {
    case param::kEmulationPage:
    case param::kEmulation: return in(0, 127);
    case param::kGain: return in(kMicGainOffset, kMicGainOffset + kMaxMicGainCode);
    case param::kInput: return in(0, 2);
    case param::kHarmonics: return in(0, 15);
    case param::kSwitches: return in(0, 7);
    case param::kPhantom:
        if (wire == kPhantomOffWire) return 0;
        if (wire == kPhantomOnWire) return 1;
        return std::nullopt;
    case param::kRequest: return in(0, 1);
    case param::kReset: return in(1, 1);
    case param::kPresence: return in(1, 64);
    case param::kLinkBus:
        if (wire == kNoLinkWire) return 0;
        return in(1, 16);
    case param::kSessionSaver:
        if (wire == 1) return 0;
        if (wire == 2) return 1;
        return std::nullopt;
    case param::kClaim: return in(0, 127);  // accepted, without effect
    case param::kClipIndicator:
    case param::kSessionSaverIndicator:
        if (wire == 1) return 0;  // clear
        return std::nullopt;
    default: return std::nullopt;  // the meter, and anything else
    }
}

// Example: wire 50 is mic code 12, but on a line input it is below 54 and refused; wire 96 is line
// code 42.
std::optional<int> gainFromWire(bool micInput, int wire) {
    if (micInput) {
        if (!within(wire, kMicGainOffset, kMicGainOffset + kMaxMicGainCode)) return std::nullopt;
        return wire - kMicGainOffset;
    }
    if (!within(wire, kLineGainOffset, kLineGainOffset + kMaxLineGainCode)) return std::nullopt;
    return wire - kLineGainOffset;
}

}  // namespace quadrel::bridge
