/*
 * Converts the remote control choice to and from its stored bytes and reads or writes it through
 * the settings store. Decoding rejects any value that departs from the layout, and reading falls
 * back to the default choice.
 */
#include "persist/store/remote_control_value.h"

#include "platform/byte_io.h"

namespace quadrel::persist {

namespace {
constexpr std::uint8_t kLayoutVersion = 1;
constexpr std::size_t kHeaderBytes = 8;
}  // namespace

std::vector<std::uint8_t> encodeRemoteControl(const RemoteControlChoice& choice) {
    // The text is cut to kMaxAllowedText characters, so its length fits the 16-bit field and
    // decoding accepts it.
    const std::string allowed = choice.allowed.substr(0, kMaxAllowedText);
    // Sized exactly to header plus text, which the decoder's remaining-bytes check requires.
    std::vector<std::uint8_t> bytes(kHeaderBytes + allowed.size());
    platform::ByteWriter w(bytes);
    w.u8(kLayoutVersion);
    w.u8(choice.on ? 1 : 0);
    w.u8(choice.allInterfaces ? 1 : 0);
    w.u8(0);
    w.u16le(choice.port);
    w.u16le(static_cast<std::uint16_t>(allowed.size()));
    for (char c : allowed) w.u8(static_cast<std::uint8_t>(c));
    return bytes;
}

std::optional<RemoteControlChoice> decodeRemoteControl(std::span<const std::uint8_t> stored) {
    platform::ByteReader r(stored);
    RemoteControlChoice c;
    const std::uint8_t version = r.u8();
    const std::uint8_t on = r.u8();
    const std::uint8_t all = r.u8();
    const std::uint8_t zero = r.u8();
    c.port = r.u16le();
    const std::size_t length = r.u16le();
    // A short value makes the reader fail. Trailing bytes beyond the stated length, a port of 0 or
    // a nonzero reserved byte also refuse the whole value.
    if (r.failed() || version != kLayoutVersion || on > 1 || all > 1 || zero != 0 || c.port == 0 ||
        length > kMaxAllowedText || r.remaining() != length)
        return std::nullopt;
    c.on = on == 1;
    c.allInterfaces = all == 1;
    c.allowed.clear();
    for (std::size_t i = 0; i < length; ++i) {
        const auto ch = static_cast<char>(r.u8());
        // An embedded NUL character refuses the whole value, not just the rest of the text.
        if (ch == '\0') return std::nullopt;
        c.allowed.push_back(ch);
    }
    return c;
}

RemoteControlChoice readRemoteControl(const SettingsStore& store) {
    // Capacity is the largest valid encoding, so a larger stored file fails the read and yields
    // the default.
    const auto bytes = store.read(kRemoteControlValue, kHeaderBytes + kMaxAllowedText);
    if (!bytes) return {};
    return decodeRemoteControl(*bytes).value_or(RemoteControlChoice{});
}

bool storeRemoteControl(SettingsStore& store, const RemoteControlChoice& choice) {
    return store.write(kRemoteControlValue, encodeRemoteControl(choice));
}

}  // namespace quadrel::persist
