// Texts around controls: name lists for displays of different widths, value
// texts cut to the space a display offers, and the number parser that turns
// typed text into a number.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quadrel::plugin::framework {

// The lines of a line-feed separated list. Empty lines count, except one
// after a final line feed; an empty text is an empty list.
std::vector<std::string> splitLines(std::string_view text);

// The first width characters of text (nothing for a width below 1).
std::string fitText(std::string_view text, int width);

// From a list of progressively shorter names (line-feed separated, longest
// first): the first non-empty one of at most width characters; when none
// fits, the shortest non-empty one cut to width.
std::string nameForWidth(std::string_view names, int width);

// The number at the start of a typed text: blanks around it, an optional sign
// ("+" or "-"), digits with at most one decimal point, then optionally blanks
// and the unit (any letter case), e.g. "12", "-3.5", "+6 dB", "40dB". Anything
// else gives nothing.
std::optional<double> parseNumberText(std::string_view text, std::string_view unit = {});

// Texts equal without regard to ASCII letter case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quadrel::plugin::framework
