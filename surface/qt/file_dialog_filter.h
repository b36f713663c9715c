// The one filter entry of a file dialog (`FileDialog::filter`) as the name
// filter a file dialog matches file names against: "label (patterns)", or
// the patterns alone when they are the label.
//
// The dialogs give their filter in one of three forms, each mapped so that
// every file of the type is listed, whatever its name:
//   "*.vrp"             -> "*.vrp"
//   ".vru"              -> ".vru (*.vru)"   (an extension alone matches by it)
//   "VRB file (*.vrb)"  -> "VRB file (*.vrb)"
// Patterns may be separated by blanks or ';'. Toolkit-free, though only the Qt
// shell needs it.
#pragma once

#include <string>
#include <string_view>

namespace quadrel::qt {

std::string fileDialogNameFilter(std::string_view filter);

}  // namespace quadrel::qt
