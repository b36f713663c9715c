#include "bridge/server/emulation_names.h"

#include <algorithm>

namespace quadrel::bridge {

std::vector<std::string> emulationNameList(std::span<const link::ModelEntry> catalogue) {
    std::vector<std::string> names{std::string(kFlatName)};
    const std::size_t n = std::min(catalogue.size(), kMaxNamedEntries);
    for (std::size_t k = 0; k < n && catalogue[k].id != 0; ++k) {
        const std::string& name = catalogue[k].name;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

std::span<const std::string> namesForClient(std::span<const std::string> names) {
    std::size_t used = 0;
    std::size_t fit = 0;
    for (const std::string& name : names) {
        if (used + name.size() + 1 > kClientListText) break;
        used += name.size() + 1;
        ++fit;
    }
    return names.first(fit);
}

std::optional<int> positionOf(std::span<const std::string> names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<int>(it - names.begin());
}

}  // namespace quadrel::bridge
