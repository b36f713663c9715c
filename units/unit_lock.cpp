/*
 * A mutex-guarded flag and a condition variable make one process-wide binary lock: acquire waits
 * until the flag clears, and tryAcquire fails at once.
 */
#include "units/unit_lock.h"

namespace quadrel::units {

UnitLock& UnitLock::process() {
    // A function-local static, built on the first call, so every caller gets the same lock.
    static UnitLock lock;
    return lock;
}

bool UnitLock::tryAcquire() {
    std::lock_guard g(mutex_);
    if (taken_) return false;
    taken_ = true;
    return true;
}

void UnitLock::acquire() {
    std::unique_lock g(mutex_);
    freed_.wait(g, [this] { return !taken_; });
    taken_ = true;
}

void UnitLock::release() {
    {
        std::lock_guard g(mutex_);
        taken_ = false;
    }
    // One waiter is woken, since only one can take the freed lock.
    freed_.notify_one();
}

bool UnitLock::taken() const {
    std::lock_guard g(mutex_);
    return taken_;
}

}  // namespace quadrel::units
