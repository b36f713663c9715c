// Text packed four characters to a 32-bit word, first character in the low
// byte; after the text every remaining byte of the field gets the pad
// character (zero or blank, per field).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quadrel::link {

// Fills `words` with `text` (cut to the field) and then `pad`.
void packText(std::string_view text, char pad, std::span<std::uint32_t> words);
// Characters in order until a zero byte or `maxLength` characters.
std::string unpackText(std::span<const std::uint32_t> words, std::size_t maxLength);

}  // namespace quadrel::link
