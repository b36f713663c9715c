// quadrelctl's flash commands end to end: the real program against
// simulated units — the emulation jobs and the firmware update with their
// messages and exit statuses, and Ctrl-C in the middle of an update.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/sim_fixture.h"
#include "tests/support/command_run.h"

namespace quadrel::test {
namespace {

CommandRun quadrelctl(const std::string& arguments) {
    return runCommand(std::string(QUADRELCTL_PATH) + " " + arguments);
}

class QuadrelctlFlash : public SimFixture {
protected:
    std::string info(int unit) { return server->command("info " + std::to_string(unit)); }
    std::string folder = [] {
        char pattern[] = "/tmp/quadrelctl-flash-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    ~QuadrelctlFlash() override {
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }
};

TEST_F(QuadrelctlFlash, EachCommandReportsItsJobAndExitsOneWhenSomethingFailed) {
    startUnits(2);
    const std::string vrb = folder + "/all.vrb";
    struct Case {
        std::string arguments;
        int exitCode;
        std::vector<std::string> texts;  // in the output
        const char* fault = nullptr;     // set on unit 2 first, cleared afterwards
    };
    const std::vector<Case> cases = {
        {"emulations list 10.77.0.11", 0, {"SLOT  NAME", "   2  VALVE 53      44100  44.1 48 88.2  ", "  11  SLATE 4       96000  96 176.4 192                   deleted"}},
        {"emulations backup 10.77.0.11 " + vrb, 0, {"Emulation Upload OK: Uploaded Emulations...", "saved"}},
        {"emulations remove 10.77.0.11 'VALVE 53'", 0, {"Emulation Delete OK: Emulation Deleted..."}},
        {"emulations list 10.77.0.11", 0, {"   3  VALVE 53      96000  96 176.4 192                   deleted"}},
        {"emulations remove 10.77.0.11 NOPE", 1, {"Emulation Delete Failed"}},
        {"emulations restore 10.77.0.11 " + vrb, 0, {"Emulation Update OK", "Programmed 1 units OK"}},
        {"emulations restore 10.77.0.11 " + folder + "/missing.vrb", 1, {}},
        {"emulations backup 10.77.0.12 " + folder + "/b.vrb", 1, {"Emulation Update Failed"}, "status readflash 5"},
        {"firmware update 10.77.0.11 10.77.0.12", 1,
         {"Firmware Update Failed", "Failed 1 units, programmed 1 units"}, "status programmode 5"},
        {"firmware version 10.77.0.11", 0, {"Unit 1: 1.1.0 (10.77.0.11)", "Version: 1.1 (build 0)"}},
        {"firmware version 10.77.0.12", 1, {"Unit 1: not known"}, "status readversion 5"},
        {"emulations load 10.77.0.11 x.vrb", 2, {"usage: quadrelctl emulations list ADDRESS"}},
        {"firmware update", 2, {"usage: quadrelctl firmware update ADDRESS..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        if (c.fault) control(std::string("fault 2 ") + c.fault);
        const CommandRun run = quadrelctl(c.arguments);
        if (c.fault) control("fault 2 clear");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& t : c.texts) EXPECT_NE(run.output.find(t), std::string::npos) << t << "\n" << run.output;
    }
    // The restore brought VALVE 53 back.
    const CommandRun list = quadrelctl("emulations list 10.77.0.11");
    EXPECT_EQ(list.output.find("   2  VALVE 53      44100  44.1 48 88.2                   deleted"),
              std::string::npos)
        << list.output;
    EXPECT_NE(info(1).find("reserved-by=none program-mode=none"), std::string::npos) << info(1);
}

// emulations list on a unit it cannot read says why, and what to do: a
// unit whose DSP no longer answers in programming mode (as a flash job that
// gave it up there leaves it) needs a power cycle; a unit another computer
// holds is that computer's. Both used to end in the last status seen ("Qd
// Channel target reports DSP timeout", or "Qd Channel no resources" from
// the link the refused claim had closed).
TEST_F(QuadrelctlFlash, ListSaysWhatKeepsItFromAUnitsFlash) {
    startUnits(2);
    struct Case {
        const char* what;
        const char* before;  // control commands on unit 2, undone by `after`
        const char* after;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"given up in programming mode", "fault 2 status programmode 7", "fault 2 clear",
         {"needs a power cycle", "Power Down the unit"}},
        {"its DSP stuck once in programming mode", "fault 2 status readflash 7", "fault 2 clear",
         {"needs a power cycle", "Power Down the unit"}},
        {"flash denied", "fault 2 status programmode 8", "fault 2 clear", {"needs a power cycle"}},
        {"reserved by another computer", "reserve 2", "release 2", {"reserved by another computer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control(c.before);
        const CommandRun run = quadrelctl("emulations list 10.77.0.12");
        control(c.after);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        for (const std::string& t : c.texts) EXPECT_NE(run.output.find(t), std::string::npos) << t << "\n" << run.output;
        EXPECT_EQ(run.output.find("directory could not be read"), std::string::npos) << run.output;
    }
    // Once it answers again the list is read.
    const CommandRun list = quadrelctl("emulations list 10.77.0.12");
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(info(2).find("reserved-by=none program-mode=none"), std::string::npos) << info(2);
}

// Ctrl-C during an update of two units: the unit in hand is finished (it
// keeps working firmware), the next one is not started, and both are out of
// programming mode and released when the program has ended.
TEST_F(QuadrelctlFlash, CtrlCDuringAnUpdateFinishesTheUnitInHandAndReleasesIt) {
    startUnits(2);
    control("version 1 1.0.3");
    control("version 2 1.0.3");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::execl(QUADRELCTL_PATH, QUADRELCTL_PATH, "firmware", "update", "10.77.0.11", "10.77.0.12",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    bool interrupted = false;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
        if (!interrupted && output.find("Updating unit 1... (2") != std::string::npos) {
            ASSERT_EQ(::kill(child, SIGINT), 0);
            interrupted = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(interrupted) << output;
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 130) << output;
    EXPECT_NE(output.find("Update Firmware: Are you sure you want stop?"), std::string::npos) << output;
    EXPECT_EQ(output.find("Updating unit 2"), std::string::npos) << output;
    for (int unit : {1, 2}) {
        const std::string i = info(unit);
        EXPECT_NE(i.find("reserved-by=none program-mode=none"), std::string::npos) << i;
    }
    EXPECT_NE(server->command("power-cycle 1").find("firmware 1.1.0"), std::string::npos);
    EXPECT_NE(server->command("power-cycle 2").find("firmware 1.0.3"), std::string::npos);
}

}  // namespace
}  // namespace quadrel::test
