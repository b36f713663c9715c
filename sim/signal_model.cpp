#include "sim/signal_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quadrel::sim {

double SignalModel::envelope(int channel, std::uint64_t nowMicros) const {
    const double t = static_cast<double>(nowMicros) / 1e6;
    const double phase =
        static_cast<double>((phaseSeed_ + static_cast<std::uint32_t>(channel) * 7919u) % 1000u) /
        1000.0 * 2.0 * std::numbers::pi;
    const double tau = 2.0 * std::numbers::pi;
    // A slow phrase swell, a beat-like pulse and some fast flutter; the
    // amplitudes add up to 22.5 around 72.5, so the result stays in 50..95.
    return 72.5 + 14.0 * std::sin(tau * t / 2.3 + phase) +
           6.0 * std::sin(tau * t / 0.41 + 2.0 * phase) +
           2.5 * std::sin(tau * t / 0.093 + 3.0 * phase);
}

int SignalModel::level(int channel, std::uint64_t nowMicros, int gainDb) const {
    if (auto f = fixed_[static_cast<std::size_t>(channel)]) return std::clamp(*f, 0, kMaxLevel);
    const double v = envelope(channel, nowMicros) + static_cast<double>(gainDb - 40);
    return std::clamp(static_cast<int>(std::lround(v)), 0, kMaxLevel);
}

}  // namespace quadrel::sim
