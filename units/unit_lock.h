// The unit lock: one process-wide binary lock that keeps the conversations of
// all units apart. The poll and the sync threads' pushes only try it and skip
// their turn when it is taken; connection, full reads, rename, identify, the
// version check and the catalogue read wait for it, so they never overlap a
// push on the same link. It has no owner thread (it behaves as a binary
// semaphore), so a try by the thread that holds it simply fails.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string_view>

namespace quadrel::units {

// The name every controller opens the lock by.
inline constexpr std::string_view kUnitLockName = "ExportImportSemaphore";

class UnitLock {
public:
    UnitLock() = default;
    UnitLock(const UnitLock&) = delete;
    UnitLock& operator=(const UnitLock&) = delete;

    // The lock shared by every controller of this process (kUnitLockName).
    static UnitLock& process();

    // Any thread. Takes the lock if it is free; false when it is taken.
    [[nodiscard]] bool tryAcquire();
    // Any thread. Waits until the lock is free and takes it.
    void acquire();
    // The thread that took it.
    void release();
    // Any thread; a snapshot for tests and traces.
    bool taken() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    bool taken_ = false;
};

// Holds the lock for a scope: `UnitLockGuard g(lock, UnitLockGuard::wait)` or
// with `tryOnly`, after which owns() tells whether it was taken.
class UnitLockGuard {
public:
    enum Mode { wait, tryOnly };
    UnitLockGuard(UnitLock& lock, Mode mode) : lock_(lock) {
        if (mode == wait) {
            lock_.acquire();
            owns_ = true;
        } else {
            owns_ = lock_.tryAcquire();
        }
    }
    ~UnitLockGuard() {
        if (owns_) lock_.release();
    }
    UnitLockGuard(const UnitLockGuard&) = delete;
    UnitLockGuard& operator=(const UnitLockGuard&) = delete;

    bool owns() const { return owns_; }

private:
    UnitLock& lock_;
    bool owns_ = false;
};

}  // namespace quadrel::units
