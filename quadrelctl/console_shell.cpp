#include "quadrelctl/console_shell.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/terminal.h"

namespace quadrel::ctl {

units::Answer ConsoleShell::ask(const units::MessageBox& box) {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    if (box.buttons != units::Buttons::YesNo && box.buttons != units::Buttons::YesNoCancel)
        return box.buttons == units::Buttons::Ok ? units::Answer::Ok : units::Answer::Cancel;
    if (yesNo) {
        std::fprintf(stderr, "(%s)\n", *yesNo ? "yes" : "no");
        return *yesNo ? units::Answer::Yes : units::Answer::No;
    }
    if (!platform::standardInputIsTerminal()) {
        std::fprintf(stderr, "(no: nobody at the terminal; --yes or --no answers)\n");
        return units::Answer::No;
    }
    std::fprintf(stderr, "[y/N] ");
    std::string line;
    std::getline(std::cin, line);
    return (!line.empty() && (line[0] == 'y' || line[0] == 'Y')) ? units::Answer::Yes
                                                                : units::Answer::No;
}

void ConsoleShell::showWaitWindow(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace quadrel::ctl
