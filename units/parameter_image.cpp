/*
 * Reads and edits fields of a unit's 64-word parameter image and turns raw words into the labels
 * shown. Text fields are three packed words unpacked to 12 characters, the labels shift fields out
 * of the unit word or a channel word, and defaultImage builds the start image.
 */
#include "units/parameter_image.h"

#include <algorithm>

#include <cstdio>
#include <span>

#include "protocol/packed_text.h"

namespace quadrel::units {

namespace {
// Unchecked: `first` + 3 must stay within the 64 words, as the text fields at 2, 10+4c and 26+4c
// do for c 0-3.
std::span<const std::uint32_t, 3> field3(const ParameterImage& image, std::size_t first) {
    return std::span<const std::uint32_t, 3>(image.words.data() + first, 3);
}
}  // namespace

void ParameterImage::setSessionSaverByte(int c, std::uint8_t v) {
    std::uint32_t& w = words[word::kSessionSaverIndicator];
    const int shift = 8 * c;
    // Replaces only byte c (0-3); e.g. c = 2 rewrites bits 16-23 and keeps the other three bytes.
    w = (w & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift);
}

std::string ParameterImage::unitText() const { return link::unpackText(field3(*this, word::kUnitText), 12); }

std::string ParameterImage::channelName(int c) const {
    return link::unpackText(field3(*this, word::channelName(c)), 12);
}

std::string ParameterImage::modelName(int c) const {
    return link::unpackText(field3(*this, word::modelName(c)), 12);
}

std::string ParameterImage::modelLabel(int c) const {
    std::string name = modelName(c);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // The trimmed copy only tests for a name of nothing but blanks; the label returned keeps the
    // blanks.
    return (modelId(c) == 0 || name.empty()) ? "FLAT" : modelName(c);
}

ParameterImage ParameterImage::defaultImage() {
    ParameterImage image;
    image[1] = 1;
    link::packText("unnamed     ", '\0', std::span(image.words).subspan(word::kUnitText, 3));
    for (int c = 0; c < kChannels; ++c) {
        // Per the channel-word layout both are Mic input, mic code 0 (14 dB) and line code 10 (0
        // dB); the digital source is 16 (AES LEFT) on channels 0 and 2 and 17 (AES RIGHT) on 1 and
        // 3.
        image.channelWord(c) = (c % 2 == 0) ? 0x80500u : 0x88500u;
        link::packText("unnamed     ", '\0', std::span(image.words).subspan(word::channelName(c), 3));
    }
    return image;
}

std::string channelNameLabel(std::string_view name) {
    if (name.find_first_not_of(' ') == std::string_view::npos) return std::string(kNamelessChannel);
    return std::string(name);
}

std::string clockLabel(std::uint32_t unitWord) {
    if (((unitWord >> 3) & 1u) == 0) return "INTERNAL";
    static const char* const kSources[] = {"Word", "ADAT", "AES", "Ethernet", "Word75"};
    const std::uint32_t source = unitWord & 7u;
    // E.g. unit word 0x0A (bit 3 set, source 2) gives "AES"; sources 5-7 give "MAX".
    return source < 5 ? kSources[source] : "MAX";
}

std::string digitalSourceName(std::uint32_t source) {
    if (source < 8) return "ETHER " + std::to_string(source + 1);
    if (source < 16) return "ADAT " + std::to_string(source - 7);
    if (source == 16) return "AES LEFT";
    if (source == 17) return "AES RIGHT";
    return "?";
}

bool wordsDiffer(const ParameterImage& a, const ParameterImage& b, std::size_t first,
                 std::size_t count) {
    // Unchecked: `first` + `count` must not pass 64.
    return !std::equal(a.words.begin() + static_cast<std::ptrdiff_t>(first),
                       a.words.begin() + static_cast<std::ptrdiff_t>(first + count),
                       b.words.begin() + static_cast<std::ptrdiff_t>(first));
}

void copyWords(const ParameterImage& from, ParameterImage& to, std::size_t first,
               std::size_t count) {
    std::copy_n(from.words.begin() + static_cast<std::ptrdiff_t>(first), count,
                to.words.begin() + static_cast<std::ptrdiff_t>(first));
}

std::string gainLabel(std::uint32_t channelWord) {
    char text[16];
    // Mic code 30 prints "+44dB"; line code 5 prints "-5dB".
    std::snprintf(text, sizeof text, channel_word::usesMicGain(channelWord) ? "+%ddB" : "%ddB",
                  channel_word::gainDb(channelWord));
    return text;
}

}  // namespace quadrel::units
