/*
 * Provides the factory parameter block, the mapping between parameter words and change-mask bits,
 * and gain arithmetic on channel words. changeBitOfWord and wordsOfChangeBit agree over words 0 to
 * 44: each word maps to a bit whose range contains it.
 */
#include "sim/parameter_block.h"

#include <span>

#include "protocol/packed_text.h"

namespace quadrel::sim {

ParameterWords defaultParameters() {
    ParameterWords w{};
    w[word::kUnitWord1] = 1;
    // The unit text and each channel name fill three words with twelve characters. The fourth word
    // of each channel's name group stays zero.
    link::packText("unnamed     ", '\0', std::span(w).subspan(word::kUnitText, 3));
    for (std::size_t c = 0; c < 4; ++c) {
        w[word::channel(c)] = c % 2 == 0 ? 0x80500u : 0x88500u;
        link::packText("unnamed     ", '\0', std::span(w).subspan(word::channelName(c), 3));
    }
    return w;
}

std::optional<int> changeBitOfWord(std::size_t index) {
    if (index == 0) return 0;
    if (index == 1) return 1;
    if (index <= 4) return 2;
    if (index <= 8) return 3 + static_cast<int>(index - 5);
    if (index == 9) return 7;
    // Words are grouped in fours. For example, word 30 is not above 25, so it goes to the next
    // test: 12 + (30-26)/4 = 13, and bit 13 delivers words 30 to 33.
    if (index <= 25) return 8 + static_cast<int>((index - 10) / 4);
    if (index <= 41) return 12 + static_cast<int>((index - 26) / 4);
    if (index <= 44) return 16 + static_cast<int>(index - 42);
    return std::nullopt;
}

WordRange wordsOfChangeBit(int bit) {
    const auto b = static_cast<std::size_t>(bit);
    if (bit <= 1) return {b, 1};
    if (bit == 2) return {2, 3};
    if (bit <= 6) return {5 + (b - 3), 1};
    if (bit == 7) return {9, 1};
    if (bit <= 11) return {10 + 4 * (b - 8), 4};
    if (bit <= 15) return {26 + 4 * (b - 12), 4};
    return {42 + (b - 16), 1};
}

namespace {
bool usesMicGain(std::uint32_t channelWord) {
    // An input field value of 0 selects the Mic gain field; any other value selects the Line gain
    // field.
    return ((channelWord >> channel_bits::kInputShift) & 3u) == 0;
}
}  // namespace

int activeGainDb(std::uint32_t channelWord) {
    // For example, Mic code 20 gives 34 dB, and Line code 10 gives 0 dB.
    if (usesMicGain(channelWord)) return static_cast<int>(channelWord & channel_bits::kMicGainMask) + 14;
    return static_cast<int>((channelWord >> channel_bits::kLineGainShift) &
                            channel_bits::kLineGainMask) -
           10;
}

std::uint32_t lowerActiveGain(std::uint32_t channelWord) {
    if (usesMicGain(channelWord)) {
        const std::uint32_t code = channelWord & channel_bits::kMicGainMask;
        // Subtracting at the field's lowest bit cannot borrow from neighbouring fields, because a
        // code of 0 is returned unchanged.
        return code == 0 ? channelWord : channelWord - 1;
    }
    const std::uint32_t code = (channelWord >> channel_bits::kLineGainShift) &
                               channel_bits::kLineGainMask;
    return code == 0 ? channelWord : channelWord - (1u << channel_bits::kLineGainShift);
}

}  // namespace quadrel::sim
