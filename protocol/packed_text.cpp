/*
 * Packs text into 32-bit words, four characters to a word with the first in the low byte, and
 * unpacks it back until a zero byte or a length limit.
 */
#include "protocol/packed_text.h"

namespace quadrel::link {

void packText(std::string_view text, char pad, std::span<std::uint32_t> words) {
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = 4 * w + i;
            // Past the end of the text each byte takes pad, and text longer than 4 × words.size()
            // is cut. "abcde" in two words with pad 0 leaves 'e' and three zeros in word 1.
            const char c = at < text.size() ? text[at] : pad;
            word |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << (8 * i);
        }
        words[w] = word;
    }
}

std::string unpackText(std::span<const std::uint32_t> words, std::size_t maxLength) {
    std::string text;
    for (std::size_t at = 0; at < 4 * words.size() && text.size() < maxLength; ++at) {
        const char c = static_cast<char>(words[at / 4] >> (8 * (at % 4)));
        // Only a zero byte ends the text, so a blank pad comes back as trailing spaces.
        if (c == '\0') break;
        text.push_back(c);
    }
    return text;
}

}  // namespace quadrel::link
