/*
 * Answers a Yes/No question that the command line left open. When standard input is not a
 * terminal, it says so on stderr and answers No. Otherwise it prompts "[y/N]", and only a line
 * starting with y or Y means Yes.
 */
#include "quadrelctl/console_shell.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/terminal.h"

namespace quadrel::ctl {

units::Answer ConsoleShell::askUnanswered(const units::MessageBox&) {
    if (!platform::standardInputIsTerminal()) {
        std::fprintf(stderr, "(no: nobody at the terminal; --yes or --no answers)\n");
        return units::Answer::No;
    }
    std::fprintf(stderr, "[y/N] ");
    std::string line;
    // At end of input, line stays empty, so the answer is No.
    std::getline(std::cin, line);
    return (!line.empty() && (line[0] == 'y' || line[0] == 'Y')) ? units::Answer::Yes
                                                                : units::Answer::No;
}

}  // namespace quadrel::ctl
