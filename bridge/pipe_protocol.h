// The pipe between Orvalink and the Tavo plug-in: one 3-byte value message
// for every value and request, and one list message (0xF0 ... 0xF7) carrying
// a unit's emulation names. Both ends encode and decode here, so they agree
// by construction. Nothing here knows about units or sockets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quadrel::bridge {

// The socket's file name in the runtime folder.
inline constexpr std::string_view kPipeName = "Orvalink";

inline constexpr int kMaxUnits = 32;  // the pipe carries 5 bits of unit index
inline constexpr int kChannelsPerUnit = 4;
inline constexpr int kMaxChannels = kMaxUnits * kChannelsPerUnit;  // 128
inline constexpr std::size_t kValueMessageSize = 3;

// Pipe parameters.
namespace param {
inline constexpr int kEmulationPage = 0;
inline constexpr int kEmulation = 1;
inline constexpr int kGain = 2;
inline constexpr int kInput = 3;
inline constexpr int kHarmonics = 4;
inline constexpr int kSwitches = 5;
inline constexpr int kPhantom = 6;
inline constexpr int kRequest = 7;
inline constexpr int kReset = 8;
inline constexpr int kPresence = 9;
inline constexpr int kLinkBus = 10;
inline constexpr int kSessionSaver = 11;
inline constexpr int kMeter = 12;
inline constexpr int kClaim = 13;
inline constexpr int kClipIndicator = 14;
inline constexpr int kSessionSaverIndicator = 15;
inline constexpr int kCount = 16;
}  // namespace param

// Values of parameter 9 (presence).
namespace presence {
inline constexpr int kIdentify = 1;
inline constexpr int kHello = 2;  // 2-63 from the plug-in; 2 is the echo
inline constexpr int kGoodbye = 64;
constexpr int unitCountReply(int units) { return 64 + units; }
}  // namespace presence

// Values of parameter 7 (request) and 13 (claim).
namespace request {
inline constexpr int kState = 0;
inline constexpr int kList = 1;
}  // namespace request
namespace claim {
inline constexpr int kClaim = 1;
inline constexpr int kRelease = 2;
}  // namespace claim

inline constexpr int kNoLinkWire = 17;  // parameter 10: no link
inline constexpr int kPhantomOffWire = 64;
inline constexpr int kPhantomOnWire = 65;
inline constexpr int kMicGainOffset = 38;   // mic gain code + 38
inline constexpr int kLineGainOffset = 54;  // line/digital gain code + 54
inline constexpr int kMaxMicGainCode = 66;
inline constexpr int kMaxLineGainCode = 42;

// Switch bits of parameter 5.
namespace switches {
inline constexpr int kHighImpedance = 1;
inline constexpr int kHighPass = 2;
inline constexpr int kPhaseInvert = 4;
}  // namespace switches

struct ValueMessage {
    int unit = 0;       // 0-31
    int channel = 0;    // 0-3
    int parameter = 0;  // 0-15
    int value = 0;      // 0-127
    bool operator==(const ValueMessage&) const = default;
};

using ValueBytes = std::array<std::uint8_t, kValueMessageSize>;

// The unit index keeps its low 5 bits, the channel 2, the parameter 4 and the
// value 7: the sender masks, the receiver never sees more.
ValueBytes encodeValueMessage(int unit, int channel, int parameter, int value);
inline ValueBytes encodeValueMessage(const ValueMessage& m) {
    return encodeValueMessage(m.unit, m.channel, m.parameter, m.value);
}
// Exactly three bytes with 0xB in the high nibble of the first; else nothing.
std::optional<ValueMessage> decodeValueMessage(std::span<const std::uint8_t> bytes);

// The three bytes of a value message as the pipe thread hands them to the
// main thread (msg::kPipeInput): byte 0 + byte 1 * 256 + byte 2 * 65536.
constexpr std::uint32_t packValueBytes(const ValueBytes& b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16);
}
constexpr ValueBytes unpackValueBytes(std::uint32_t packed) {
    return {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed >> 16)};
}

// --- List message -----------------------------------------------------------

inline constexpr std::array<std::uint8_t, 6> kListHeader = {0xF0, 0x00, 0x66, 0x3B, 0x21, 0x45};
inline constexpr std::uint8_t kListEnd = 0xF7;
inline constexpr std::size_t kListOverhead = 12;  // header, unit, channel, 0x00, checksum, end
inline constexpr std::size_t kMinListMessage = 13;

// The payload: each name followed by 0x00, then one more 0x00.
std::vector<std::uint8_t> listPayload(std::span<const std::string> names);
// The whole message around a payload. The checksum is the plain sum of
// bytes 1 to 8 + n, of which the low 14 bits are sent, high 7 first.
std::vector<std::uint8_t> encodeListMessage(int unit, int channel,
                                            std::span<const std::uint8_t> payload);

struct ListText {
    int unit = 0;
    std::string text;  // names separated by line feeds, no terminator
    int names = 0;
    bool operator==(const ListText&) const = default;
};
// The client's reading: refused when shorter than 13 bytes, without the list
// header, without 0xF7 at the end, or for a unit index of 32 or more. The
// checksum and bytes 7 and 8 are not checked. Of the payload the last 0x00
// is dropped, every other 0x00 becomes a line feed and counts as a name, and
// the last character goes (it is the line feed after the last name).
std::optional<ListText> decodeListMessage(std::span<const std::uint8_t> bytes);

// --- Per-parameter values ---------------------------------------------------
//
// Each parameter has a decoded form (what the server's last-sent table holds:
// input 0-2, phantom power 0/1, link 0-16 with 0 no link, session saver 0/1,
// clip state 0-2, session-saver indicator 0/1, the others as they are) and a
// wire form (the 7-bit value on the pipe).

// What the server sends for a decoded value, or nothing when the value is out
// of the parameter's range (then nothing is sent). Parameters 7, 8, 9 and 13
// are never sent this way.
std::optional<int> encodeToPlugin(int parameter, int decoded);

// What the server makes of a value from the plug-in, or nothing when the
// message is to be dropped. Gain is checked against 38-104 here; whether a
// line or digital input takes it (54-96) depends on the channel. Parameter 9:
// 1 identify, 2-63 hello, 64 goodbye. Parameter 12 is always refused.
std::optional<int> decodeFromPlugin(int parameter, int wire);

// Gain on the wire: the mic gain code + 38, the line/digital gain code + 54.
constexpr int gainToWire(bool micInput, int code) {
    return code + (micInput ? kMicGainOffset : kLineGainOffset);
}
// The gain code a wire value gives on an input, or nothing when the input
// cannot take it.
std::optional<int> gainFromWire(bool micInput, int wire);

}  // namespace quadrel::bridge
