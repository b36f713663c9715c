// What the command table says of each command, as the documents written
// from it (--help, the manual page, the bash completion) read it, and the
// text around the commands that they share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quadrel::ctl {

struct DocumentedCommand {
    std::string_view name;
    std::string_view usage;    // one line per form, each starting with the name
    std::string_view help;     // lines, shown beside or below the usage
    std::string_view details;  // a preformatted block after the help; may be empty
};

inline constexpr std::string_view kSummary =
    "Talks to Quadrel units on the local network (UDP port 6060).";
inline constexpr std::string_view kAddressNote =
    "ADDRESS is a dotted IPv4 address such as 10.77.0.11.";
inline constexpr std::string_view kExitNote =
    "A failure prints the unit link's status text on standard error and exits 1;\n"
    "a usage error exits 2; a flash command stopped by Ctrl-C exits 130.";

// Splits text into lines (no line end kept; no empty last line).
std::vector<std::string_view> lines(std::string_view text);

}  // namespace quadrel::ctl
