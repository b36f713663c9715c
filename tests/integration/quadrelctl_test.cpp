// quadrelctl end to end: the real program against simulated units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>
#include <vector>

#include "tests/integration/sim_fixture.h"
#include "tests/support/command_run.h"

namespace quadrel::test {
namespace {

using CtlRun = CommandRun;

// Runs the built quadrelctl with the argument text appended after one space; the returned run
// holds the exit code and the output.
CtlRun quadrelctl(const std::string& arguments) {
    return runCommand(std::string(QUADRELCTL_PATH) + " " + arguments);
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
    // get prints the word in the same hex form it was set with, followed by one newline and
    // nothing else.
    EXPECT_EQ(run.output, "0x80000514\n");

    run = quadrelctl("show 10.77.0.11");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* text : {"firmware:     1.1.0", "name:         QUADREL 1",
                             "Mic, gain +34dB", "+48V", "models:", " Ohms"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
}

TEST_F(Quadrelctl, ShowReadsTheRateAndTheLinkBytes) {
    startUnits(1);
    ASSERT_EQ(quadrelctl("set 10.77.0.11 9 0x50").exitCode, 0);  // rate index 5
    // Channels 1-4: absolute 2, absolute 3, relative 1, and a byte that
    // decodes to relative 1 without being its usual form.
    ASSERT_EQ(quadrelctl("set 10.77.0.11 44 0x21110302").exitCode, 0);
    const CtlRun run = quadrelctl("show 10.77.0.11");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Writing 0x50 to word 9 is 5 << 4, with the rate index starting at bit 4 as in the 192 kHz
    // check of the edit test. The link word's bytes go to the channels lowest first: channel 1
    // gets 0x02 and channel 4 gets 0x21. The byte is printed only for the form that is not the
    // usual one.
    for (const char* text : {"sample rate:  192 kHz\n", "link:       absolute bus 2\n",
                             "link:       absolute bus 3\n", "link:       relative bus 1\n",
                             "link:       relative bus 1 (byte 0x21)\n"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
}

TEST_F(Quadrelctl, IdentifyFlashesTheChannel) {
    startUnits(1);
    const CtlRun run = quadrelctl("identify 10.77.0.11 4");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    server->withUnit(testUnit(0), [](sim::SimUnit& u) { EXPECT_EQ(u.indicators().count, 9u); });
}

// A failure on the unit (a timeout, a reservation) exits with 1 and prints the status text; bad
// arguments exit with 2, whether an index of 64 (one past the 64-word image) or an unknown
// command.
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

namespace quadrel::test {
namespace {

TEST_F(Quadrelctl, EditsByNameGoThroughTheEditRules) {
    startUnits(1);
    struct Case {
        const char* args;
        int exitCode;
        const char* output;
    };
    // Channel 5 is refused by the edit rules with exit 1, not as a usage error with 2. A refused
    // edit leaves the unit's word as it was, which the high-pass check below relies on.
    const Case cases[] = {
        {"1 gain 90", 0, "gain +80dB"},        // clamped, not refused
        {"2 input line", 0, "input Line"},
        {"2 harmonics 3", 1, "not available with the Line input"},
        {"3 input digi aes-right", 0, "input AES RIGHT"},
        {"3 highpass on", 1, "cannot be switched on the Digi input"},
        {"4 phantom on", 0, "phantom on"},
        {"4 model brass 76", 0, "model BRASS 76"},
        {"unit rate 192", 0, "rate 192 kHz"},
        {"unit clock aes", 0, "clock AES"},
        {"5 gain 3", 1, "channel must be 1 to 4"},
    };
    for (const Case& c : cases) {
        const CtlRun run = quadrelctl(std::string("edit 10.77.0.11 ") + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.args << "\n" << run.output;
    }
    // Channel n's word is parameter 4 + n, so channels 1 to 4 are p[5] to p[8]. The low seven bits
    // hold the gain code: +80 dB reads 66 here, and +50 dB reads 36 in the file test.
    server->withUnit(testUnit(0), [](sim::SimUnit& u) {
        const auto& p = u.parameters();
        EXPECT_EQ(p[5] & 0x7Fu, 66u);                 // +80 dB
        EXPECT_EQ((p[6] >> 13) & 3u, 1u);             // Line
        EXPECT_EQ((p[7] >> 13) & 3u, 2u);             // Digi
        EXPECT_EQ((p[7] >> 15) & 0x1Fu, 17u);         // AES RIGHT
        EXPECT_EQ((p[7] >> 29) & 1u, 0u);             // high-pass refused
        EXPECT_EQ(p[8] >> 31, 1u);                    // +48 V
        EXPECT_EQ(p[25], 0x51000076u);                // BRASS 76's id in channel 4's slot
        EXPECT_EQ(p[9], (5u << 4) | 8u | 2u);         // 192 kHz, external AES
    });
}

TEST_F(Quadrelctl, WatchShowsMetersClipAndTheClock) {
    startUnits(1);
    // A full-scale signal of 127 on channel 2 must fill the whole bar and show CLIP.
    control("signal 1 2 127");
    control("set 1 9 0x08");  // external word clock...
    control("clock 1 unlock");  // ...that is not there: the lock LED blinks
    const CtlRun run = quadrelctl("watch 10.77.0.11 4");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("ch2 [################] 127 CLIP"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("clock LOCK"), std::string::npos) << run.output;
    // The lock indicator blinks, so the watched output must hold both a lit and an unlit clock
    // reading.
    EXPECT_NE(run.output.find("clock ----"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace quadrel::test

namespace quadrel::test {
namespace {

std::string tempPath(const std::string& name) {
    // Files go under the test framework's temporary directory with a fixed prefix, and the test
    // does not remove them.
    return ::testing::TempDir() + "quadrelctl_" + name;
}

TEST_F(Quadrelctl, SavesAndLoadsUnitAndChannelFiles) {
    startUnits(1);
    ASSERT_EQ(quadrelctl("edit 10.77.0.11 2 gain 50").exitCode, 0);
    ASSERT_EQ(quadrelctl("edit 10.77.0.11 2 phantom on").exitCode, 0);
    const std::string unitFile = tempPath("unit.vru"), channelFile = tempPath("channel.vrc");
    ASSERT_EQ(quadrelctl("save 10.77.0.11 " + unitFile).exitCode, 0);
    ASSERT_EQ(quadrelctl("save 10.77.0.11 2 " + channelFile).exitCode, 0);

    // Channel 2 into channel 4, refusing its +48 V: the gain comes, phantom stays off.
    CtlRun run = quadrelctl("load 10.77.0.11 4 " + channelFile + " --no");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // With --no, the phantom power question is answered no: the gain code 36 reaches channel 4's
    // word, but bit 31 stays clear.
    EXPECT_NE(run.output.find("Phantom Power"), std::string::npos) << run.output;
    server->withUnit(testUnit(0), [](sim::SimUnit& u) {
        EXPECT_EQ(u.parameters()[8] & 0x7Fu, 36u);
        EXPECT_EQ(u.parameters()[8] >> 31, 0u);
    });

    // The unit file brings channel 2 back after it changed on the unit.
    control("set 1 6 0x00080500");
    run = quadrelctl("load 10.77.0.11 " + unitFile + " --yes");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    server->withUnit(testUnit(0), [](sim::SimUnit& u) {
        EXPECT_EQ(u.parameters()[6] & 0x7Fu, 36u);
        EXPECT_EQ(u.parameters()[6] >> 31, 1u);
    });

    run = quadrelctl("dump " + channelFile);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* text : {"settings file (channel), 768 bytes", ": ok", "(channel 2)",
                             "Mic, gain +50dB", "+48V"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    // A channel file given without a channel number is the wrong kind for a unit load and counts
    // as a usage error, exit 2.
    EXPECT_EQ(quadrelctl("load 10.77.0.11 " + channelFile).exitCode, 2);  // wrong kind
}

}  // namespace
}  // namespace quadrel::test

namespace quadrel::test {
namespace {

// The command names --help lists: the first word of each line of the
// commands section that starts two columns in.
std::vector<std::string> commandsInHelp(const std::string& help) {
    std::vector<std::string> names;
    const std::size_t begin = help.find("commands:\n");
    const std::size_t end = help.find("\n\n", begin);
    // Scanning starts on the line after "commands:" and stops at the first blank line, where the
    // commands section ends.
    std::size_t at = help.find('\n', begin) + 1;
    while (at < end) {
        const std::size_t eol = help.find('\n', at);
        const std::string line = help.substr(at, eol - at);
        // Only lines indented by exactly two spaces name a command; deeper-indented continuation
        // lines are skipped. The name ends at the first space or comma, so "  firmware update
        // ADDRESS..." gives "firmware", and a second firmware line is not added again.
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
            const std::string name = line.substr(2, line.find_first_of(" ,", 2) - 2);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        at = eol + 1;
    }
    return names;
}

// No units are started: "not-an-address" makes every command fail on its arguments before it
// reaches a unit. help exits with 0 and every other command with 2.
TEST_F(Quadrelctl, EveryCommandInTheHelpIsKnownAndItsUsageIsTheHelpsOwn) {
    QUADREL_REQUIRE_PRIVATE_NETWORK();
    const CtlRun help = quadrelctl("--help");
    ASSERT_EQ(help.exitCode, 0);
    const std::vector<std::string> names = commandsInHelp(help.output);
    ASSERT_GE(names.size(), 12u) << help.output;
    ASSERT_NE(quadrelctl("bogus").output.find("unknown command"), std::string::npos);
    for (const std::string& name : names) {
        // Arguments wrong for every command: none of them reaches a unit.
        const CtlRun run = quadrelctl(name + " not-an-address x x x");
        EXPECT_EQ(run.output.find("unknown command"), std::string::npos) << name << ": " << run.output;
        EXPECT_EQ(run.exitCode, name == "help" ? 0 : 2) << name << ": " << run.output;
        if (name == "help") continue;
        // Each usage form printed is a line of the help.
        const std::string prefix = "quadrelctl " + name;
        // Every usage form printed, taken from after "quadrelctl " to the end of its line, must
        // appear in the help as a line indented by two spaces; for example "firmware update
        // ADDRESS..." must be found as "\n  firmware update ADDRESS...".
        for (std::size_t at = run.output.find(prefix); at != std::string::npos;
             at = run.output.find(prefix, at + 1)) {
            const std::size_t from = at + std::string("quadrelctl ").size();
            const std::string form = run.output.substr(from, run.output.find('\n', at) - from);
            EXPECT_NE(help.output.find("\n  " + form), std::string::npos) << form;
        }
    }
}

TEST_F(Quadrelctl, NumbersWithTrailingTextAreRefused) {
    QUADREL_REQUIRE_PRIVATE_NETWORK();
    // Trailing text is refused in every numeric position (index, value, channel, watch count and
    // an option value such as "800px"), always as a usage error with exit 2.
    for (const char* args : {"get 10.77.0.11 5abc", "set 10.77.0.11 5 1x", "set 10.77.0.11 5x 1",
                             "identify 10.77.0.11 2x", "watch 10.77.0.11 4x",
                             "save 10.77.0.11 2x f.vrc", "activate 10.77.0.11 --width 800px"}) {
        const CtlRun run = quadrelctl(args);
        EXPECT_EQ(run.exitCode, 2) << args << "\n" << run.output;
    }
}

}  // namespace
}  // namespace quadrel::test
