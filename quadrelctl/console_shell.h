// The terminal's Shell: the unattended one, except that a Yes/No question
// without an answer on the command line (--yes / --no) is asked at the
// terminal when a person is there (and answered No when not).
#pragma once

#include "units/unattended_shell.h"

namespace quadrel::ctl {

class ConsoleShell final : public units::UnattendedShell {
protected:
    units::Answer askUnanswered(const units::MessageBox& box) override;
};

}  // namespace quadrel::ctl
