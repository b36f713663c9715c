// The pipe's values in words for `quadrelctl pipe`: parameter names (and the
// reverse, for typed parameters) and what a value from Orvalink means.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quadrel::ctl {

// "gain", "phantom power", ... for 0-15; "parameter N" otherwise.
std::string pipeParameterName(int parameter);
// A parameter by number (0-15) or by name; in a name, '-' and '_' stand for
// blanks and case does not count ("phantom-power", "Session_Saver").
std::optional<int> parsePipeParameter(std::string_view text);

// What a value Orvalink sends means: "Line", "+48 V on", "F3", "+38 dB"...
// Gain needs the channel's input (0 mic, 1 line, 2 digital) to be told in
// decibels; without it only the number is shown. A value outside the
// parameter's range says so.
std::string pipeValueWords(int parameter, int value, std::optional<int> input = std::nullopt);

// "unit 0 channel 1 gain: 62 (+38 dB)"
std::string pipeMessageLine(int unit, int channel, int parameter, int value,
                            std::optional<int> input = std::nullopt);

}  // namespace quadrel::ctl
