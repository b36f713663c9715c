/*
 * Builds the manual page as one roff string: fixed title, name, synopsis and description, then one
 * tagged paragraph per documented command, then address, exit-status and see-also sections. roff()
 * escapes each piece of text, and paragraph() joins multi-line help so that roff refills it.
 */
#include "quadrelctl/man_page.h"

namespace quadrel::ctl {

namespace {

// Text as roff reads it: backslashes and hyphens escaped, and a line that
// would start with a control character kept as text.
std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line starting with '.' or '\'' would be read as a roff request, so the zero-width "\&" in
    // front keeps it as text.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// Lines joined into one paragraph: roff fills it anew.
std::string paragraph(std::string_view text) {
    std::string out;
    for (std::string_view line : lines(text)) out += (out.empty() ? "" : "\n") + roff(line);
    return out + "\n";
}

}  // namespace

std::string manPage(const std::vector<DocumentedCommand>& commands, std::string_view version,
                    std::string_view date) {
    std::string page = ".TH QUADRELCTL 1 \"" + std::string(date) + "\" \"quadrelctl " +
                       std::string(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\nquadrelctl \\- command-line client for Quadrel units\n";
    page += ".SH SYNOPSIS\n.B quadrelctl\n.I COMMAND\n.RI [ ARGUMENTS ]\n";
    page += ".SH DESCRIPTION\n" + paragraph(kSummary);
    page += ".SH COMMANDS\n";
    for (const DocumentedCommand& c : commands) {
        bool first = true;
        for (std::string_view form : lines(c.usage)) {
            // The first usage form opens the tagged paragraph with .TP. Further forms use .TQ, so
            // they stack as extra tags over the same help text.
            page += first ? ".TP\n" : ".TQ\n";
            first = false;
            page += ".B " + roff(form) + "\n";
        }
        page += paragraph(c.help);
        if (!c.details.empty()) {
            // Details are indented (.RS) and unfilled (.nf), so each line keeps its own break,
            // unlike help, which roff refills.
            page += ".RS\n.PP\n.nf\n";
            for (std::string_view line : lines(c.details)) page += roff(line) + "\n";
            page += ".fi\n.RE\n";
        }
    }
    page += ".PP\n" + paragraph(kAddressNote);
    page += ".SH \"EXIT STATUS\"\n" + paragraph(kExitNote);
    page += ".SH \"SEE ALSO\"\n.BR orvalink (1),\n.BR quadrel\\-sim (1)\n";
    return page;
}

}  // namespace quadrel::ctl
