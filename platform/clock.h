// Time as the link layer sees it: a microsecond counter and a way to pause.
// Injected everywhere timing matters so tests drive time by hand.
#pragma once

#include <cstdint>

namespace quadrel::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since an arbitrary origin; callers keep the low 32 bits and
    // compare unsigned 32-bit differences, so wrapping is harmless.
    virtual std::uint64_t nowMicros() = 0;
    // Blocks the calling thread for about this long.
    virtual void sleepMicros(std::uint64_t micros) = 0;
};

// Low 32 bits of a clock reading, the form every time-out computation uses.
inline std::uint32_t low32(std::uint64_t micros) { return static_cast<std::uint32_t>(micros); }

}  // namespace quadrel::platform
