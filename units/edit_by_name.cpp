/*
 * Parses a typed edit, TARGET SETTING VALUE..., and applies it to a ParameterImage through the
 * rules in edits.h. applyEdit picks the target. channelEdit and unitEdit match the setting without
 * regard to case, check the value and any rule that needs its own message, then call the rule and
 * wrap its changed flag in an EditResult. A refusal leaves the image untouched. An accepted edit
 * that changes nothing comes back ok with changed false.
 */
#include "units/edit_by_name.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "platform/number_text.h"
#include "units/edits.h"
#include "units/sample_rates.h"

namespace quadrel::units {

const char* const kEditHelp =
    "  CHANNEL (1-4) settings:\n"
    "    gain DB                      14..80 dB on Mic, -10..+32 dB on Line/Digi (clamped)\n"
    "    input mic | line | digi SOURCE   SOURCE: ether1-ether8, adat1-adat8,\n"
    "                                 aes-left, aes-right\n"
    "    harmonics 0-15               not on the Line input\n"
    "    phantom|phase|highpass|hiz|saver on|off\n"
    "                                 (high-pass cannot change on the Digi input)\n"
    "    model NAME | flat            an emulation model of the unit's catalogue\n"
    "    name TEXT                    channel name, up to 12 characters\n"
    "    reset                        gains, harmonics, switches and model back to zero\n"
    "  unit settings:\n"
    "    clock internal|word|adat|aes|ethernet|word75\n"
    "    rate 44.1|48|88.2|96|176.4|192\n"
    "    text TEXT                    the unit text, up to 12 characters\n";

namespace {

// Each char is converted to unsigned char before tolower and toupper, because passing those
// functions a negative char value is undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The whole text, decimal: "12abc", " 12" and "0x0C" are not numbers here.
std::optional<int> integer(std::string_view text) {
    // A hex prefix is refused here. Any value outside -1000..1000 is refused as well, before the
    // setting's own range check.
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) return std::nullopt;
    const auto v = platform::parseNumber<int>(text);
    if (!v || *v < -1000 || *v > 1000) return std::nullopt;
    return v;
}

// Decibels as written in the help: "-10", "32" or "+32".
std::optional<int> decibels(std::string_view text) {
    // One leading '+' is dropped, so "+32" reaches integer as "32". "+-5" keeps its '+' and is
    // left for integer to judge.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return integer(text);
}

std::optional<std::uint32_t> digitalSource(std::string text) {
    // Case, spaces, hyphens and underscores are ignored, so "AES Left", "aes-left" and "aes_left"
    // all become "aesleft", which is source 16. etherN maps to N-1 and adatN to 8+N-1: "ADAT-3"
    // becomes "adat3", giving 10. A number outside 1..8 matches nothing.
    text = lower(text);
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == ' ' || c == '-' || c == '_'; }),
               text.end());
    if (text == "aesleft") return 16;
    if (text == "aesright") return 17;
    for (const auto& [prefix, base] : {std::pair<std::string, std::uint32_t>{"ether", 0}, {"adat", 8}}) {
        if (text.rfind(prefix, 0) == 0) {
            const auto n = integer(text.substr(prefix.size()));
            if (n && *n >= 1 && *n <= 8) return base + static_cast<std::uint32_t>(*n - 1);
        }
    }
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& args, std::size_t from) {
    std::string text;
    // Joins the words from `from` on with single spaces, so a multi-word source or name such as
    // "aes left" survives the split. The result is empty when `from` is past the end.
    for (std::size_t i = from; i < args.size(); ++i) text += (i > from ? " " : "") + args[i];
    return text;
}

EditResult refused(std::string why) { return EditResult{false, false, std::move(why)}; }
EditResult done(bool changed, std::string what) { return EditResult{true, changed, std::move(what)}; }

EditResult channelEdit(ParameterImage& image, int c, const std::vector<std::string>& args,
                       std::span<const link::ModelEntry> catalogue) {
    // `w` is the channel word before the edit, and the rule checks that need their own message
    // read it.
    const std::string setting = lower(args[1]);
    const std::string value = args.size() > 2 ? args[2] : "";
    const std::uint32_t w = image.channelWord(c);
    // reset takes no value. "reset x" passes this check and the value check, then ends at the
    // unknown-setting refusal.
    if (setting == "reset" && args.size() == 2) return done(resetChannel(image, c), "reset");
    if (args.size() < 3) return refused("'" + setting + "' needs a value");
    if (setting == "gain") {
        const auto db = decibels(value);
        if (!db) return refused("gain must be a whole number of dB");
        const bool changed = setGain(image, c, *db, GainSource::Typed);
        // The message shows the label of the stored word, so a clamped gain is reported as stored:
        // on Mic, typing 100 reports the clamped maximum.
        return done(changed, "gain " + gainLabel(image.channelWord(c)));
    }
    if (setting == "input") {
        const std::string kind = lower(value);
        if (kind == "mic") return done(setInput(image, c, Input::Mic), "input Mic");
        if (kind == "line") return done(setInput(image, c, Input::Line), "input Line");
        if (kind == "digi") {
            const auto source = digitalSource(joined(args, 3));
            if (!source) return refused("digi needs a source: ether1-8, adat1-8, aes-left, aes-right");
            return done(setInput(image, c, Input::Digi, *source), "input " + digitalSourceName(*source));
        }
        return refused("input is mic, line or digi");
    }
    if (setting == "harmonics") {
        const auto n = integer(value);
        if (!n || *n < 0 || *n > 15) return refused("harmonics are 0 to 15");
        // Line is checked here rather than left to setHarmonics, because that rule returns false,
        // which done would report as an ok edit that changed nothing.
        if (channel_word::input(w) == Input::Line)
            return refused("harmonics are not available with the Line input");
        return done(setHarmonics(image, c, *n), "harmonics " + value);
    }
    struct SwitchName {
        const char* name;
        Switch which;
        int bitIndex;
    };
    static const SwitchName kSwitches[] = {{"phantom", Switch::Phantom, bit::kPhantom},
                                           {"phase", Switch::Phase, bit::kPhase},
                                           {"highpass", Switch::HighPass, bit::kHighPass},
                                           {"hiz", Switch::HiZ, bit::kHiZ},
                                           {"saver", Switch::SessionSaver, bit::kSessionSaver}};
    for (const SwitchName& sw : kSwitches) {
        if (setting != sw.name) continue;
        const std::string state = lower(value);
        if (state != "on" && state != "off") return refused(setting + " is on or off");
        // toggleSwitch flips the bit, so it is called only when the requested state differs.
        // Asking for the current state returns ok and unchanged.
        if (channel_word::flag(w, sw.bitIndex) == (state == "on"))
            return done(false, setting + " already " + state);
        if (!toggleSwitch(image, c, sw.which))
            return refused("the high-pass filter cannot be switched on the Digi input");
        return done(true, setting + " " + state);
    }
    if (setting == "model") {
        const std::string name = joined(args, 2);
        // "flat", in any case, clears the model slot with id 0 and is accepted on any input. A
        // named model is looked up in the catalogue without regard to case.
        if (lower(name) == "flat") return done(setModel(image, c, {}, 0), "model FLAT");
        for (const link::ModelEntry& m : catalogue) {
            if (upper(m.name) != upper(name)) continue;
            // The Line input and the unit's current sample-rate index are checked here before
            // setModel is called.
            if (channel_word::input(w) == Input::Line)
                return refused("emulations are not available on the Line input");
            if (!m.availableAt(static_cast<int>(image.sampleRateIndex())))
                return refused(m.name + " is not available at the unit's sample rate");
            return done(setModel(image, c, m.name, m.id), "model " + m.name);
        }
        return refused("the unit has no model named '" + name + "'");
    }
    if (setting == "name") return done(setChannelName(image, c, joined(args, 2)), "name set");
    return refused("unknown channel setting '" + setting + "'");
}

EditResult unitEdit(ParameterImage& image, const std::vector<std::string>& args) {
    if (args.size() < 3) return refused("unit settings need a value");
    const std::string setting = lower(args[1]);
    // The value is lowercased here, but "text" reads args itself, so the unit text keeps its case.
    const std::string value = lower(args[2]);
    if (setting == "clock") {
        static const char* const kSources[] = {"word", "adat", "aes", "ethernet", "word75"};
        if (value == "internal") return done(setClock(image, false), "clock INTERNAL");
        // The index s in kSources is the source setClock stores. The label gets 8u | s, with bit 3
        // set as setClock sets it for an external clock: "aes" stores source 2 and is labelled
        // from 10.
        for (std::uint32_t s = 0; s < 5; ++s)
            if (value == kSources[s])
                return done(setClock(image, true, s), "clock " + clockLabel(8u | s));
        return refused("clock is internal, word, adat, aes, ethernet or word75");
    }
    if (setting == "rate") {
        if (const auto r = sampleRateIndexOf(value))
            return done(setSampleRate(image, *r), "rate " + sampleRateText(*r));
        return refused("rate is 44.1, 48, 88.2, 96, 176.4 or 192");
    }
    if (setting == "text") return done(setUnitText(image, joined(args, 2)), "text set");
    return refused("unknown unit setting '" + setting + "'");
}

}  // namespace

EditResult applyEdit(ParameterImage& image, const std::vector<std::string>& args,
                     std::span<const link::ModelEntry> catalogue) {
    if (args.size() < 2) return refused("edit needs a target (1-4 or unit) and a setting");
    if (lower(args[0]) == "unit") return unitEdit(image, args);
    // Channels are typed 1-4 and edited as 0-3, so "3 gain 40" edits channel index 2.
    const auto channel = integer(args[0]);
    if (!channel || *channel < 1 || *channel > 4) return refused("channel must be 1 to 4 or 'unit'");
    return channelEdit(image, *channel - 1, args, catalogue);
}

}  // namespace quadrel::units
