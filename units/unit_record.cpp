/*
 * Compares unit names and converts a unit record to and from a fixed-size byte layout with
 * little-endian 32-bit fields. encode and decode use the same offsets: address at 0, status at 64,
 * name bytes from 68, identifier at 84 and the address-unknown flag at 88.
 */
#include "units/unit_record.h"

#include <algorithm>

#include "platform/byte_io.h"

namespace quadrel::units {

// Trailing spaces and NULs are dropped from both names before comparing, so "Desk" matches both
// "Desk  " and a NUL-padded "Desk".
bool sameUnitName(std::string_view a, std::string_view b) {
    auto trimmed = [](std::string_view s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
        return s;
    };
    return trimmed(a) == trimmed(b);
}

std::string UnitRecord::nameText() const {
    std::string text;
    // Stops at the first NUL or after kUnitNameLength characters, so a full-length name with no
    // terminator is still read.
    for (std::size_t i = 0; i < kUnitNameLength && name[i] != '\0'; ++i) text.push_back(name[i]);
    return text;
}

void UnitRecord::setName(std::string_view text) {
    // Zero-filling first means a shorter new name leaves no tail of the old one; longer text is
    // cut to kUnitNameLength.
    name.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), kUnitNameLength), name.begin());
}

void UnitRecord::encode(std::span<std::uint8_t, kUnitRecordSize> out) const {
    // Zeroing first leaves every byte not written below, including those between fields, at zero.
    std::fill(out.begin(), out.end(), 0);
    platform::ByteWriter w(out);
    w.u32le(address.value);  // first octet in byte 0
    platform::ByteWriter(out.subspan(64)).u32le(link::code(status));
    for (std::size_t i = 0; i < name.size(); ++i) out[68 + i] = static_cast<std::uint8_t>(name[i]);
    platform::ByteWriter(out.subspan(84)).u32le(identifier);
    platform::ByteWriter(out.subspan(88)).u32le(addressUnknown);
}

UnitRecord UnitRecord::decode(std::span<const std::uint8_t, kUnitRecordSize> in) {
    UnitRecord r;
    r.address = Ipv4Address{platform::loadLe32(in, 0)};
    r.status = static_cast<UnitStatus>(platform::loadLe32(in, 64));  // any value: see showsPanel
    for (std::size_t i = 0; i < r.name.size(); ++i) r.name[i] = static_cast<char>(in[68 + i]);
    r.identifier = platform::loadLe32(in, 84);
    r.addressUnknown = platform::loadLe32(in, 88);
    return r;
}

}  // namespace quadrel::units
