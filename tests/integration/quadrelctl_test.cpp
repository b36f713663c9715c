// quadrelctl end to end: the real program against simulated units.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "tests/integration/sim_fixture.h"

namespace quadrel::test {
namespace {

struct CtlRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

CtlRun quadrelctl(const std::string& arguments) {
    CtlRun run;
    const std::string command = std::string(QUADRELCTL_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using Quadrelctl = SimFixture;

TEST_F(Quadrelctl, ScanListsEveryUnitWithItsStatus) {
    startUnits(3);
    control("reserve 3");
    const CtlRun run = quadrelctl("scan");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("10.77.0.11"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("QUADREL 2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("10.77.0.13       0x"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("reserved"), std::string::npos) << run.output;
}

TEST_F(Quadrelctl, ShowSetAndGet) {
    startUnits(1);
    CtlRun run = quadrelctl("set 10.77.0.11 5 0x80000514");  // +48V, mic gain 34 dB
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = quadrelctl("get 10.77.0.11 5");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "0x80000514\n");

    run = quadrelctl("show 10.77.0.11");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* text : {"firmware:     1.1.0", "name:         QUADREL 1",
                             "Mic, gain +34dB", "+48V", "models:", " Ohms"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
}

TEST_F(Quadrelctl, IdentifyFlashesTheChannel) {
    startUnits(1);
    const CtlRun run = quadrelctl("identify 10.77.0.11 4");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    server->withUnit(testUnit(0), [](sim::SimUnit& u) { EXPECT_EQ(u.indicators().count, 9u); });
}

TEST_F(Quadrelctl, FailuresPrintTheStatusTextAndExitNonZero) {
    startUnits(1);
    control("fault 1 mute on");
    CtlRun run = quadrelctl("get 10.77.0.11");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Qd UDP Interface timeout"), std::string::npos) << run.output;
    control("fault 1 clear");
    control("reserve 1");
    run = quadrelctl("set 10.77.0.11 5 1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Qd Channel target reserved"), std::string::npos) << run.output;
    run = quadrelctl("set 10.77.0.11 64 1");
    EXPECT_EQ(run.exitCode, 2);
    run = quadrelctl("bogus");
    EXPECT_EQ(run.exitCode, 2);
}

}  // namespace
}  // namespace quadrel::test
