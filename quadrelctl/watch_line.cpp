/*
 * Builds one status line from a controller's indicators: for each channel a 16-cell bar, the
 * numeric meter, and clip and session-saver marks, then the clock-lock state.
 */
#include "quadrelctl/watch_line.h"

#include <cmath>
#include <cstdio>

namespace quadrel::ctl {

std::string watchLine(const units::UnitController& unit) {
    constexpr int kBar = 16;
    std::string line;
    for (int c = 0; c < units::kChannels; ++c) {
        const units::ChannelIndicators& ind = unit.indicators(c);
        // The meter is scaled by 16/127 and rounded, so a meter of 64 fills 8 cells.
        const int filled = static_cast<int>(std::lround(ind.meter * kBar / 127.0));
        char meter[8];
        std::snprintf(meter, sizeof meter, "%3d", static_cast<int>(std::lround(ind.meter)));
        line += "ch" + std::to_string(c + 1) + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(kBar - filled), '.') + "] " + meter;
        switch (ind.clip) {
        // Each clip case adds five characters so the columns stay aligned from line to line.
        case units::ClipState::Off: line += "     "; break;
        case units::ClipState::Red: line += " CLIP"; break;
        case units::ClipState::Held: line += " clip"; break;
        }
        line += ind.sessionSaverLit ? " SS" : "   ";
        line += "  ";
    }
    line += std::string("clock ") + (unit.clockLockLit() ? "LOCK" : "----");
    return line;
}

}  // namespace quadrel::ctl
