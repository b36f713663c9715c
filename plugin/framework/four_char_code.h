// Four-character codes: the identifiers of controls, views, plug-in types,
// products and makers ('gain', 'mtr1', 'zqkm'). The first character sits in
// the high byte, so codes compare and sort as their texts do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quadrel::plugin::framework {

using FourCharCode = std::uint32_t;

constexpr FourCharCode fourCharCode(char a, char b, char c, char d) {
    return (static_cast<FourCharCode>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(c)) << 8) |
           static_cast<FourCharCode>(static_cast<unsigned char>(d));
}

// The code of a four-character text; other lengths give 0 (no code).
constexpr FourCharCode fourCharCode(std::string_view text) {
    return text.size() == 4 ? fourCharCode(text[0], text[1], text[2], text[3]) : 0;
}

inline std::string fourCharText(FourCharCode code) {
    return {static_cast<char>(code >> 24), static_cast<char>((code >> 16) & 0xFF),
            static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
}

}  // namespace quadrel::plugin::framework
