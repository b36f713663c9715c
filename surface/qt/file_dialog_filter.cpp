/*
 * Turns a free-form file-type filter into a Qt name filter. It trims blanks, takes the patterns
 * from the last brackets when the text ends in ')', normalises each pattern word, and then joins
 * the label and the patterns unless they are the same.
 */
#include "surface/qt/file_dialog_filter.h"

#include <algorithm>

namespace quadrel::qt {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// "*.vru" as it is; ".vru" (an extension alone) as "*.vru".
std::string patternOf(std::string_view word) {
    if (word.front() == '.' && word.find_first_of("*?[") == std::string_view::npos)
        return "*" + std::string(word);
    return std::string(word);
}

std::string patternsOf(std::string_view list) {
    std::string out;
    std::size_t at = 0;
    while (at < list.size()) {
        // A blank or a ';' ends a word, and an empty piece from consecutive separators is skipped.
        // For example, "*.a;;.b" gives "*.a *.b".
        const std::size_t end = std::min(list.find_first_of(" ;", at), list.size());
        if (end > at) {
            if (!out.empty()) out += ' ';
            out += patternOf(list.substr(at, end - at));
        }
        at = end + 1;
    }
    // With no patterns at all, every file is matched.
    return out.empty() ? "*" : out;
}

}  // namespace

std::string fileDialogNameFilter(std::string_view filter) {
    filter = trimmed(filter);
    std::string_view label = filter;
    std::string_view patterns = filter;
    // "label (patterns)": the patterns are what is inside the last brackets.
    if (const std::size_t open = filter.rfind('(');
        open != std::string_view::npos && !filter.empty() && filter.back() == ')') {
        label = trimmed(filter.substr(0, open));
        // This takes what lies between the last '(' and the final ')'. For "VRB file (*.vrb)" it
        // gives "*.vrb".
        patterns = filter.substr(open + 1, filter.size() - open - 2);
    }
    const std::string matched = patternsOf(patterns);
    // For ".vru", the label ".vru" differs from the matched "*.vru", which gives ".vru (*.vru)".
    // For "*.vrp", the two are equal, and "*.vrp" alone is returned.
    if (label.empty() || label == matched) return matched;
    return std::string(label) + " (" + matched + ")";
}

}  // namespace quadrel::qt
