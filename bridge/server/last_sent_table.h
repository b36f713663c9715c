// The values last exchanged with the plug-in, per global channel and pipe
// parameter, in decoded form; -1 is unknown. It keeps repeated
// announcements of an unchanged value (and the echo of a value the plug-in
// itself sent) off the pipe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "bridge/pipe_protocol.h"

namespace quadrel::bridge {

class LastSentTable {
public:
    static constexpr int kChannels = 512;
    static constexpr std::int32_t kUnknown = -1;

    LastSentTable() { clear(); }

    void clear() {
        for (auto& row : rows_) row.fill(kUnknown);
    }
    // Every parameter of the channel becomes unknown.
    void forget(int globalChannel) {
        if (valid(globalChannel, 0)) rows_[index(globalChannel)].fill(kUnknown);
    }
    std::int32_t get(int globalChannel, int parameter) const {
        return valid(globalChannel, parameter) ? rows_[index(globalChannel)][index(parameter)]
                                               : kUnknown;
    }
    void set(int globalChannel, int parameter, std::int32_t value) {
        if (valid(globalChannel, parameter)) rows_[index(globalChannel)][index(parameter)] = value;
    }
    // Records `value` and says whether it is news: unknown (-1) never is, nor
    // the value already held.
    bool record(int globalChannel, int parameter, std::int32_t value) {
        if (value == kUnknown || !valid(globalChannel, parameter)) return false;
        std::int32_t& entry = rows_[index(globalChannel)][index(parameter)];
        if (entry == value) return false;
        entry = value;
        return true;
    }

private:
    static bool valid(int channel, int parameter) {
        return channel >= 0 && channel < kChannels && parameter >= 0 && parameter < param::kCount;
    }
    static std::size_t index(int i) { return static_cast<std::size_t>(i); }

    std::array<std::array<std::int32_t, param::kCount>, kChannels> rows_{};
};

}  // namespace quadrel::bridge
