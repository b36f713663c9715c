// MicroClock's arithmetic over a scripted counter.
#include <gtest/gtest.h>

#include "platform/micro_clock.h"

namespace quadrel::platform {
namespace {

// Scripted CounterSource: each test sets the frequency, the counter reading and the millisecond
// tick count directly, and an empty optional acts as a failed query.
struct ScriptedCounter final : CounterSource {
    std::optional<std::uint64_t> freq;
    std::optional<std::uint64_t> reading;
    std::uint64_t millis = 0;
    std::optional<std::uint64_t> frequency() override { return freq; }
    std::optional<std::uint64_t> read() override { return reading; }
    std::uint64_t tickCountMillis() override { return millis; }
};

TEST(MicroClock, TicksPerMicrosecondRoundUp) {
    ScriptedCounter c;
    c.freq = 3'579'545;  // an old 3.58 MHz counter: runs slow by 4/3.58, accepted
    MicroClock clock(c);
    // 3,579,545 ticks per second is 3.58 per microsecond, rounded up to 4. A reading of 4,000,000
    // divided by 4 then gives 1,000,000 µs.
    EXPECT_EQ(clock.ticksPerMicro(), 4u);
    c.reading = 4'000'000;
    EXPECT_EQ(clock.nowMicros(), 1'000'000u);
}

TEST(MicroClock, FailedReadRepeatsThePreviousReading) {
    ScriptedCounter c;
    // At 1 GHz there are 1,000 ticks per microsecond, so 7,000,000 ticks read as 7,000 µs.
    c.freq = 1'000'000'000;
    MicroClock clock(c);
    c.reading = 7'000'000;
    EXPECT_EQ(clock.nowMicros(), 7'000u);
    c.reading.reset();
    EXPECT_EQ(clock.nowMicros(), 7'000u);
}

TEST(MicroClock, WithoutCounterAdvancesInMillisecondSteps) {
    ScriptedCounter c;
    // A zero frequency makes the clock fall back to the millisecond tick count times 1,000, so 41
    // ms reads as 41,000 µs.
    c.freq = 0;
    MicroClock clock(c);
    EXPECT_TRUE(clock.usesTickCount());
    c.millis = 41;
    EXPECT_EQ(clock.nowMicros(), 41'000u);
    c.millis = 42;
    EXPECT_EQ(clock.nowMicros(), 42'000u);
}

TEST(MicroClock, ProcessClockIsMonotonicMicroseconds) {
    MicroClock& clock = MicroClock::process();
    const std::uint64_t a = clock.nowMicros();
    // Only a lower bound is checked: the sleep may run long, but it must not return before 2,000
    // µs have passed on this clock.
    clock.sleepMicros(2'000);
    const std::uint64_t b = clock.nowMicros();
    EXPECT_GE(b - a, 2'000u);
}

}  // namespace
}  // namespace quadrel::platform
