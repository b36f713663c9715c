#include "tests/layering/include_rules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace quadrel::layering {
namespace {

struct Rule {
    std::string_view folder;
    std::initializer_list<std::string_view> allowed;  // folders ("x/") or single files
};

// The folder that matches a file's path longest decides.
const Rule kRules[] = {
    {"platform/", {"platform/"}},
    {"link/", {"platform/", "link/"}},
    {"units/", {"platform/", "link/", "units/"}},
    {"persist/", {"platform/", "link/", "units/", "persist/"}},
    {"maintenance/", {"platform/", "link/", "units/", "maintenance/"}},
    // The protocol goes into the plug-in too; only Orvalink's server sees units.
    {"bridge/", {"platform/", "bridge/"}},
    {"bridge/server/", {"platform/", "link/", "units/", "maintenance/", "bridge/"}},
    // The OSC remote control: Orvalink's, like the pipe server.
    {"bridge/osc/", {"platform/", "link/", "units/", "bridge/"}},
    {"sim/",
     {"platform/", "sim/", "link/frame.h", "link/protocol.h", "link/status.h",
      "link/packed_text.h",
      // It plays the unit, whose boot code checks the firmware image.
      "maintenance/firmware_image_format.h"}},
    {"quadrelctl/",
     {"platform/", "link/", "units/", "persist/", "maintenance/", "bridge/", "quadrelctl/"}},
    {"surface/raster/", {"platform/", "surface/raster/"}},
    {"surface/skin/", {"platform/", "units/", "surface/raster/", "surface/skin/"}},
    {"surface/widgets/",
     {"platform/", "link/", "units/", "surface/raster/", "surface/skin/", "surface/widgets/"}},
    {"surface/panel/",
     {"platform/", "link/", "units/", "persist/", "maintenance/", "surface/raster/",
      "surface/skin/", "surface/widgets/", "surface/panel/"}},
    {"surface/app/",
     {"platform/", "link/", "units/", "persist/", "maintenance/", "bridge/", "surface/raster/",
      "surface/skin/", "surface/widgets/", "surface/panel/", "surface/app/"}},
    {"surface/render/",
     {"platform/", "link/", "units/", "persist/", "maintenance/", "surface/raster/",
      "surface/skin/", "surface/widgets/", "surface/panel/", "surface/render/"}},
    {"surface/qt/",
     {"platform/", "link/", "units/", "persist/", "maintenance/", "bridge/", "surface/raster/",
      "surface/skin/", "surface/widgets/", "surface/panel/", "surface/app/", "surface/qt/"}},
    {"plugin/", {"platform/", "bridge/", "surface/raster/", "plugin/"}},
    // The editor's picture generator, a build tool, draws with the skin's pieces.
    {"plugin/pictures/",
     {"platform/", "surface/raster/", "surface/skin/", "plugin/pictures/",
      "plugin/framework/resource_file_format.h"}},
};

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

const Rule* ruleFor(std::string_view file) {
    const Rule* best = nullptr;
    for (const Rule& r : kRules)
        if (startsWith(file, r.folder) && (!best || r.folder.size() > best->folder.size()))
            best = &r;
    return best;
}

// The header named by a line `#include "..."`, or empty.
std::string_view quotedInclude(std::string_view line) {
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string_view::npos || line[hash] != '#') return {};
    line.remove_prefix(hash + 1);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!startsWith(line, "include")) return {};
    const auto open = line.find('"');
    if (open == std::string_view::npos) return {};
    const auto close = line.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

}  // namespace

bool isChecked(std::string_view file) { return ruleFor(file) != nullptr; }

bool mayInclude(std::string_view file, std::string_view header) {
    const Rule* rule = ruleFor(file);
    if (!rule) return true;
    return std::any_of(rule->allowed.begin(), rule->allowed.end(), [&](std::string_view a) {
        return a.back() == '/' ? startsWith(header, a) : header == a;
    });
}

std::vector<Violation> findViolations(const std::string& sourceRoot) {
    namespace fs = std::filesystem;
    std::vector<Violation> found;
    const fs::path root(sourceRoot);
    // Walk each top-level folder that holds a checked one, once.
    std::vector<std::string_view> tops;
    for (const Rule& r : kRules) {
        const std::string_view top = r.folder.substr(0, r.folder.find('/') + 1);
        if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    }
    for (const std::string_view folder : tops) {
        const fs::path top = root / folder;
        if (!fs::is_directory(top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = entry.path().lexically_relative(root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                const std::string_view header = quotedInclude(line);
                if (!header.empty() && isChecked(file) && !mayInclude(file, header))
                    found.push_back({file, n, std::string(header)});
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Violation& a, const Violation& b) {
        return a.file < b.file || (a.file == b.file && a.line < b.line);
    });
    return found;
}

}  // namespace quadrel::layering
