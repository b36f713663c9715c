/*
 * Text helpers for controls. splitLines feeds nameForWidth, which picks from a line-feed list of
 * names and falls back to fitText. parseNumberText scans a sign, digits and one point, checks the
 * rest against the unit through equalIgnoringCase, and leaves the conversion to
 * platform::parseNumber.
 */
#include "plugin/framework/value_text.h"

#include <algorithm>
#include <cctype>

#include "platform/number_text.h"

namespace quadrel::plugin::framework {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        // A last line without a line feed is kept. After a final line feed the text is empty and
        // the loop ends, so "a\n\nb\n" gives "a", "", "b".
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string fitText(std::string_view text, int width) {
    if (width < 1) return {};
    // substr stops at the end of the text, so a width longer than the text returns all of it.
    return std::string(text.substr(0, static_cast<std::size_t>(width)));
}

std::string nameForWidth(std::string_view names, int width) {
    std::string shortest;
    for (const std::string& name : splitLines(names)) {
        if (name.empty()) continue;
        // A negative width never matches a name here, so it falls through to the shortest name,
        // which fitText then empties. Example: "Volume\nVol\nV" with width 4 gives "Vol".
        if (width >= 0 && name.size() <= static_cast<std::size_t>(width)) return name;
        // The first of equally short names wins, because only a strictly shorter name replaces it.
        if (shortest.empty() || name.size() < shortest.size()) shortest = name;
    }
    return fitText(shortest, width);
}

std::optional<double> parseNumberText(std::string_view text, std::string_view unit) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t end = 0;
    int points = 0;
    int digits = 0;
    // Stops at the first character that is neither a digit nor the first point. In "-3.5 dB" it
    // stops at the blank, so rest becomes "dB".
    for (; end < text.size(); ++end) {
        if (isDigit(text[end])) {
            ++digits;
        } else if (text[end] == '.' && points == 0) {
            ++points;
        } else {
            break;
        }
    }
    // A text of only a sign or a point, such as "-" or ".", has no digits and is refused.
    if (digits == 0) return std::nullopt;
    const std::string_view rest = trim(text.substr(end));
    // Trailing text is accepted only when it equals the unit; with no unit given, any trailing
    // text refuses the whole number.
    if (!rest.empty() && (unit.empty() || !equalIgnoringCase(rest, trim(unit)))) return std::nullopt;
    // parseNumber wants a digit first: ".5" becomes "0.5".
    std::string number = text[0] == '.' ? "0" : "";
    number.append(text.substr(0, end));
    const auto value = platform::parseNumber<double>(number);
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts to unsigned char keep std::tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace quadrel::plugin::framework
