/*
 * Turns pipe parameters and values into text for `quadrelctl pipe`. kNames, indexed by parameter
 * number, serves both directions: pipeParameterName() reads it, and parsePipeParameter() matches
 * typed names against it after normalised(). words() holds each parameter's range and meaning and
 * returns empty outside it. pipeValueWords() turns that empty result into "out of range", and
 * pipeMessageLine() builds a whole line from the pieces.
 */
#include "quadrelctl/pipe_words.h"

#include <array>
#include <cctype>

#include "bridge/pipe_protocol.h"
#include "platform/number_text.h"

namespace quadrel::ctl {
namespace {

namespace param = bridge::param;

// The index of each name is its parameter number, so the order must follow the numbering.
constexpr std::array<std::string_view, param::kCount> kNames = {
    "emulation page", "emulation",     "gain",         "input",
    "harmonics",      "switches",      "phantom power", "request",
    "reset channel",  "presence",      "link bus",     "session saver",
    "meter",          "claim",         "clip indicator", "session-saver indicator"};

// Applied to both the typed text and kNames, so "Session_Saver" matches "session saver" and
// "session-saver indicator" still matches its own spelling.
std::string normalised(std::string_view text) {
    std::string out;
    for (char c : text)
        out += (c == '-' || c == '_') ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Zero gets no sign: 0 gives "0 dB", 4 gives "+4 dB".
std::string signedDb(int db) { return (db > 0 ? "+" : "") + std::to_string(db) + " dB"; }

std::string switchWords(int bits) {
    std::string out;
    auto add = [&](int bit, const char* name) {
        if ((bits & bit) == 0) return;
        if (!out.empty()) out += ", ";
        out += name;
    };
    add(bridge::switches::kHighImpedance, "high impedance");
    add(bridge::switches::kHighPass, "high-pass filter");
    add(bridge::switches::kPhaseInvert, "phase invert");
    return out.empty() ? "none" : out;
}

// The words, or empty when the value is outside the parameter's range.
std::string words(int parameter, int value, std::optional<int> input) {
    switch (parameter) {
    case param::kEmulationPage: return "page " + std::to_string(value);
    case param::kEmulation: return "list entry " + std::to_string(value);
    // Wire values 38-104 read as value-24 dB on mic. Line and digital use value-64 dB, but only
    // for 54-96. With no known input, both readings are shown where both fit: 62 gives "+38 dB on
    // mic, -2 dB on line". With input 1, 40 is out of range.
    case param::kGain:
        if (value < 38 || value > 104) return {};
        if (!input)
            return value >= 54 && value <= 96 ? signedDb(value - 24) + " on mic, " + signedDb(value - 64) + " on line"
                                              : signedDb(value - 24) + " on mic";
        if (*input == 0) return signedDb(value - 24) + " on mic";
        if (value < 54 || value > 96) return {};
        return signedDb(value - 64) + (*input == 1 ? " on line" : " on digital");
    case param::kInput: {
        constexpr std::array<const char*, 3> inputs = {"Mic", "Line", "Digi"};
        return value < 3 ? inputs[static_cast<std::size_t>(value)] : std::string();
    }
    case param::kHarmonics: return value < 16 ? std::to_string(value) : std::string();
    case param::kSwitches: return value < 8 ? switchWords(value) : std::string();
    case param::kPhantom:
        return value == bridge::kPhantomOffWire  ? "+48 V off"
               : value == bridge::kPhantomOnWire ? "+48 V on"
                                                 : std::string();
    case param::kRequest:
        return value == bridge::request::kState  ? "state"
               : value == bridge::request::kList ? "emulation list"
                                                 : std::string();
    case param::kReset: return value == 1 ? "reset" : std::string();
    case param::kPresence:
        if (value == bridge::presence::kIdentify) return "identify";
        if (value >= bridge::presence::kHello && value < bridge::presence::kGoodbye) return "hello";
        if (value == bridge::presence::kGoodbye) return "goodbye, or no units";
        // Any other value is read as a unit count, value minus 64: 66 gives "2 units".
        return std::to_string(value - 64) + (value == 65 ? " unit" : " units");
    case param::kLinkBus:
        if (value >= 1 && value <= 8) return "F" + std::to_string(value);
        if (value >= 9 && value <= 16) return "R" + std::to_string(value - 8);
        return value == bridge::kNoLinkWire ? "no link" : std::string();
    case param::kSessionSaver:
        return value == 1 ? "off" : value == 2 ? "on" : std::string();
    // The meter's range is 0 to 64.
    case param::kMeter: return value <= 64 ? std::to_string(value) + " of 64" : std::string();
    case param::kClaim:
        return value == bridge::claim::kClaim     ? "claim"
               : value == bridge::claim::kRelease ? "release"
                                                  : std::string();
    case param::kClipIndicator: {
        constexpr std::array<const char*, 3> states = {"clear", "lit", "held"};
        // Clip values start at 1, so 1 is "clear" and 3 is "held".
        return value >= 1 && value <= 3 ? states[static_cast<std::size_t>(value - 1)] : std::string();
    }
    case param::kSessionSaverIndicator:
        return value == 1 ? "not triggered" : value == 2 ? "triggered" : std::string();
    default: return {};
    }
}

}  // namespace

std::string pipeParameterName(int parameter) {
    if (parameter >= 0 && parameter < param::kCount)
        return std::string(kNames[static_cast<std::size_t>(parameter)]);
    return "parameter " + std::to_string(parameter);
}

std::optional<int> parsePipeParameter(std::string_view text) {
    // Text that parses as a number is only ever a number: "16" gives nullopt and is never tried as
    // a name.
    if (const auto number = platform::parseNumber<int>(text))
        return *number >= 0 && *number < param::kCount ? number : std::nullopt;
    const std::string name = normalised(text);
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (normalised(kNames[i]) == name) return static_cast<int>(i);
    return std::nullopt;
}

std::string pipeValueWords(int parameter, int value, std::optional<int> input) {
    const std::string text = words(parameter, value, input);
    return text.empty() ? "out of range" : text;
}

std::string pipeMessageLine(int unit, int channel, int parameter, int value,
                            std::optional<int> input) {
    return "unit " + std::to_string(unit) + " channel " + std::to_string(channel) + " " +
           pipeParameterName(parameter) + ": " + std::to_string(value) + " (" +
           pipeValueWords(parameter, value, input) + ")";
}

}  // namespace quadrel::ctl
