// A clock that moves only when told to (or when a fake socket waits).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace quadrel::test {

class FakeClock final : public platform::Clock {
public:
    explicit FakeClock(std::uint64_t start = 10'000'000) : now_(start) {}
    std::uint64_t nowMicros() override { return now_.load(); }
    void sleepMicros(std::uint64_t micros) override { now_ += micros; }
    void advance(std::uint64_t micros) { now_ += micros; }
    void set(std::uint64_t micros) { now_ = micros; }

private:
    std::atomic<std::uint64_t> now_;
};

}  // namespace quadrel::test
