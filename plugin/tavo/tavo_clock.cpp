/*
 * Gives the system's TavoClock: whole calendar seconds since the system clock's epoch, and sleeps
 * that block the calling thread.
 */
#include "plugin/tavo/tavo_clock.h"

#include <chrono>
#include <thread>

namespace quadrel::plugin {

namespace {

class SystemTavoClock final : public TavoClock {
public:
    std::int64_t nowSeconds() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    void sleepMilliseconds(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

TavoClock& systemTavoClock() {
    // Built on the first call; every later call returns this same object.
    static SystemTavoClock clock;
    return clock;
}

}  // namespace quadrel::plugin
