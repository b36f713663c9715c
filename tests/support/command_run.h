// Runs a program through the shell and keeps what it printed (standard output
// and standard error together) and its exit code, for tests that drive the
// project's command-line programs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace quadrel::test {

struct CommandRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

inline CommandRun runCommand(const std::string& command) {
    CommandRun run;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace quadrel::test
