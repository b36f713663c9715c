// The p-th percentile (0 to 1) of a benchmark's samples, nearest rank below.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quadrel::bench {

inline double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
    return samples[i];
}

}  // namespace quadrel::bench
