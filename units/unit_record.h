// UnitRecord: what the roster knows of one unit (address, status, name,
// identifier, whether its address is in doubt), and its fixed 128-byte layout
// in the stored roster block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/unit_status.h"
#include "platform/ipv4.h"

namespace quadrel::units {

using platform::Ipv4Address;

using link::UnitStatus;

inline constexpr std::size_t kUnitRecordSize = 128;
inline constexpr std::size_t kUnitNameLength = 12;

struct UnitRecord {
    Ipv4Address address;  // 0 = empty slot
    UnitStatus status = UnitStatus::NotSet;
    // Up to 12 characters as the unit reports them (blank-padded), then zeros.
    std::array<char, 16> name{};
    std::uint32_t identifier = 0;
    std::uint32_t addressUnknown = 0;  // 1 = not found at its stored address

    bool empty() const { return address.value == 0; }
    // The name bytes up to the first zero (at most 12 characters, blanks kept).
    std::string nameText() const;
    // Stores at most 12 characters, zero bytes after them.
    void setName(std::string_view text);

    void encode(std::span<std::uint8_t, kUnitRecordSize> out) const;
    static UnitRecord decode(std::span<const std::uint8_t, kUnitRecordSize> in);

    bool operator==(const UnitRecord&) const = default;
};

// Whether two unit names are the same name: Identify pads a name with
// blanks, the unit information ends it with a zero, so trailing blanks and
// zeros do not count.
bool sameUnitName(std::string_view a, std::string_view b);

}  // namespace quadrel::units
