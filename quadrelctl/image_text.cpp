#include "quadrelctl/image_text.h"

#include <cstdio>

namespace quadrel::ctl {
namespace {

std::uint32_t bits(std::uint32_t word, int first, int count) {
    return (word >> first) & ((1u << count) - 1u);
}

std::string digitalSource(std::uint32_t source) {
    if (source < 8) return "ETHER " + std::to_string(source + 1);
    if (source < 16) return "ADAT " + std::to_string(source - 7);
    if (source == 16) return "AES LEFT";
    if (source == 17) return "AES RIGHT";
    return "source " + std::to_string(source);
}

std::string clockLabel(std::uint32_t unitWord) {
    if (!bits(unitWord, 3, 1)) return "INTERNAL";
    static const char* const kSources[] = {"Word", "ADAT", "AES", "Ethernet", "Word75"};
    const std::uint32_t source = bits(unitWord, 0, 3);
    return source < 5 ? kSources[source] : "MAX";
}

std::string sampleRate(std::uint32_t index) {
    static const char* const kRates[] = {"44.1 kHz", "48 kHz",    "88.2 kHz",
                                         "96 kHz",   "176.4 kHz", "192 kHz"};
    return index < 6 ? kRates[index] : "rate index " + std::to_string(index);
}

std::string linkLabel(std::uint32_t linkByte) {
    if (linkByte == 0) return "none";
    if (linkByte >= 1 && linkByte <= 8) return "absolute bus " + std::to_string(linkByte);
    if (linkByte >= 0x11 && linkByte <= 0x18) return "relative bus " + std::to_string(linkByte - 0x10);
    return "code " + std::to_string(linkByte);
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::string unpackText(const std::uint32_t* words, std::size_t wordCount) {
    std::string text;
    for (std::size_t w = 0; w < wordCount; ++w) {
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>(words[w] >> (8 * i));
            if (c == '\0') return text;
            text.push_back(c);
        }
    }
    return text;
}

std::string describeParameters(const ParameterBlock& image) {
    std::string out;
    const std::uint32_t unitWord = image[9];
    out += "unit text:    \"" + trimRight(unpackText(&image[2], 3)) + "\"\n";
    out += "clock:        " + clockLabel(unitWord) + "\n";
    out += "sample rate:  " + sampleRate(bits(unitWord, 4, 3)) + "\n";
    for (std::size_t c = 0; c < 4; ++c) {
        const std::uint32_t w = image[5 + c];
        const std::uint32_t input = bits(w, 13, 2);
        char line[160];
        out += "channel " + std::to_string(c + 1) + ":\n";
        std::string name = unpackText(&image[26 + 4 * c], 3);
        name = trimRight(name);
        out += "  name:       " + (name.empty() ? std::string("Nameless") : name) + "\n";
        if (input == 0) {
            std::snprintf(line, sizeof line, "  input:      Mic, gain +%udB (line gain %ddB kept)\n",
                          bits(w, 0, 7) + 14, static_cast<int>(bits(w, 7, 6)) - 10);
        } else {
            const std::string kind = input == 1 ? "Line" : input == 2 ? "Digi " + digitalSource(bits(w, 15, 5)) : "input 3";
            std::snprintf(line, sizeof line, "  input:      %s, gain %ddB (mic gain +%udB kept)\n",
                          kind.c_str(), static_cast<int>(bits(w, 7, 6)) - 10, bits(w, 0, 7) + 14);
        }
        out += line;
        out += "  harmonics:  " + (input == 1 ? std::string("--") : std::to_string(bits(w, 20, 4))) + "\n";
        std::string switches;
        if (bits(w, 31, 1)) switches += " +48V";
        if (bits(w, 30, 1)) switches += " phase";
        if (bits(w, 29, 1)) switches += " high-pass";
        if (bits(w, 28, 1)) switches += " Hi-Z";
        if (bits(w, 27, 1)) switches += " session-saver";
        out += "  switches:  " + (switches.empty() ? std::string(" none") : switches) + "\n";
        const std::uint32_t modelId = image[13 + 4 * c];
        std::string model = trimRight(unpackText(&image[10 + 4 * c], 3));
        if (model.empty() || modelId == 0) model = "FLAT";
        std::snprintf(line, sizeof line, "  model:      %s (id 0x%08X)\n", model.c_str(), modelId);
        out += line;
        out += "  link:       " + linkLabel(bits(image[44], static_cast<int>(8 * c), 8)) + "\n";
        if (bits(image[42], static_cast<int>(8 * c), 8)) out += "  session-saver indicator lit\n";
    }
    return out;
}

}  // namespace quadrel::ctl
