// The filter entry of each of the program's file dialogs as the name filter
// that lists the files of its type.
#include <gtest/gtest.h>

#include "surface/qt/file_dialog_filter.h"

namespace quadrel::qt {
namespace {

TEST(FileDialogNameFilter, EveryFilterOfTheProgram) {
    struct Case {
        const char* dialogs;
        const char* filter;
        const char* nameFilter;
    };
    const Case cases[] = {
        {"project save and load", "*.vrp", "*.vrp"},
        {"unit load", "*.vru", "*.vru"},
        {"channel load", "*.vrc", "*.vrc"},
        {"unit save", ".vru", ".vru (*.vru)"},
        {"channel save", ".vrc", ".vrc (*.vrc)"},
        {"emulation backup open", "VRB file (*.vrb)", "VRB file (*.vrb)"},
        {"single emulation open", "VRM file (*.vrm)", "VRM file (*.vrm)"},
        {"emulation backup save", "*.vrb", "*.vrb"},
        // Forms no dialog uses today, kept sound.
        {"several patterns", "*.vrb;*.vrm", "*.vrb;*.vrm (*.vrb *.vrm)"},
        {"extensions in brackets", "Settings (.vru .vrc)", "Settings (*.vru *.vrc)"},
        {"blanks around", "  *.vrp  ", "*.vrp"},
        {"nothing", "", "*"},
        {"empty brackets", "Anything ()", "Anything (*)"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileDialogNameFilter(c.filter), c.nameFilter) << c.dialogs;
}

}  // namespace
}  // namespace quadrel::qt
