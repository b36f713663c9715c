// OSC messages as the remote control handles them: an address and a list of
// arguments of the few types it understands, decoded from one received
// datagram (a message or a bundle of them, bundles nested at most four deep)
// and encoded into datagrams to send. liblo does the message layout; the
// bundle frame is walked here, bounds-checked, so a bundle that lies about
// its sizes is refused whole.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quadrel::osc {

struct OscArg {
    // The OSC type tag: 'i' int32, 'f' float32, 's' string, 'T' true, 'F'
    // false; anything else received is kept as its tag alone, so a handler
    // can say which type it did not expect.
    char tag = 'i';
    std::int32_t i = 0;
    float f = 0.0f;
    std::string s;

    static OscArg integer(std::int32_t v) { return OscArg{'i', v, 0.0f, {}}; }
    static OscArg real(float v) { return OscArg{'f', 0, v, {}}; }
    static OscArg text(std::string v) { return OscArg{'s', 0, 0.0f, std::move(v)}; }
    static OscArg boolean(bool v) { return OscArg{v ? 'T' : 'F', 0, 0.0f, {}}; }
    bool operator==(const OscArg&) const = default;
};

struct OscMessage {
    std::string path;
    std::vector<OscArg> args;
    bool operator==(const OscMessage&) const = default;
};

inline constexpr int kMaxBundleDepth = 4;
// The largest datagram the server takes or makes. Subscribers' datagrams are
// cut well below it (kSubscriberPacketBytes) so none is fragmented on an
// ordinary Ethernet path.
inline constexpr std::size_t kMaxPacketBytes = 65507;
inline constexpr std::size_t kSubscriberPacketBytes = 1400;

struct DecodeResult {
    bool ok = false;
    std::string error;                  // why the packet was refused
    std::vector<OscMessage> messages;   // in the order the packet holds them
};

// One datagram: a message, or a bundle whose elements are messages or
// bundles. Refused whole when any part is malformed.
DecodeResult decodePacket(std::span<const std::uint8_t> bytes);

// One message as a datagram.
std::vector<std::uint8_t> encodeMessage(const OscMessage& message);
// Messages as datagrams of at most `limit` bytes each: one message alone as
// itself, several as bundles (time tag "now"). A message too large for any
// datagram is left out.
std::vector<std::vector<std::uint8_t>> encodePackets(std::span<const OscMessage> messages,
                                                     std::size_t limit = kSubscriberPacketBytes);

// "/path ,types args" for traces and tests: 1 2.5 "text" T F.
std::string describe(const OscMessage& message);

}  // namespace quadrel::osc
