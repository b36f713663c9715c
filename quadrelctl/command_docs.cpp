/*
 * Splits text into views of its lines at '\n'. The views point into the caller's text, which must
 * outlive them.
 */
#include "quadrelctl/command_docs.h"

namespace quadrel::ctl {

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        // A final '\n' leaves the text empty and ends the loop, so "a\nb\n" gives two lines, not
        // three.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return out;
}

}  // namespace quadrel::ctl
