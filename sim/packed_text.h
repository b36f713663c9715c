// Text packed into 32-bit words as the unit keeps it: four characters to a
// word, the first in the low byte, the rest of the field filled with a pad
// character (zero or blank, as each field wants).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quadrel::sim {

inline void packText(std::string_view text, std::span<std::uint32_t> words, char pad) {
    for (std::size_t i = 0; i < words.size() * 4; ++i) {
        const auto c = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
        std::uint32_t& w = words[i / 4];
        const unsigned shift = 8u * static_cast<unsigned>(i % 4);
        w = (w & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(c) << shift);
    }
}

// Characters up to the first zero byte or the end of the words.
inline std::string unpackText(std::span<const std::uint32_t> words) {
    std::string out;
    for (std::size_t i = 0; i < words.size() * 4; ++i) {
        const auto c = static_cast<char>(words[i / 4] >> (8u * static_cast<unsigned>(i % 4)));
        if (c == '\0') break;
        out.push_back(c);
    }
    return out;
}

}  // namespace quadrel::sim
