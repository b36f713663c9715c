// MicroClock: the process-wide microsecond clock. It reads a high-resolution
// counter of known frequency and divides by the ticks per microsecond,
// rounded up (a 3.58 MHz counter gives 4, so such a clock runs slow; that is
// accepted). Without a usable counter it falls back to a millisecond tick
// count and advances in 1000 µs steps. Thread-safe; readers only need a
// monotonic-enough value.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace quadrel::platform {

// Where MicroClock gets its raw readings.
class CounterSource {
public:
    virtual ~CounterSource() = default;
    // Counter ticks per second; nullopt or 0 when there is no counter.
    virtual std::optional<std::uint64_t> frequency() = 0;
    // nullopt when this reading failed.
    virtual std::optional<std::uint64_t> read() = 0;
    virtual std::uint64_t tickCountMillis() = 0;
};

// CLOCK_MONOTONIC in nanoseconds (frequency 1e9), tick count from the same clock.
class MonotonicCounter final : public CounterSource {
public:
    std::optional<std::uint64_t> frequency() override;
    std::optional<std::uint64_t> read() override;
    std::uint64_t tickCountMillis() override;
};

class MicroClock final : public Clock {
public:
    explicit MicroClock(CounterSource& source);

    // The clock every part of the program shares (monotonic counter).
    static MicroClock& process();

    std::uint64_t nowMicros() override;
    void sleepMicros(std::uint64_t micros) override;

    std::uint64_t ticksPerMicro() const { return ticksPerMicro_; }
    bool usesTickCount() const { return useTickCount_; }

private:
    CounterSource& source_;
    std::uint64_t frequency_ = 1'000'000;
    std::uint64_t ticksPerMicro_ = 1;
    bool useTickCount_ = false;
    std::atomic<std::uint64_t> lastRaw_{0};
};

}  // namespace quadrel::platform
