#include "bridge/server/emulation_names.h"

#include <algorithm>

namespace quadrel::bridge {

namespace {

bool holds(std::span<const std::string> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Text bytes of `names` in a list message: each name and its separator.
std::size_t textBytes(std::span<const std::string> names) {
    std::size_t bytes = 0;
    for (const std::string& name : names) bytes += name.size() + 1;
    return bytes;
}

// How many leading names of `full` a cut list keeps: room is left for
// kInUseRoom names as long as the longest of `full`.
std::size_t headLength(std::span<const std::string> full) {
    std::size_t longest = 0;
    for (const std::string& name : full) longest = std::max(longest, name.size());
    const std::size_t room = kInUseRoom * (longest + 1);
    if (room >= kClientListText) return 0;
    std::size_t used = 0;
    std::size_t fit = 0;
    for (const std::string& name : full) {
        if (fit + kInUseRoom >= kClientListNames || used + name.size() + 1 + room > kClientListText) break;
        used += name.size() + 1;
        ++fit;
    }
    return fit;
}

}  // namespace

std::vector<std::string> emulationNameList(std::span<const link::ModelEntry> catalogue) {
    std::vector<std::string> names{std::string(kFlatName)};
    const std::size_t n = std::min(catalogue.size(), kMaxNamedEntries);
    for (std::size_t k = 0; k < n && catalogue[k].id != 0; ++k) {
        const std::string& name = catalogue[k].name;
        if (!holds(names, name)) names.push_back(name);
    }
    return names;
}

std::vector<std::string> clientNameList(std::span<const std::string> full,
                                        std::span<const std::string> inUse,
                                        std::span<const std::string> previous) {
    if (full.size() <= kClientListNames && textBytes(full) <= kClientListText)
        return std::vector<std::string>(full.begin(), full.end());

    const std::span<const std::string> head = full.first(headLength(full));
    const auto listable = [&](const std::string& name) { return holds(full, name) && !holds(head, name); };

    // The tail given before: kept where it still names a model of `full`.
    std::vector<std::string> tail;
    if (previous.size() >= head.size() && std::equal(head.begin(), head.end(), previous.begin()))
        for (const std::string& name : previous.subspan(head.size()))
            if (listable(name) && !holds(tail, name)) tail.push_back(name);
    for (const std::string& name : inUse) {
        if (!listable(name) || holds(tail, name)) continue;
        if (tail.size() < kInUseRoom) {
            tail.push_back(name);
            continue;
        }
        // Full: the first name no channel has now gives its place (the
        // others keep theirs). There is one: a unit has four channels.
        const auto unused =
            std::find_if(tail.begin(), tail.end(), [&](const std::string& t) { return !holds(inUse, t); });
        if (unused != tail.end()) *unused = name;
    }

    std::vector<std::string> names(head.begin(), head.end());
    names.insert(names.end(), tail.begin(), tail.end());
    return names;
}

std::optional<int> positionOf(std::span<const std::string> names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<int>(it - names.begin());
}

}  // namespace quadrel::bridge
