/*
 * MonotonicCounter supplies CLOCK_MONOTONIC nanoseconds and a coarse millisecond count. The choice
 * between counter and tick count is made once, in MicroClock's constructor.
 */
#include "platform/micro_clock.h"

#include <ctime>
#include <chrono>
#include <thread>

namespace quadrel::platform {

std::optional<std::uint64_t> MonotonicCounter::frequency() { return 1'000'000'000u; }

std::optional<std::uint64_t> MonotonicCounter::read() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t MonotonicCounter::tickCountMillis() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000u;
}

MicroClock::MicroClock(CounterSource& source) : source_(source) {
    auto f = source_.frequency();
    if (!f || *f == 0) {
        useTickCount_ = true;
        frequency_ = 1'000'000;
    } else {
        frequency_ = *f;
    }
    // Rounded up: 1e9 gives exactly 1000, and the tick-count fallback's 1e6 gives 1, because its
    // raw value is already in microseconds.
    ticksPerMicro_ = (frequency_ + 999'999) / 1'000'000;
}

MicroClock& MicroClock::process() {
    static MonotonicCounter counter;
    // The counter is built before the clock that holds a reference to it, and function-local
    // statics are initialized once even when first reached from several threads.
    static MicroClock clock(counter);
    return clock;
}

std::uint64_t MicroClock::nowMicros() {
    std::uint64_t raw;
    if (useTickCount_) {
        raw = source_.tickCountMillis() * 1000u;
    } else if (auto r = source_.read()) {
        raw = *r;
    } else {
        // A failed read repeats the last raw value, so the clock stands still for that reading
        // instead of dropping to zero.
        raw = lastRaw_.load(std::memory_order_relaxed);
    }
    lastRaw_.store(raw, std::memory_order_relaxed);
    return raw / ticksPerMicro_;
}

void MicroClock::sleepMicros(std::uint64_t micros) {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

}  // namespace quadrel::platform
