// Time for a Tavo instance: calendar seconds for the emulation revert and
// short sleeps for the wait after an input change. Tests inject their own.
#pragma once

#include <cstdint>

namespace quadrel::plugin {

class TavoClock {
public:
    virtual ~TavoClock() = default;
    virtual std::int64_t nowSeconds() const = 0;
    virtual void sleepMilliseconds(int ms) = 0;
};

// The system's clock; shared, stateless.
TavoClock& systemTavoClock();

}  // namespace quadrel::plugin
