#include "quadrelctl/image_text.h"

#include <cstdio>

#include "units/parameter_image.h"

namespace quadrel::ctl {
namespace {

using namespace units;

std::string sampleRate(std::uint32_t index) {
    static const char* const kRates[] = {"44.1 kHz", "48 kHz",    "88.2 kHz",
                                         "96 kHz",   "176.4 kHz", "192 kHz"};
    return index < 6 ? kRates[index] : "rate index " + std::to_string(index);
}

// The link byte as the unit holds it: 1-8 absolute, 0x11-0x18 relative.
std::string linkText(std::uint32_t linkByte) {
    if (linkByte == 0) return "none";
    if (linkByte >= 1 && linkByte <= 8) return "absolute bus " + std::to_string(linkByte);
    if (linkByte >= 0x11 && linkByte <= 0x18) return "relative bus " + std::to_string(linkByte - 0x10);
    return "code " + std::to_string(linkByte);
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string inputText(std::uint32_t w) {
    using namespace channel_word;
    char line[96];
    const int mic = static_cast<int>(micCode(w)) + kMicGainMin;
    const int lineDb = static_cast<int>(lineCode(w)) + kLineGainMin;
    switch (input(w)) {
    case Input::Mic:
        std::snprintf(line, sizeof line, "Mic, gain +%ddB (line gain %ddB kept)", mic, lineDb);
        return line;
    case Input::Line:
        std::snprintf(line, sizeof line, "Line, gain %ddB (mic gain +%ddB kept)", lineDb, mic);
        return line;
    case Input::Digi:
        std::snprintf(line, sizeof line, "Digi %s, gain %ddB (mic gain +%ddB kept)",
                      digitalSourceName(source(w)).c_str(), lineDb, mic);
        return line;
    }
    return "input " + std::to_string(channel_word::field(w, 13, 2));
}

}  // namespace

std::string describeParameters(const ParameterBlock& words) {
    ParameterImage image;
    image.words = words;
    std::string out;
    out += "unit text:    \"" + trimRight(image.unitText()) + "\"\n";
    out += "clock:        " + clockLabel(image.unitWord()) + "\n";
    out += "sample rate:  " + sampleRate(image.sampleRateIndex()) + "\n";
    for (int c = 0; c < kChannels; ++c) {
        const std::uint32_t w = image.channelWord(c);
        out += "channel " + std::to_string(c + 1) + ":\n";
        out += "  name:       " + channelNameLabel(trimRight(image.channelName(c))) + "\n";
        out += "  input:      " + inputText(w) + "\n";
        out += "  harmonics:  " +
               (channel_word::input(w) == Input::Line ? std::string("--")
                                                      : std::to_string(channel_word::harmonics(w))) +
               "\n";
        std::string switches;
        if (channel_word::flag(w, bit::kPhantom)) switches += " +48V";
        if (channel_word::flag(w, bit::kPhase)) switches += " phase";
        if (channel_word::flag(w, bit::kHighPass)) switches += " high-pass";
        if (channel_word::flag(w, bit::kHiZ)) switches += " Hi-Z";
        if (channel_word::flag(w, bit::kSessionSaver)) switches += " session-saver";
        out += "  switches:  " + (switches.empty() ? std::string(" none") : switches) + "\n";
        char line[96];
        std::snprintf(line, sizeof line, "  model:      %s (id 0x%08X)\n",
                      trimRight(image.modelLabel(c)).c_str(), image.modelId(c));
        out += line;
        out += "  link:       " + linkText(image.linkByte(c)) + "\n";
        if (image.sessionSaverByte(c) != 0) out += "  session-saver indicator lit\n";
    }
    return out;
}

}  // namespace quadrel::ctl
