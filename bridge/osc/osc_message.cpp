/*
 * Decodes one received datagram into a list of OscMessage values and encodes messages into
 * datagrams, with liblo laying out each single message. decodePacket checks the size, then
 * decodeElement walks bundle frames recursively, reading each element's big-endian size before
 * handing plain messages to decodeMessage. decodeMessage copies each argument out of liblo's
 * parsed message into an OscArg, folding 'S', 'h' and 'd' into s, i and f where they fit. On the
 * way out, encodePackets serialises each message and packs them into bundles up to a byte limit.
 * Any decoding error clears every message gathered, so a packet is taken whole or not at all.
 */
#include "bridge/osc/osc_message.h"

#include <lo/lo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/byte_io.h"

namespace quadrel::osc {

namespace {

// "#bundle" plus its terminating zero fills exactly the 8 bytes the OSC bundle tag takes.
constexpr std::uint8_t kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};
constexpr std::size_t kBundleHeader = 16;  // the tag and the time tag

struct LoMessageFree {
    void operator()(lo_message m) const { lo_message_free(m); }
};
using LoMessage = std::unique_ptr<std::remove_pointer_t<lo_message>, LoMessageFree>;

bool isBundle(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kBundleTag && std::memcmp(bytes.data(), kBundleTag, sizeof kBundleTag) == 0;
}

// liblo takes the bytes as writable memory: a copy of our own goes in.
bool decodeMessage(std::span<const std::uint8_t> bytes, std::vector<OscMessage>& out, std::string& error) {
    // An OSC message begins with its address, which starts with '/'.
    if (bytes.empty() || bytes[0] != '/') {
        error = "not an OSC message";
        return false;
    }
    // OSC pads every part to 4 bytes, so a well-formed message length is always a multiple of 4.
    if (bytes.size() % 4 != 0) {
        error = "message length not a multiple of 4";
        return false;
    }
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    int result = 0;
    LoMessage m(lo_message_deserialise(copy.data(), copy.size(), &result));
    if (!m) {
        error = "malformed OSC message (liblo error " + std::to_string(result) + ")";
        return false;
    }
    OscMessage message;
    // The path is valid now: liblo checked that it ends within the bytes.
    message.path.assign(reinterpret_cast<const char*>(copy.data()),
                        strnlen(reinterpret_cast<const char*>(copy.data()), copy.size()));
    const char* types = lo_message_get_types(m.get());
    lo_arg** argv = lo_message_get_argv(m.get());
    const int argc = lo_message_get_argc(m.get());
    // Stops at argc or at the end of the type string, whichever comes first.
    for (int k = 0; k < argc && types != nullptr && types[k] != '\0'; ++k) {
        // liblo's argument pointers point into the message at 4-byte
        // alignment, less than its lo_arg union needs: the values are copied
        // out as bytes (already in host order), never read through lo_arg.
        const auto* a = reinterpret_cast<const char*>(argv[k]);
        OscArg arg;
        arg.tag = types[k];
        switch (types[k]) {
        case 'i': std::memcpy(&arg.i, a, sizeof arg.i); break;
        case 'f': std::memcpy(&arg.f, a, sizeof arg.f); break;
        case 's':
        case 'S':
            arg.tag = 's';
            // The string is copied out of the local buffer, so nothing refers to liblo's memory
            // after return.
            arg.s = a;
            break;
        case 'T':
        case 'F': break;
        case 'h': {  // a 64-bit integer that fits is taken as an integer
            std::int64_t h = 0;
            std::memcpy(&h, a, sizeof h);
            // An out-of-range value, for example 5000000000, keeps tag 'h' with no value, and the
            // handler refuses it.
            if (h >= INT32_MIN && h <= INT32_MAX) {
                arg.tag = 'i';
                arg.i = static_cast<std::int32_t>(h);
            }
            break;
        }
        case 'd': {  // a double a float can hold is taken as a float
            double d = 0;
            std::memcpy(&d, a, sizeof d);
            // NaN is also converted to float; infinities and magnitudes beyond float's maximum
            // keep tag 'd'.
            if (std::isnan(d) || std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())) {
                arg.tag = 'f';
                arg.f = static_cast<float>(d);
            }
            break;
        }
        default: break;  // kept as its tag: the handler refuses it
        }
        message.args.push_back(std::move(arg));
    }
    out.push_back(std::move(message));
    return true;
}

// The depth counts enclosing bundles, starting at 0 for the packet, so bundles at depths 0 to 3
// are walked and a fifth level is refused.
bool decodeElement(std::span<const std::uint8_t> bytes, int depth, std::vector<OscMessage>& out,
                   std::string& error) {
    if (!isBundle(bytes)) return decodeMessage(bytes, out, error);
    if (depth >= kMaxBundleDepth) {
        error = "bundles nested too deep";
        return false;
    }
    // Reading starts after the 16-byte tag and time tag; the time tag itself is not used.
    platform::ByteReader r(bytes, kBundleHeader);
    if (r.failed()) {
        error = "bundle shorter than its header";
        return false;
    }
    while (r.remaining() > 0) {
        const std::uint32_t size = r.u32be();
        // Each size must be non-zero, 4-aligned and no larger than what is left, so a size that
        // overstates refuses the whole packet instead of reading past it.
        if (r.failed() || size == 0 || size % 4 != 0 || size > r.remaining()) {
            error = "bundle element size does not fit the bundle";
            return false;
        }
        // The element gets exactly its own bytes, and nested bundles recurse one level deeper.
        if (!decodeElement(bytes.subspan(r.position(), size), depth + 1, out, error)) return false;
        (void)r.skip(size);
    }
    return true;
}

// Only the five tags the remote sends are added; any other tag adds nothing.
void addArg(lo_message m, const OscArg& a) {
    switch (a.tag) {
    case 'i': lo_message_add_int32(m, a.i); break;
    case 'f': lo_message_add_float(m, a.f); break;
    case 's': lo_message_add_string(m, a.s.c_str()); break;
    case 'T': lo_message_add_true(m); break;
    case 'F': lo_message_add_false(m); break;
    default: break;
    }
}

void putU32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 3; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A time tag of 0 seconds and fraction 1 is OSC's "immediately".
std::vector<std::uint8_t> bundleStart() {
    std::vector<std::uint8_t> b(kBundleTag, kBundleTag + sizeof kBundleTag);
    putU32be(b, 0);
    putU32be(b, 1);  // the time tag "immediately"
    return b;
}

}  // namespace

DecodeResult decodePacket(std::span<const std::uint8_t> bytes) {
    DecodeResult r;
    if (bytes.size() > kMaxPacketBytes) {
        r.error = "packet too large";
        return r;
    }
    r.ok = decodeElement(bytes, 0, r.messages, r.error);
    // Elements decoded before the failure are dropped too.
    if (!r.ok) r.messages.clear();
    return r;
}

std::vector<std::uint8_t> encodeMessage(const OscMessage& message) {
    LoMessage m(lo_message_new());
    for (const OscArg& a : message.args) addArg(m.get(), a);
    std::size_t size = 0;
    // With no buffer given, liblo allocates one, which is released with std::free below.
    void* data = lo_message_serialise(m.get(), message.path.c_str(), nullptr, &size);
    // An empty result marks failure; encodePackets skips such messages.
    if (data == nullptr) return {};
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> bytes(p, p + size);
    std::free(data);
    return bytes;
}

std::vector<std::vector<std::uint8_t>> encodePackets(std::span<const OscMessage> messages,
                                                     std::size_t limit) {
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<std::vector<std::uint8_t>> pending;  // the elements of the packet being built
    // Counts the bundle header plus a 4-byte size prefix per element, the size the bundle would
    // have if flushed now.
    std::size_t pendingBytes = kBundleHeader;
    auto flush = [&] {
        // A single pending message goes out bare, without the bundle frame.
        if (pending.size() == 1) {
            packets.push_back(std::move(pending.front()));
        } else if (!pending.empty()) {
            std::vector<std::uint8_t> b = bundleStart();
            b.reserve(pendingBytes);
            for (const auto& e : pending) {
                putU32be(b, static_cast<std::uint32_t>(e.size()));
                b.insert(b.end(), e.begin(), e.end());
            }
            packets.push_back(std::move(b));
        }
        pending.clear();
        pendingBytes = kBundleHeader;
    };
    for (const OscMessage& message : messages) {
        std::vector<std::uint8_t> bytes = encodeMessage(message);
        if (bytes.empty() || bytes.size() > kMaxPacketBytes) continue;
        // With limit 1400, thirteen 100-byte messages fill 16 + 13 × 104 = 1368 bytes, and a
        // fourteenth would reach 1472, so the bundle is flushed first. When nothing is pending, a
        // message is taken whatever its size.
        if (!pending.empty() && pendingBytes + 4 + bytes.size() > limit) flush();
        pendingBytes += 4 + bytes.size();
        pending.push_back(std::move(bytes));
    }
    flush();
    return packets;
}

std::string describe(const OscMessage& message) {
    std::string text = message.path + " ,";
    // All type tags come first, as in the wire format, then the values. A float is printed with
    // %g, so 2.5 shows as 2.5.
    for (const OscArg& a : message.args) text += a.tag;
    for (const OscArg& a : message.args) {
        char number[32];
        switch (a.tag) {
        case 'i': text += " " + std::to_string(a.i); break;
        case 'f':
            std::snprintf(number, sizeof number, "%g", static_cast<double>(a.f));
            text += std::string(" ") + number;
            break;
        case 's': text += " \"" + a.s + "\""; break;
        case 'T': text += " T"; break;
        case 'F': text += " F"; break;
        default: text += " ?"; break;
        }
    }
    return text;
}

}  // namespace quadrel::osc
