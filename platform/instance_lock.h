// One running program per user: an exclusive, non-blocking flock on a lock
// file in the user's runtime folder. The kernel drops the lock when the
// process ends, however it ends, so a crash never leaves the program locked
// out (a named lock object that outlives its owner would).
//
// Also the runtime folder itself, which the program's other per-session
// files (the plug-in pipe) share: $XDG_RUNTIME_DIR, or /tmp/orvalink-<uid>
// created with mode 0700 when that is not set.
#pragma once

#include <string>

#include "platform/user_folders.h"

namespace quadrel::platform {

inline constexpr const char* kInstanceLockName = "Orvalink.lock";

// $XDG_RUNTIME_DIR when it names an absolute path, else /tmp/orvalink-<uid>,
// created (mode 0700) when missing. A fallback folder that exists but is not
// a folder of ours (another owner, or open to others) gives empty.
std::string runtimeFolder(const Environment& env);

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Failed };
    // Opens (creating, mode 0600) `path` and takes the lock without waiting.
    // HeldElsewhere: another process (or another InstanceLock of this one)
    // holds it. Failed: the file cannot be opened or locked for another
    // reason. Calling it again while held releases the old lock first.
    [[nodiscard]] Result acquire(const std::string& path);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace quadrel::platform
