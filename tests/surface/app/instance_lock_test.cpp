// One running program per user: the lock file's rules, and the runtime
// folder it lives in.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/surface/app/app_fakes.h"

namespace quadrel::test {
namespace {

using platform::InstanceLock;

// Two lock objects in one process play the part of two programs: the second is refused while the
// first holds the path, and succeeds once the first releases.
TEST(InstanceLock, HeldOnceAtATimeAndFreeAgainWhenReleased) {
    TempFolder folder;
    const std::string path = folder.path() + "/Orvalink.lock";
    InstanceLock first, second;
    EXPECT_EQ(first.acquire(path), InstanceLock::Result::Acquired);
    // HeldElsewhere is a separate result from Failed, which the last check gets for a path whose
    // folder was never created.
    EXPECT_EQ(second.acquire(path), InstanceLock::Result::HeldElsewhere);
    // A refused attempt leaves the object holding nothing, so its retry after the release starts
    // from scratch.
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_EQ(second.acquire(path), InstanceLock::Result::Acquired);
    EXPECT_EQ(InstanceLock().acquire(folder.path() + "/missing/Orvalink.lock"), InstanceLock::Result::Failed);
}

TEST(InstanceLock, AProgramThatDiesWithoutReleasingLeavesItFree) {
    TempFolder folder;
    const std::string path = folder.path() + "/Orvalink.lock";
    // The child is a separate process, so the lock is tested across processes and against an exit
    // that skips every cleanup.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock held;
        const bool got = held.acquire(path) == InstanceLock::Result::Acquired;
        ::_exit(got ? 0 : 1);  // no release, no destructor
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 proves the child really held the lock; without it the parent's success below
    // would prove nothing.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    InstanceLock next;
    // The dead child's hold is gone without any release, so ending the process is enough to free
    // the lock.
    EXPECT_EQ(next.acquire(path), InstanceLock::Result::Acquired);
}

// An absolute XDG_RUNTIME_DIR is returned as given; an unset or relative one falls back to
// /tmp/orvalink-<uid>, which must then exist with owner-only 0700 permissions.
TEST(RuntimeFolder, TheSessionsFolderOrAPrivateOneInTmp) {
    // env builds a fake environment lookup that answers only XDG_RUNTIME_DIR, with the given value
    // or none.
    auto env = [](std::optional<std::string> runtime) -> platform::Environment {
        return [runtime](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "XDG_RUNTIME_DIR") return runtime;
            return std::nullopt;
        };
    };
    EXPECT_EQ(platform::runtimeFolder(env("/run/user/1000")), "/run/user/1000");
    const std::string fallback = "/tmp/orvalink-" + std::to_string(::getuid());
    for (const auto& unusable : {std::optional<std::string>{}, std::optional<std::string>{"relative/dir"}}) {
        EXPECT_EQ(platform::runtimeFolder(env(unusable)), fallback);
        struct stat st {};
        ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

}  // namespace
}  // namespace quadrel::test
