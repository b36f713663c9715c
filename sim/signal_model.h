// The synthetic input signal behind each channel's meter. In "auto" mode a
// channel plays a deterministic programme-like envelope (roughly 50 to 95 on
// the unit's 0-127 meter scale at 40 dB of gain) shifted by the channel's
// gain; a fixed level can be set instead to make a test or a demo exact.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quadrel::sim {

class SignalModel {
public:
    static constexpr int kChannels = 4;
    static constexpr int kMaxLevel = 127;

    // `phaseSeed` spreads units apart so that they do not move in step.
    explicit SignalModel(std::uint32_t phaseSeed = 0) : phaseSeed_(phaseSeed) {}

    void setFixed(int channel, int level) { fixed_[static_cast<std::size_t>(channel)] = level; }
    void setAuto(int channel) { fixed_[static_cast<std::size_t>(channel)].reset(); }
    std::optional<int> fixedLevel(int channel) const {
        return fixed_[static_cast<std::size_t>(channel)];
    }

    // Meter level 0..127 at a moment, for a channel running at `gainDb`.
    int level(int channel, std::uint64_t nowMicros, int gainDb) const;

    // The envelope alone (50..95), exposed for tests.
    double envelope(int channel, std::uint64_t nowMicros) const;

private:
    std::uint32_t phaseSeed_;
    std::array<std::optional<int>, kChannels> fixed_{};
};

}  // namespace quadrel::sim
