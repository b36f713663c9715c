// The parameter image: a unit's 64 parameter words as the unit holds them,
// with the fields the application understands. Channels are 0-3 here
// (shown 1-4). Words it does not interpret are carried unchanged.
//
//   0      scope word (settings files use bytes 1 and 2)
//   1      unit word, carried
//   2-4    unit text, 12 characters, zero-padded
//   5-8    channel word of channels 0-3 (layout below)
//   9      unit word: clock source (bits 0-2), external clock (3), rate index (4-6)
//   10+4c  model name of channel c (12 characters, blank-padded; zeros or
//          "FLAT" for none), 13+4c its model id (0 = FLAT)
//   26+4c  channel name (12 characters, zero-padded), 29+4c a word of its own
//   42     session-saver indicator: byte c non-zero = lit
//   43     carried
//   44     unit link word: byte c = link byte of channel c
//   45-63  carried
//
// Channel word: mic gain code 0-66 (bits 0-6, dB - 14), line/digital gain code
// 0-42 (7-12, dB + 10), input 0 Mic / 1 Line / 2 Digi (13-14), digital source
// 0-17 (15-19), harmonics 0-15 (20-23), carried (24-26), session saver (27),
// Hi-Z (28), high-pass (29), phase (30), +48 V (31).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quadrel::units {

inline constexpr std::size_t kImageWords = 64;
inline constexpr int kChannels = 4;

enum class Input : std::uint32_t { Mic = 0, Line = 1, Digi = 2 };

namespace word {
inline constexpr std::size_t kScope = 0;
inline constexpr std::size_t kUnitText = 2;
constexpr std::size_t channel(int c) { return 5 + static_cast<std::size_t>(c); }
inline constexpr std::size_t kUnit = 9;
constexpr std::size_t modelName(int c) { return 10 + 4 * static_cast<std::size_t>(c); }
constexpr std::size_t modelId(int c) { return 13 + 4 * static_cast<std::size_t>(c); }
constexpr std::size_t channelName(int c) { return 26 + 4 * static_cast<std::size_t>(c); }
constexpr std::size_t channelExtra(int c) { return 29 + 4 * static_cast<std::size_t>(c); }
inline constexpr std::size_t kSessionSaverIndicator = 42;
inline constexpr std::size_t kUnitLink = 44;
}  // namespace word

namespace bit {
inline constexpr int kSessionSaver = 27;
inline constexpr int kHiZ = 28;
inline constexpr int kHighPass = 29;
inline constexpr int kPhase = 30;
inline constexpr int kPhantom = 31;
}  // namespace bit

inline constexpr int kMicGainMin = 14, kMicGainMax = 80;    // dB
inline constexpr int kLineGainMin = -10, kLineGainMax = 32;  // dB
inline constexpr std::uint32_t kMicCodeMax = 66, kLineCodeMax = 42;

// Field access on a channel word.
namespace channel_word {
inline std::uint32_t field(std::uint32_t w, int first, int count) {
    return (w >> first) & ((1u << count) - 1u);
}
inline std::uint32_t withField(std::uint32_t w, int first, int count, std::uint32_t v) {
    const std::uint32_t mask = ((1u << count) - 1u) << first;
    return (w & ~mask) | ((v << first) & mask);
}
inline std::uint32_t micCode(std::uint32_t w) { return field(w, 0, 7); }
inline std::uint32_t lineCode(std::uint32_t w) { return field(w, 7, 6); }
inline Input input(std::uint32_t w) { return static_cast<Input>(field(w, 13, 2)); }
inline std::uint32_t source(std::uint32_t w) { return field(w, 15, 5); }
inline std::uint32_t harmonics(std::uint32_t w) { return field(w, 20, 4); }
inline bool flag(std::uint32_t w, int bitIndex) { return (w >> bitIndex) & 1u; }
// The gain code of the field the input uses, its maximum and its dB value.
inline bool usesMicGain(std::uint32_t w) { return input(w) == Input::Mic; }
inline std::uint32_t activeCode(std::uint32_t w) { return usesMicGain(w) ? micCode(w) : lineCode(w); }
inline std::uint32_t activeCodeMax(std::uint32_t w) { return usesMicGain(w) ? kMicCodeMax : kLineCodeMax; }
inline int codeToDb(std::uint32_t w, std::uint32_t code) {
    return usesMicGain(w) ? static_cast<int>(code) + 14 : static_cast<int>(code) - 10;
}
inline int gainDb(std::uint32_t w) { return codeToDb(w, activeCode(w)); }
}  // namespace channel_word

struct ParameterImage {
    std::array<std::uint32_t, kImageWords> words{};

    std::uint32_t& operator[](std::size_t i) { return words[i]; }
    std::uint32_t operator[](std::size_t i) const { return words[i]; }
    bool operator==(const ParameterImage&) const = default;

    std::uint32_t channelWord(int c) const { return words[word::channel(c)]; }
    std::uint32_t& channelWord(int c) { return words[word::channel(c)]; }
    std::uint32_t unitWord() const { return words[word::kUnit]; }

    std::uint32_t sampleRateIndex() const { return (unitWord() >> 4) & 7u; }
    bool externalClock() const { return (unitWord() >> 3) & 1u; }
    std::uint32_t clockSource() const { return unitWord() & 7u; }

    std::uint8_t sessionSaverByte(int c) const {
        return static_cast<std::uint8_t>(words[word::kSessionSaverIndicator] >> (8 * c));
    }
    void setSessionSaverByte(int c, std::uint8_t v);
    std::uint8_t linkByte(int c) const {
        return static_cast<std::uint8_t>(words[word::kUnitLink] >> (8 * c));
    }

    std::string unitText() const;     // up to 12 characters
    std::string channelName(int c) const;
    std::string modelName(int c) const;  // up to 12 characters, blanks kept
    std::uint32_t modelId(int c) const { return words[word::modelId(c)]; }
    // The model shown for a channel: "FLAT" for id 0 or an empty name.
    std::string modelLabel(int c) const;

    // The image a controller starts from before its first read, and that
    // placeholder units and units that cannot be read keep.
    static ParameterImage defaultImage();
};

// Whether words [first, first + count) of two images differ; copying them
// from one image to the other (the views' shown images follow the current
// one this way).
bool wordsDiffer(const ParameterImage& a, const ParameterImage& b, std::size_t first,
                 std::size_t count);
void copyWords(const ParameterImage& from, ParameterImage& to, std::size_t first,
               std::size_t count);

// Clock labels of the unit word ("INTERNAL", "Word", "ADAT", "AES",
// "Ethernet", "Word75", "MAX") and digital source names ("ETHER 1" ...).
std::string clockLabel(std::uint32_t unitWord);
std::string digitalSourceName(std::uint32_t source);
// Gain as shown: "+%ddB" for Mic, "%ddB" for Line and Digi.
std::string gainLabel(std::uint32_t channelWord);
// A channel name as shown: the name, or "Nameless" when it has no
// character but blanks.
inline constexpr std::string_view kNamelessChannel = "Nameless";
std::string channelNameLabel(std::string_view name);

}  // namespace quadrel::units
