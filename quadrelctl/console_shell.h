// A Shell for the terminal: messages go to standard error; questions are not
// asked (this is a tool for scripts too) and take their cautious answer —
// No, Cancel or OK.
#pragma once

#include <cstdio>

#include "units/shell.h"

namespace quadrel::ctl {

class ConsoleShell final : public units::Shell {
public:
    units::Answer ask(const units::MessageBox& box) override {
        std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
        switch (box.buttons) {
        case units::Buttons::Ok: return units::Answer::Ok;
        case units::Buttons::YesNo:
        case units::Buttons::YesNoCancel: return units::Answer::No;
        default: return units::Answer::Cancel;
        }
    }
    void showWaitWindow(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void hideWaitWindow() override {}
    void setWaitCursor(bool) override {}
    int popupMenu(const std::vector<units::MenuItem>&) override { return 0; }
    // Files are named on the command line; no dialog is shown.
    units::FileChoice chooseFile(const units::FileDialog&) override { return {}; }
};

}  // namespace quadrel::ctl
