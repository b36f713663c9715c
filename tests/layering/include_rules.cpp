/*
 * Checks quoted includes against the layer table. parseLayers turns the table's text into folder
 * rules, and rules() loads the table from the source tree once. ruleFor picks the most specific
 * rule for a file, and mayInclude tests a header against that rule's allowed entries.
 * findViolations walks the top folders named in the table and reports each quoted include that is
 * not allowed, sorted by file and line.
 */
#include "tests/layering/include_rules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quadrel::layering {

std::vector<Layer> parseLayers(std::istream& in) {
    std::vector<Layer> out;
    std::string line;
    // Only lines whose first non-blank character is '#' are comments; a '#' after other words is
    // read as a word.
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line);
        std::string word;
        // An indented line adds to the last rule, so "sim/ platform/" followed by "
        // protocol/frame.h" gives sim/ both entries. An indented line before any rule starts one,
        // with its first word as the folder.
        if (first == 0 || out.empty()) {  // a new folder; blanks first: the one above goes on
            words >> word;
            out.push_back({word, {}});
        }
        while (words >> word) out.back().allowed.push_back(word);
    }
    return out;
}

std::vector<Layer> loadLayers(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    return parseLayers(in);
}

namespace {

// Loaded on the first call only. If loadLayers throws, the exception reaches that caller and the
// next call tries again.
const std::vector<Layer>& rules() {
    static const std::vector<Layer> loaded = loadLayers(QUADREL_SOURCE_DIR "/cmake/layers.txt");
    return loaded;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    // substr clamps to the string's length, so a string shorter than the prefix just compares
    // unequal.
    return s.substr(0, prefix.size()) == prefix;
}

// Several folders can match as plain prefixes; the longest wins, so a file under "a/b/" follows a
// rule for "a/b/" rather than one for "a/". Returns null when no folder matches.
const Layer* ruleFor(std::string_view file) {
    const Layer* best = nullptr;
    for (const Layer& r : rules())
        if (startsWith(file, r.folder) && (!best || r.folder.size() > best->folder.size()))
            best = &r;
    return best;
}

// The header named by a line `#include "..."`, or empty.
std::string_view quotedInclude(std::string_view line) {
    // Blanks may come before '#' and between '#' and "include". Angle-bracket includes have no
    // quotes and give an empty result, so they are never checked.
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string_view::npos || line[hash] != '#') return {};
    line.remove_prefix(hash + 1);
    // The min turns npos, on a line with only blanks left, into the whole length, which empties
    // the view.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!startsWith(line, "include")) return {};
    const auto open = line.find('"');
    if (open == std::string_view::npos) return {};
    const auto close = line.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    // The view points into `line`, so the caller must use it before that string changes.
    return line.substr(open + 1, close - open - 1);
}

}  // namespace

bool isChecked(std::string_view file) { return ruleFor(file) != nullptr; }

bool mayInclude(std::string_view file, std::string_view header) {
    const Layer* rule = ruleFor(file);
    if (!rule) return true;
    return std::any_of(rule->allowed.begin(), rule->allowed.end(), [&](const std::string& a) {
        // An entry that ends in '/' allows every header under that folder; any other entry allows
        // only that exact header.
        return a.back() == '/' ? startsWith(header, a) : header == a;
    });
}

std::vector<Violation> findViolations(const std::string& sourceRoot) {
    namespace fs = std::filesystem;
    std::vector<Violation> found;
    const fs::path root(sourceRoot);
    // Walk each top-level folder that holds a checked one, once.
    std::vector<std::string_view> tops;
    for (const Layer& r : rules()) {
        // Keeps the folder up to and including its first '/', so "persist/store/" and
        // "persist/files/" share the one walk of "persist/". A folder with no '/' gives an empty
        // top, which walks the whole root.
        const std::string_view top = std::string_view(r.folder).substr(0, r.folder.find('/') + 1);
        if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    }
    for (const std::string_view folder : tops) {
        const fs::path top = root / folder;
        // A folder named in the table but absent from the tree is skipped.
        if (!fs::is_directory(top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            // A root-relative path with '/' separators, the form the table's folder prefixes use.
            const std::string file = entry.path().lexically_relative(root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                const std::string_view header = quotedInclude(line);
                // Files under a walked folder that no rule covers are read but never reported.
                if (!header.empty() && isChecked(file) && !mayInclude(file, header))
                    found.push_back({file, n, std::string(header)});
            }
        }
    }
    // Sorted by file, then line, so the report has the same order however the directory walk runs.
    std::sort(found.begin(), found.end(), [](const Violation& a, const Violation& b) {
        return a.file < b.file || (a.file == b.file && a.line < b.line);
    });
    return found;
}

}  // namespace quadrel::layering
