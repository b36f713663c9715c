// Where a row of the Device Setup list lands when it is dragged: dropped on
// row `under` (before it, or after it when the insertion mark is on its
// lower side), the dragged row `from` moves to the returned position; the
// rows between close up. Nothing moves (nullopt) for a drop outside every
// row or one that would leave the row where it is.
#pragma once

#include <cstddef>
#include <optional>

namespace quadrel::app {

constexpr std::optional<std::size_t> dropTarget(std::size_t from, int under, bool after, std::size_t rows) {
    if (under < 0 || static_cast<std::size_t>(under) >= rows || from >= rows) return std::nullopt;
    std::size_t target = static_cast<std::size_t>(under) + (after ? 1 : 0);
    if (from < target) --target;  // the dragged row's own place closes up first
    if (target == from) return std::nullopt;
    return target;
}

}  // namespace quadrel::app
