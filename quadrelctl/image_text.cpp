/*
 * Turns a unit's 64-word parameter block into the multi-line text that show prints.
 * describeParameters copies the words into a ParameterImage and reads the unit text, clock and
 * sample rate through its accessors, then builds one block per channel. inputText formats each
 * channel's input kind and both gains, and linkText names the bus its link byte decodes to. Unit
 * and channel text have trailing spaces trimmed before display.
 */
#include "quadrelctl/image_text.h"

#include <cstdio>

#include "units/link_byte.h"
#include "units/link_labels.h"
#include "units/parameter_image.h"
#include "units/sample_rates.h"

namespace quadrel::ctl {
namespace {

using namespace units;

// The link byte as the unit holds it; a byte that is not the usual form of
// the link it decodes to is shown as well.
std::string linkText(std::uint8_t byte) {
    // The byte is decoded first and the label is chosen from the code, so two bytes that decode to
    // the same code read alike apart from the byte suffix added below.
    const int code = decodeLinkByte(byte);
    // Relative buses are shown as the code minus 8, so code 10 reads "relative bus 2"; a code of
    // none of the three kinds falls back to its raw number.
    std::string text = code == kNoBus          ? std::string("none")
                       : isAbsoluteBus(code) ? "absolute bus " + std::to_string(code)
                       : isRelativeBus(code) ? "relative bus " + std::to_string(code - 8)
                                             : "code " + std::to_string(code);
    // Re-encoding the decoded code and comparing catches a byte that decodes but differs from what
    // encodeLinkByte would write; only then is the raw byte appended in hexadecimal.
    if (encodeLinkByte(code) != byte) {
        char shown[16];
        std::snprintf(shown, sizeof shown, " (byte 0x%02X)", byte);
        text += shown;
    }
    return text;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string inputText(std::uint32_t w) {
    using namespace channel_word;
    char line[96];
    // Stored gain codes are offsets from the minimum gains, so code 0 shows as kMicGainMin dB.
    // Both gains are always computed because the text reports the inactive one as kept.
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
    // Reached only when input(w) yields a value outside the three handled cases; the raw field is
    // printed instead of a name.
    return "input " + std::to_string(channel_word::field(w, 13, 2));
}

}  // namespace

std::string describeParameters(const ParameterBlock& words) {
    ParameterImage image;
    image.words = words;
    std::string out;
    out += "unit text:    \"" + trimRight(image.unitText()) + "\"\n";
    out += "clock:        " + clockLabel(image.unitWord()) + "\n";
    out += "sample rate:  " + sampleRateText(image.sampleRateIndex()) + "\n";
    for (int c = 0; c < kChannels; ++c) {
        const std::uint32_t w = image.channelWord(c);
        out += "channel " + std::to_string(c + 1) + ":\n";
        out += "  name:       " + channelNameLabel(trimRight(image.channelName(c))) + "\n";
        out += "  input:      " + inputText(w) + "\n";
        // Line input prints -- for harmonics; only Mic and Digi show the harmonics value.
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
        // A nonzero session-saver byte adds one extra line; zero adds nothing.
        if (image.sessionSaverByte(c) != 0) out += "  session-saver indicator lit\n";
    }
    return out;
}

}  // namespace quadrel::ctl
