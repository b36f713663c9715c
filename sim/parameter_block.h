// The unit's 64-word parameter block: its power-up content and the change
// mask through which the unit tells a client which words were changed on the
// unit itself (front panel, session saver). Each mask bit stands for a fixed
// group of words; words 45-63 have no bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quadrel::sim {

inline constexpr std::size_t kParameterWordCount = 64;
using ParameterWords = std::array<std::uint32_t, kParameterWordCount>;

// Word indices the unit itself interprets.
namespace word {
inline constexpr std::size_t kUnitWord1 = 1;
inline constexpr std::size_t kUnitText = 2;
constexpr std::size_t channel(std::size_t c) { return 5 + c; }
inline constexpr std::size_t kClockWord = 9;
constexpr std::size_t channelName(std::size_t c) { return 26 + 4 * c; }
inline constexpr std::size_t kSessionSaverIndicators = 42;
}  // namespace word

// Channel word fields.
namespace channel_bits {
inline constexpr std::uint32_t kMicGainMask = 0x7F;
inline constexpr unsigned kLineGainShift = 7;
inline constexpr std::uint32_t kLineGainMask = 0x3F;
inline constexpr unsigned kInputShift = 13;
inline constexpr std::uint32_t kSessionSaver = 1u << 27;
}  // namespace channel_bits
inline constexpr std::uint32_t kExternalClockBit = 1u << 3;  // in the clock word

inline constexpr int kChangeMaskBits = 19;

// The block of a unit fresh from the factory.
ParameterWords defaultParameters();

// The mask bit that covers a word, or nullopt for words 45-63.
std::optional<int> changeBitOfWord(std::size_t index);

struct WordRange {
    std::size_t first = 0;
    std::size_t count = 0;
};
// The words a mask bit delivers, in order (bit must be below kChangeMaskBits).
WordRange wordsOfChangeBit(int bit);

// Gain in dB of the gain field the channel's input uses (Mic: code + 14,
// Line and Digi: code - 10).
int activeGainDb(std::uint32_t channelWord);
// The channel word with its active gain field one code lower (unchanged at 0).
std::uint32_t lowerActiveGain(std::uint32_t channelWord);

}  // namespace quadrel::sim
