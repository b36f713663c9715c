/*
 * Answers message boxes with nobody at the screen. Every box is printed to standard error. A
 * Yes/No question takes yesNo when it is set, and otherwise goes to askUnanswered.
 */
#include "units/unattended_shell.h"

#include <cstdio>

namespace quadrel::units {

Answer UnattendedShell::ask(const MessageBox& box) {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    // An Ok box answers Ok; OkCancel and CancelTryContinue answer Cancel.
    if (box.buttons != Buttons::YesNo && box.buttons != Buttons::YesNoCancel)
        return box.buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    if (yesNo) {
        std::fprintf(stderr, "(%s)\n", *yesNo ? "yes" : "no");
        return *yesNo ? Answer::Yes : Answer::No;
    }
    return askUnanswered(box);
}

Answer UnattendedShell::askUnanswered(const MessageBox&) {
    std::fprintf(stderr, "(no: nobody to ask)\n");
    return Answer::No;
}

void UnattendedShell::showWaitWindow(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace quadrel::units
