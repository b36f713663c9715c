/*
 * Widget arithmetic with no drawing: hit margins and key colours per control id, knob drag deltas,
 * and the packing of the knob-turned parameter. It also builds the gain frame tables at compile
 * time from runs and parses typed numbers.
 */
#include "surface/widgets/widget_math.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>

#include "surface/widgets/control_ids.h"

namespace quadrel::surface {

namespace {

struct Margins {
    int left, top, right, bottom;
};

// The captions printed beside these controls count as part of them.
std::optional<Margins> hitMargins(int controlId) {
    // The margins are added to the bounds: Phase bounds (100, 50, 120, 60) become (96, 44, 124,
    // 63).
    switch (controlId) {
        case control::kSampleRateLeds: return Margins{-5, -5, 30, 5};
        case control::kInputLed: return Margins{-32, -1, 23, 1};
        case control::kSystemSetup: return Margins{-3, -18, 3, 3};
        case control::kExternal: return Margins{-4, -5, 4, 3};
        case control::kPhantom:
        case control::kHiZ:
        case control::kSetup: return Margins{-4, -8, 4, 3};
        case control::kPhase:
        case control::kHighPass: return Margins{-4, -6, 4, 3};
        case control::kSessionSaver: return Margins{-4, -3, 4, 8};
        default: return std::nullopt;
    }
}

// A frame table written as runs: (frame, how many values show it).
struct Run {
    int frame, count;
};

template <std::size_t R>
constexpr int runTotal(const std::array<Run, R>& runs) {
    int total = 0;
    // Each run adds its count of values, so the static_asserts check one entry per dB of the
    // range.
    for (const Run& r : runs) total += r.count;
    return total;
}

template <std::size_t N, std::size_t R>
constexpr std::array<int, N> expandRuns(const std::array<Run, R>& runs) {
    // N must equal the runs' total; the static_asserts below check this for both tables.
    std::array<int, N> table{};
    std::size_t at = 0;
    for (const Run& r : runs)
        for (int i = 0; i < r.count; ++i) table[at++] = r.frame;
    return table;
}

// 14..80 dB, one entry per dB.
constexpr std::array<Run, 15> kMicRuns{{{0, 1}, {1, 6}, {2, 6}, {3, 6}, {4, 5}, {5, 1},
                                        {6, 6}, {7, 6}, {8, 5}, {9, 1}, {10, 5}, {11, 6},
                                        {12, 6}, {13, 6}, {14, 1}}};
static_assert(runTotal(kMicRuns) == 80 - 14 + 1);
constexpr auto kMicGainFrames = expandRuns<67>(kMicRuns);

// -10..+32 dB.
constexpr std::array<Run, 15> kLineRuns{{{0, 1}, {1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 2},
                                         {6, 2}, {7, 1}, {8, 2}, {9, 3}, {10, 5}, {11, 5},
                                         {12, 6}, {13, 5}, {14, 6}}};
static_assert(runTotal(kLineRuns) == 32 - (-10) + 1);
constexpr auto kLineGainFrames = expandRuns<43>(kLineRuns);

}  // namespace

Rect hitRectangle(int controlId, Rect bounds) {
    const auto m = hitMargins(controlId);
    // Ids without margins keep their bounds unchanged.
    if (!m) return bounds;
    return Rect{bounds.left + m->left, bounds.top + m->top, bounds.right + m->right,
                bounds.bottom + m->bottom};
}

std::optional<Pixel> buttonKeyColour(int controlId) {
    switch (controlId) {
        case control::kSessionSaverLed: return kWhite;
        case control::kSetup:
        case control::kHiZ:
        case 15:
        case control::kMultiUnitSetup: return kPureBlue;
        default: return std::nullopt;
    }
}

int dragDelta(float minimum, float maximum, int dx, int dy) {
    const float range = maximum - minimum;
    const double travel = static_cast<double>(dx) - static_cast<double>(dy);
    // For the microphone range 14..80 (66), dx 10 and dy -5 give 66 * 15 / 200 = 4.95, plus 0.5 is
    // 5.45, so 5. dx -10 gives -3.3 + 0.5 = -2.8, so -2.
    const auto scaled = static_cast<float>(static_cast<double>(range) * travel / 200.0);
    const double rounded = static_cast<double>(scaled) + 0.5;
    // A NaN, for example an infinite range with no travel, reads as no change.
    if (std::isnan(rounded)) return 0;
    // Truncation toward zero, kept inside the int range.
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(rounded);
}

std::int64_t packKnobTurned(int delta, int controlTag) {
    // A delta of -3 with tag 30 gives the word 0xFFFD001E, which reads as -196578.
    const auto delta16 = static_cast<std::int16_t>(std::clamp(delta, -32768, 32767));
    const std::uint32_t word = (std::uint32_t{static_cast<std::uint16_t>(delta16)} << 16) |
                               (static_cast<std::uint32_t>(controlTag) & 0xFFFFu);
    return static_cast<std::int32_t>(word);
}

int knobTurnedDelta(std::int64_t second) {
    // The 64-bit cast keeps two's complement, so -196578 gives upper half 0xFFFD, read back as -3.
    const auto upper = static_cast<std::uint16_t>(static_cast<std::uint64_t>(second) >> 16);
    return static_cast<std::int16_t>(upper);
}

int knobTurnedTag(std::int64_t second) {
    // Only the tag's low 16 bits survive the packing.
    return static_cast<int>(static_cast<std::uint64_t>(second) & 0xFFFFu);
}

std::span<const int> micGainFrames() { return kMicGainFrames; }
std::span<const int> lineGainFrames() { return kLineGainFrames; }

int parseTypedValue(std::string_view text, int current) {
    // "+12dB" gives 12, "--7" gives -7, "x5" gives current, and "" gives 0.
    constexpr std::size_t kCounted = 31;
    constexpr long long kCap = INT_MAX;  // more digits than this only stay at it
    text = text.substr(0, std::min(text.size(), kCounted));
    long long magnitude = 0;
    bool negative = false;
    bool digitsSeen = false;
    for (const char c : text) {
        // The minus is tested before the digit check, so a minus that ends a number still makes it
        // negative.
        if (c == '-') negative = true;
        if (c >= '0' && c <= '9') {
            // Capping at INT_MAX keeps magnitude * 10 inside long long and lets the negation fit
            // an int.
            magnitude = std::min(magnitude * 10 + (c - '0'), kCap);
            digitsSeen = true;
        } else if (digitsSeen) {
            break;
        } else if (c != '+' && c != '-') {
            return current;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace quadrel::surface
