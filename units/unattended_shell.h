// A Shell with nobody at the screen, for the tools: messages and wait texts
// go to standard error. A Yes/No question takes the answer given beforehand
// (yesNo); without one it is left to askUnanswered, which answers No and says
// so. Other questions take their cautious answer (OK or Cancel); no menu or
// file dialog is shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "units/shell.h"

namespace quadrel::units {

class UnattendedShell : public Shell {
public:
    // The answer to every Yes/No question, when one was given beforehand.
    std::optional<bool> yesNo;

    Answer ask(const MessageBox& box) override;
    void showWaitWindow(const std::string& text) override;
    void hideWaitWindow() override {}
    void setWaitCursor(bool) override {}
    int popupMenu(const std::vector<MenuItem>&) override { return 0; }
    // Files are named by the caller; no dialog is shown.
    FileChoice chooseFile(const FileDialog&) override { return {}; }

protected:
    // A Yes/No question without an answer given beforehand.
    virtual Answer askUnanswered(const MessageBox& box);
};

}  // namespace quadrel::units
