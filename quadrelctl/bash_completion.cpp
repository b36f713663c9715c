/*
 * Builds the text of a bash completion script from the documented commands and the edit grammar's
 * help text. Each command's usage forms are split into words, and a form whose second word is all
 * lower-case letters adds that word as a subcommand, offered only in the second position. The edit
 * help is scanned for setting names and sorted into a channel list and a unit list. The command
 * names, the subcommand case arms and both setting lists are spliced into one fixed shell
 * function, registered with `complete -o default` so positions with no words fall back to file
 * names.
 */
#include "quadrelctl/bash_completion.h"

#include <algorithm>
#include <sstream>

namespace quadrel::ctl {

namespace {

// Returns only the non-empty pieces between separators, so repeated, leading or trailing
// separators add nothing. For example, "a  b " split on ' ' gives {"a", "b"}. The loop runs while
// start <= size so the last piece is taken, since find's npos is clamped to text.size(). start
// then becomes size + 1 and the loop ends. Empty text gives an empty vector.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// True only for a non-empty word of ASCII a–z, so "watch" counts but "ADDRESS", "1" or "on-off" do
// not.
bool lowerWord(const std::string& word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A linear search keeps the first-seen order, so the script offers words in the order the usage or
// help text gives them.
void addOnce(std::vector<std::string>& words, const std::string& word) {
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// The edit help lists each setting on a line indented by four, alternatives
// joined by '|' ("    phantom|phase|hiz on|off"), under a heading
// indented by two; deeper lines continue the one above.
struct EditSettings {
    std::vector<std::string> channel;
    std::vector<std::string> unit;
};

// Lines before the first two-space "  unit" heading fill the channel list. After that heading,
// every later four-space line goes to the unit list, because the section never switches back.
EditSettings editSettings(std::string_view help) {
    EditSettings settings;
    std::vector<std::string>* section = &settings.channel;
    for (const std::string& line : split(help, '\n')) {
        // A line of spaces only gives npos here and is skipped by the indent test below.
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == 2 && line.rfind("  unit", 0) == 0) section = &settings.unit;
        if (indent != 4) continue;
        // Takes the word from column 4 up to the next space. If there is no space, the length
        // wraps to a huge value and substr keeps the rest of the line. For example, "
        // phantom|phase|hiz on|off" gives "phantom|phase|hiz", which yields three names.
        const std::string first = line.substr(4, line.find(' ', 4) - 4);
        for (const std::string& name : split(first, '|'))
            if (lowerWord(name)) addOnce(*section, name);
    }
    return settings;
}

}  // namespace

// Every command name is offered at position 1. Commands with lower-case subcommands get a case arm
// that fills words only at position 2. The edit arm picks its list at position 4 from whether
// position 3 is "unit".
std::string bashCompletion(const std::vector<DocumentedCommand>& commands, std::string_view editHelp) {
    std::vector<std::string> names;
    std::ostringstream subcommands;
    for (const DocumentedCommand& c : commands) {
        names.emplace_back(c.name);
        std::vector<std::string> subs;
        for (const std::string& form : split(c.usage, '\n')) {
            const auto words = split(form, ' ');
            // The form's first word must match the command name exactly, and a form with only one
            // word adds nothing.
            if (words.size() >= 2 && words[0] == c.name && lowerWord(words[1])) addOnce(subs, words[1]);
        }
        // A command with no subcommands gets no arm, so words stays empty and bash's default
        // file-name completion applies.
        if (!subs.empty())
            subcommands << "        " << c.name << ") [ \"$COMP_CWORD\" -eq 2 ] && words=\"" << joined(subs)
                        << "\" ;;\n";
    }
    const EditSettings edit = editSettings(editHelp);
    std::ostringstream script;
    script << "# bash completion for quadrelctl, written by `quadrelctl --bash-completion`\n"
              "_quadrelctl() {\n"
              "    local cur=${COMP_WORDS[COMP_CWORD]} words=\n"
              "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
              "        words=\""
           << joined(names)
           << "\"\n"
              "    else\n"
              "        case ${COMP_WORDS[1]} in\n"
           << subcommands.str()
           << "        edit)\n"
              "            case $COMP_CWORD in\n"
              "            3) words=\"1 2 3 4 unit\" ;;\n"
              "            4) if [ \"${COMP_WORDS[3]}\" = unit ]; then words=\""
           << joined(edit.unit) << "\"; else words=\"" << joined(edit.channel)
           << "\"; fi ;;\n"
              "            esac ;;\n"
              "        esac\n"
              "    fi\n"
              "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
              "}\n"
              "complete -o default -F _quadrelctl quadrelctl\n";
    return script.str();
}

}  // namespace quadrel::ctl
