/*
 * Applies the edit rules as read-modify-write on a ParameterImage. Each setter reads the current
 * word, rewrites bit fields with withField and writes the word back, returning whether anything
 * changed. Single-word edits report through store. Edits that touch several words or the indicator
 * byte snapshot the whole image and compare it afterwards. An invalid channel index changes
 * nothing and returns false.
 */
#include "units/edits.h"

#include <algorithm>
#include <span>

#include "protocol/packed_text.h"

namespace quadrel::units {

using namespace channel_word;

namespace {

// Always writes, and reports whether the old value differed.
bool store(std::uint32_t& target, std::uint32_t value) {
    const bool changed = target != value;
    target = value;
    return changed;
}

int switchBit(Switch s) {
    switch (s) {
    case Switch::HiZ: return bit::kHiZ;
    case Switch::HighPass: return bit::kHighPass;
    case Switch::Phase: return bit::kPhase;
    case Switch::Phantom: return bit::kPhantom;
    case Switch::SessionSaver: return bit::kSessionSaver;
    }
    return bit::kPhase;
}

bool validChannel(int c) { return c >= 0 && c < kChannels; }

}  // namespace

bool setInput(ParameterImage& image, int channel, Input input, std::uint32_t digitalSource) {
    if (!validChannel(channel)) return false;
    std::uint32_t w = image.channelWord(channel);
    switch (input) {
    // Bits 13-14 hold the input: 0 Mic, 1 Line, 2 Digi. Bits 15-19 hold the digital source and are
    // written only for Digi, so Mic and Line keep the last source.
    case Input::Mic: w = withField(w, 13, 2, 0); break;
    case Input::Line: w = withField(w, 13, 2, 1); break;
    case Input::Digi:
        if (digitalSource > 17) return false;
        w = withField(withField(w, 13, 2, 2), 15, 5, digitalSource);
        break;
    }
    return store(image.channelWord(channel), w);
}

bool setGain(ParameterImage& image, int channel, int db, GainSource source) {
    if (!validChannel(channel)) return false;
    std::uint32_t w = image.channelWord(channel);
    // Mic gain is stored as dB-14 in bits 0-6 and other inputs as dB+10 in bits 7-12: 30 dB on Mic
    // stores 16, and -10 dB on Line stores 0. Only the field of the current input is written.
    if (usesMicGain(w))
        w = withField(w, 0, 7, static_cast<std::uint32_t>(std::clamp(db, kMicGainMin, kMicGainMax) - 14));
    else
        w = withField(w, 7, 6, static_cast<std::uint32_t>(std::clamp(db, kLineGainMin, kLineGainMax) + 10));
    bool changed = store(image.channelWord(channel), w);
    // A knob or plug-in change clears a nonzero session-saver indicator, and that counts as a
    // change even when the gain word is unchanged.
    if (source != GainSource::Typed && image.sessionSaverByte(channel) != 0) {
        image.setSessionSaverByte(channel, 0);
        changed = true;
    }
    return changed;
}

bool setHarmonics(ParameterImage& image, int channel, int value) {
    if (!validChannel(channel)) return false;
    const std::uint32_t w = image.channelWord(channel);
    if (input(w) == Input::Line) return false;
    return store(image.channelWord(channel),
                 withField(w, 20, 4, static_cast<std::uint32_t>(std::clamp(value, 0, 15))));
}

bool toggleSwitch(ParameterImage& image, int channel, Switch which) {
    if (!validChannel(channel)) return false;
    const std::uint32_t w = image.channelWord(channel);
    if (which == Switch::HighPass && input(w) == Input::Digi) return false;
    const int b = switchBit(which);
    // The bit is always flipped and the result is true, so a caller wanting on or off checks the
    // current state first.
    image.channelWord(channel) = w ^ (1u << b);
    // `flag(w, b)` reads the old word, so the indicator is cleared only when the session saver
    // goes from on to off.
    if (which == Switch::SessionSaver && flag(w, b)) image.setSessionSaverByte(channel, 0);
    return true;
}

bool setModel(ParameterImage& image, int channel, std::string_view name, std::uint32_t id) {
    if (!validChannel(channel)) return false;
    const ParameterImage before = image;
    // Three name words start at modelName(channel). With id 0 they are zeroed; otherwise the name
    // is packed into them, padded with spaces.
    auto slot = std::span(image.words).subspan(word::modelName(channel), 3);
    if (id == 0)
        std::fill(slot.begin(), slot.end(), 0u);
    else
        link::packText(name, ' ', slot);
    image[word::modelId(channel)] = id;
    return image != before;
}

bool setChannelName(ParameterImage& image, int channel, std::string_view name) {
    if (!validChannel(channel)) return false;
    const ParameterImage before = image;
    link::packText(name, '\0', std::span(image.words).subspan(word::channelName(channel), 3));
    return image != before;
}

bool setUnitText(ParameterImage& image, std::string_view text) {
    const ParameterImage before = image;
    link::packText(text, '\0', std::span(image.words).subspan(word::kUnitText, 3));
    return image != before;
}

bool setClock(ParameterImage& image, bool external, std::uint32_t source) {
    std::uint32_t w = image[word::kUnit];
    if (external) {
        if (source > 7) return false;
        // Bit 3 marks an external clock and bits 0-2 hold its source. Choosing internal clears
        // only bit 3.
        w = withField(withField(w, 3, 1, 1), 0, 3, source);
    } else {
        w = withField(w, 3, 1, 0);
    }
    return store(image[word::kUnit], w);
}

bool setSampleRate(ParameterImage& image, std::uint32_t rateIndex) {
    if (rateIndex > 5) return false;
    return store(image[word::kUnit], withField(image[word::kUnit], 4, 3, rateIndex));
}

bool resetChannel(ParameterImage& image, int channel) {
    if (!validChannel(channel)) return false;
    const ParameterImage before = image;
    std::uint32_t w = image.channelWord(channel);
    w = withField(w, 0, 7, 0);
    w = withField(w, 7, 6, 0);
    w = withField(w, 20, 4, 0);
    w = withField(w, 27, 5, 0);  // session saver, Hi-Z, high-pass, phase, +48 V
    image.channelWord(channel) = w;
    // The indicator byte and the model slot lie outside the channel word, so the result compares
    // the whole image.
    image.setSessionSaverByte(channel, 0);
    (void)setModel(image, channel, {}, 0);
    return image != before;
}

}  // namespace quadrel::units
