// Which folders a source file may include from: each layer sees only itself
// and the layers below it, as cmake/layers.txt lists them. Tests and
// benchmarks are not checked.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace quadrel::layering {

// One line of the layers table: a folder ("units/") and the folders ("link/")
// and single headers its files may include.
struct Layer {
    std::string folder;
    std::vector<std::string> allowed;
};

// The table's lines; '#' lines and blank lines are skipped, and a line that
// starts with blanks goes on with the folder above.
std::vector<Layer> parseLayers(std::istream& in);
std::vector<Layer> loadLayers(const std::string& path);

// Whether a file at `file` (a path from the source root, e.g.
// "surface/panel/channel_strip.cpp") may include `header` (as written in its
// #include "...", e.g. "units/edits.h"). Files outside every checked folder
// may include anything.
bool mayInclude(std::string_view file, std::string_view header);

// Whether `file` lies in a folder whose includes are checked.
bool isChecked(std::string_view file);

struct Violation {
    std::string file;
    int line = 0;
    std::string header;
};

// Every quoted include of the checked .h/.cpp files under `sourceRoot` that
// breaks the rules.
std::vector<Violation> findViolations(const std::string& sourceRoot);

}  // namespace quadrel::layering
