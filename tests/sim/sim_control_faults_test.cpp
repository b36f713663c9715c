// The control language acting on units, and the faults it sets up: each
// fault's effect on a reply as a client would judge it, and the determinism
// of the random ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/control.h"
#include "tests/sim/unit_harness.h"

namespace quadrel::sim::test {
namespace {

using link::Opcode;
using link::Status;

struct Units {
    std::vector<std::unique_ptr<SimUnit>> list;
    Units() {
        list.push_back(std::make_unique<SimUnit>(kUnitAddress, "QUADREL 1", 0x51AD000B, 5));
        list.push_back(std::make_unique<SimUnit>(Ipv4Address::fromOctets(10, 77, 0, 12),
                                                 "QUADREL 2", 0x51AD000C, 5));
    }
    std::string run(std::string_view line) { return executeControl(list, line); }
    SimUnit& unit(std::size_t i) { return *list[i]; }
};

// A reply counts as success when it starts with "ok".
bool isOk(const std::string& reply) { return reply.rfind("ok", 0) == 0; }

TEST(SimControl, CommandsActOnTheNamedUnit) {
    Units u;
    EXPECT_EQ(u.run("units"),
              "ok 2 units; 1 10.77.0.11 \"QUADREL 1\" id=0x51AD000B; "
              "2 10.77.0.12 \"QUADREL 2\" id=0x51AD000C");
    EXPECT_EQ(u.run("get 1 5"), "ok 0x00080500");
    EXPECT_EQ(u.run("get 10.77.0.12 6"), "ok 0x00088500");

    EXPECT_TRUE(isOk(u.run("set 2 6 0x80000001")));
    EXPECT_EQ(u.unit(1).parameters()[6], 0x80000001u);
    // A control set marks change bit 4 for word 6, on the named unit only; the other unit's mask
    // stays 0.
    EXPECT_EQ(u.unit(1).changeMask(), 1u << 4);
    EXPECT_EQ(u.unit(0).changeMask(), 0u);

    EXPECT_TRUE(isOk(u.run("name 1 DRUMS LEFT")));
    EXPECT_EQ(u.unit(0).name(), "DRUMS LEFT");
    EXPECT_TRUE(u.unit(0).unitInfoChanged());

    EXPECT_TRUE(isOk(u.run("reserve 1")));
    EXPECT_EQ(u.unit(0).reservedBy(), Ipv4Address::fromOctets(10, 77, 0, 250));
    EXPECT_TRUE(isOk(u.run("reserve all 10.77.0.9")));
    EXPECT_EQ(u.unit(1).reservedBy(), Ipv4Address::fromOctets(10, 77, 0, 9));
    EXPECT_TRUE(isOk(u.run("release 2")));
    EXPECT_FALSE(u.unit(1).reservedBy());

    // Channels are numbered from 1 in commands and from 0 in the signal model. "auto" removes the
    // fixed level.
    EXPECT_TRUE(isOk(u.run("signal 1 2 99")));
    EXPECT_EQ(u.unit(0).signal().fixedLevel(1), 99);
    EXPECT_TRUE(isOk(u.run("signal 1 2 auto")));
    EXPECT_FALSE(u.unit(0).signal().fixedLevel(1));
    EXPECT_TRUE(isOk(u.run("clock 2 unlock")));
    EXPECT_FALSE(u.unit(1).externalClockPresent());
    EXPECT_TRUE(isOk(u.run("version 2 3.4.5")));
    EXPECT_EQ(u.unit(1).version().major, 3);
    EXPECT_EQ(u.unit(1).version().build, 5);
    EXPECT_TRUE(isOk(u.run("clip 1 4")));
    // "clip" does not leave a fault behind.
    EXPECT_EQ(u.unit(0).faults().describe(), "none");
    EXPECT_NE(u.run("info 1").find("reserved-by=10.77.0.9"), std::string::npos);
    EXPECT_NE(u.run("models 2").find("\"GLASS 312\" rates=0x0F"), std::string::npos);
    EXPECT_EQ(u.run("indicators 1"), "ok mode=0 count=0 pattern=0x00000000,0x00000000,"
                                     "0x00000000,0x00000000");
    EXPECT_TRUE(isOk(u.run("help")));
}

TEST(SimControl, MistakesAreErrorsAndChangeNothing) {
    Units u;
    // The cases cover wrong word counts, units and words out of range, bad channels, levels, names
    // and versions, and numbers with trailing characters. Each must answer "error: ".
    for (const char* line :
         {"", "bogus", "get", "get 3", "get 0 1", "get 1 64", "get all", "set 1 64 1", "set 1 5",
          "set 1 5 0xZZ", "name 1", "name 1 SIXTEEN CHARS XX", "reserve 1 10.77.0", "signal 1 0 5",
          "signal 1 1 128", "clip 1 5", "clock 1 maybe", "version 1 1.1", "version 1 1.1.256",
          "fault 1 drop-replies 1.5", "fault 1 delay soon", "fault 1 mute maybe",
          "fault 1 status 32 9", "fault 1 status nosuch 7", "fault 1 status 32", "fault 1 jam",
          "info 10.77.0.99",
          // numbers are the whole word
          "get 1 5x", "set 1 5 12abc", "set 1 5x 1", "signal 1 2 99x", "clip 1 2x", "info 1x",
          "version 1 1.+1.0", "version 1 -0.1.0", "version 1 1.1.0x", "fault 1 delay 150ms",
          "fault 1 status 32 7x"}) {
        const std::string reply = u.run(line);
        EXPECT_EQ(reply.rfind("error: ", 0), 0u) << "'" << line << "' -> " << reply;
    }
    // No failed line may leave a partial effect, so unit 1's parameters and faults stay at their
    // defaults.
    EXPECT_EQ(u.unit(0).parameters(), defaultParameters());
    EXPECT_EQ(u.unit(0).faults().describe(), "none");
}

// The summary's command names (first words) and fault kinds (third words of
// "fault UNIT KIND" usages); a usage ends at the first two blanks.
void summaryNames(std::vector<std::string>& commands, std::vector<std::string>& faults) {
    // Usage lines are the ones starting with a lowercase letter. Text after the first double blank
    // is description and is cut off. For example, a line "fault UNIT delay MS  ..." yields the
    // command "fault" and the kind "delay". Command names are deduplicated, but fault kinds are
    // not.
    std::istringstream in{std::string(controlCommandSummary())};
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] < 'a' || line[0] > 'z') continue;
        std::istringstream words(line.substr(0, line.find("  ")));
        std::string name, unit, kind;
        words >> name >> unit >> kind;
        if (std::find(commands.begin(), commands.end(), name) == commands.end())
            commands.push_back(name);
        if (name == "fault" && !kind.empty()) faults.push_back(kind);
    }
}

TEST(SimControl, EveryCommandInTheSummaryIsKnownAndItsUsageIsTheSummarys) {
    std::vector<std::string> commands, faults;
    summaryNames(commands, faults);
    ASSERT_GE(commands.size(), 16u);
    ASSERT_GE(faults.size(), 8u);

    Units u;
    std::string listed = "ok commands:";
    for (const std::string& name : commands) listed += " " + name;
    // "help" must list the command names in summary order, each once.
    EXPECT_EQ(u.run("help"), listed);

    // Each usage answer quotes a line of the summary.
    auto usageIsListed = [](const std::string& reply) {
        const std::string prefix = "error: usage: ";
        if (reply.rfind(prefix, 0) != 0) return false;
        // The leading newline lets the summary's first line match. Searching for "\n" plus the
        // reply forces the match to the start of a summary line.
        const std::string summary = "\n" + std::string(controlCommandSummary());
        return summary.find("\n" + reply.substr(prefix.size())) != std::string::npos;
    };
    for (const std::string& name : commands) {
        // A bare command must either succeed or answer with a usage that quotes the summary.
        const std::string reply = u.run(name);  // no unit: usage, unless it needs none
        EXPECT_TRUE(isOk(reply) || usageIsListed(reply)) << name << " -> " << reply;
    }
    for (const std::string& kind : faults) {
        const std::string reply = u.run("fault 1 " + kind);  // no value: usage, unless it needs none
        EXPECT_TRUE(isOk(reply) || usageIsListed(reply)) << kind << " -> " << reply;
    }
    EXPECT_EQ(u.run("bogus").rfind("error: unknown command", 0), 0u);
}

TEST(SimFaults, EachFaultShowsAsTheClientExpects) {
    struct Case {
        const char* fault;
        bool answered;
        Status status;  // as the client's reply check reads the answer
    };
    const Case cases[] = {
        {"drop-requests 1", false, Status::Ok},
        {"drop-replies 1", false, Status::Ok},
        {"mute on", false, Status::Ok},
        {"corrupt 1", true, Status::ResponseChecksum},
        {"complement 1", true, Status::ChecksumSignalledDspTimeout},
        {"status statuspoll 4", true, Status::TargetCommandChecksum},
        {"status 32,33 5", true, Status::TargetCommandTooShort},
        {"status all 6", true, Status::TargetReserved},
        {"status StatusPoll 7", true, Status::TargetDspTimeout},
        {"status 32 8", true, Status::TargetFlashDenied},
        {"status readflash 8", true, Status::Ok},  // another opcode: no effect
        {"delay 150", true, Status::Ok},
    };
    for (const Case& c : cases) {
        // A fresh pair of units for each case keeps one fault from carrying into the next.
        Units u;
        ASSERT_TRUE(isOk(u.run(std::string("fault 1 ") + c.fault))) << c.fault;
        // An empty result means the unit sent nothing. The reply is then judged by
        // link::checkReply, as the client judges it.
        const auto d = u.unit(0).serve(frame(Opcode::StatusPoll), kClient, 0, false);
        ASSERT_EQ(d.has_value(), c.answered) << c.fault;
        if (!d) continue;
        std::uint8_t last = 0;
        EXPECT_EQ(link::checkReply(0, d->reply, 32, last), c.status) << c.fault;
        // The delay fault only sets the reply's delay: 150 becomes 150'000 microseconds, and every
        // other case has none.
        EXPECT_EQ(d->delayMicros, std::string(c.fault) == "delay 150" ? 150'000u : 0u) << c.fault;

        // After "fault 1 clear", the same poll must pass the client's check again.
        ASSERT_TRUE(isOk(u.run("fault 1 clear")));
        const auto clean = u.unit(0).serve(frame(Opcode::StatusPoll), kClient, 0, false);
        ASSERT_TRUE(clean);
        EXPECT_EQ(link::checkReply(0, clean->reply, 32, last), Status::Ok) << "after " << c.fault;
    }
}

TEST(SimFaults, ForcedRefusalLeavesTheUnitUntouched) {
    // The forced status replaces the handling itself, not just the reply byte: byte 1 reads 7, and
    // no reservation is taken.
    Units u;
    ASSERT_TRUE(isOk(u.run("fault 1 status reserve 7")));
    const auto d = u.unit(0).serve(frame(Opcode::Reserve), kClient, 0, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->reply[1], 7);
    EXPECT_FALSE(u.unit(0).reservedBy());
}

TEST(SimFaults, BroadcastsAreAnsweredOnlyForIdentify) {
    Units u;
    // The last argument marks a broadcast. Only Identify gets an answer, and a broadcast Reserve
    // does not reserve.
    EXPECT_TRUE(u.unit(0).serve(frame(Opcode::Identify, {1, 2, 3}), kClient, 0, true));
    EXPECT_FALSE(u.unit(0).serve(frame(Opcode::StatusPoll), kClient, 0, true));
    EXPECT_FALSE(u.unit(0).serve(frame(Opcode::Reserve), kClient, 0, true));
    EXPECT_FALSE(u.unit(0).reservedBy());
}

TEST(SimFaults, RandomChoicesRepeatForTheSameSeedAndAddress) {
    auto pattern = [](std::uint64_t seed, std::uint32_t address) {
        // The injector's draws depend on both the seed and the unit address. The same pair repeats
        // the same 2000-draw pattern, and changing either one changes it.
        FaultInjector f(seed, address);
        f.settings().dropRequests = 0.3;
        std::string out;
        for (int i = 0; i < 2000; ++i) out.push_back(f.dropRequest() ? 'x' : '.');
        return out;
    };
    const std::string a = pattern(9, kUnitAddress.value);
    EXPECT_EQ(a, pattern(9, kUnitAddress.value));
    EXPECT_NE(a, pattern(10, kUnitAddress.value));
    EXPECT_NE(a, pattern(9, kOther.value));
    const auto dropped = std::count(a.begin(), a.end(), 'x');
    // At a rate of 0.3, about 600 of 2000 requests drop, and the bounds 450 to 750 allow for
    // spread.
    EXPECT_GT(dropped, 450);
    EXPECT_LT(dropped, 750);
}

}  // namespace
}  // namespace quadrel::sim::test
