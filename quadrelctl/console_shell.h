// A Shell for the terminal: messages go to standard error. A Yes/No question
// takes the answer given on the command line (--yes / --no); without one it
// is asked at the terminal when a person is there, and answered No when not.
// Other questions take their cautious answer (OK or Cancel).
#pragma once

#include <optional>

#include "units/shell.h"

namespace quadrel::ctl {

class ConsoleShell final : public units::Shell {
public:
    // The answer to every Yes/No question, when the command line gave one.
    std::optional<bool> yesNo;

    units::Answer ask(const units::MessageBox& box) override;
    void showWaitWindow(const std::string& text) override;
    void hideWaitWindow() override {}
    void setWaitCursor(bool) override {}
    int popupMenu(const std::vector<units::MenuItem>&) override { return 0; }
    // Files are named on the command line; no dialog is shown.
    units::FileChoice chooseFile(const units::FileDialog&) override { return {}; }
};

}  // namespace quadrel::ctl
