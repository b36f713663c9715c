// quadrelctl's pipe commands, the real program against a small stand-in for
// Orvalink's pipe handling built on the real pipe thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "bridge/pipe_protocol.h"
#include "bridge/server/pipe_listener.h"
#include "tests/support/command_run.h"
#include "tests/bridge/pipe_fixture.h"

namespace quadrel::test {
namespace {

namespace param = bridge::param;
using bridge::ValueMessage;

using CtlRun = CommandRun;

// quadrelctl finds the pipe through XDG_RUNTIME_DIR. The arguments are appended unquoted, so the
// shell splits them.
CtlRun quadrelctl(const std::string& runtimeFolder, const std::string& arguments) {
    return runCommand("XDG_RUNTIME_DIR=" + runtimeFolder + " " + std::string(QUADRELCTL_PATH) + " " +
                      arguments);
}

// Answers as Orvalink with two units does: hello with the unit count, a list
// request with the unit's names, a state request with the channel's values
// (and a meter of another channel in between). Runs on the test's thread
// while quadrelctl runs; the pipe thread only hands messages on.
class FakeOrvalink {
public:
    explicit FakeOrvalink(const std::string& path) {
        std::string error;
        // A failed start is recorded as a test failure, but the object is still built and its runs
        // then find no server.
        started_ = listener_.start(path, inbox_.sink(), error);
        EXPECT_TRUE(started_) << error;
    }

    // Serves until quadrelctl with `arguments` has ended.
    CtlRun run(const std::string& runtimeFolder, const std::string& arguments) {
        // runCommand blocks until quadrelctl ends, so it runs on its own thread while this thread
        // answers. done is atomic because that thread sets it.
        CtlRun result;
        std::atomic<bool> done{false};
        std::thread ctl([&] {
            result = quadrelctl(runtimeFolder, arguments);
            done = true;
        });
        std::size_t handled = 0;
        while (!done) {
            // waitFor returns every message received so far, so handled indexes into it and each
            // message is answered exactly once. The 5 ms wait lets the loop notice done.
            const auto messages = inbox_.waitFor(handled + 1, std::chrono::milliseconds(5));
            for (; handled < messages.size(); ++handled) answer(messages[handled]);
        }
        ctl.join();
        // The pipe thread has read everything once it has seen the client leave.
        EXPECT_TRUE(eventually([&] { return !listener_.connected(); }));
        // waitFor(0) returns at once with every message of the run, undecodable ones dropped, so
        // received lists in order what quadrelctl sent.
        for (const auto packed : inbox_.waitFor(0)) {
            if (auto m = bridge::decodeValueMessage(bridge::unpackValueBytes(packed)))
                received.push_back(*m);
        }
        return result;
    }

    std::vector<ValueMessage> received;

private:
    // One value message written to the connected client.
    void send(int unit, int channel, int parameter, int value) {
        listener_.write(bridge::encodeValueMessage(unit, channel, parameter, value));
    }

    void answer(std::uint32_t packed) {
        const auto m = bridge::decodeValueMessage(bridge::unpackValueBytes(packed));
        if (!m) return;
        // A hello is answered with two presence messages, 2 and then unitCountReply(2).
        if (m->parameter == param::kPresence && m->value == bridge::presence::kHello) {
            send(0, 0, param::kPresence, 2);
            send(0, 0, param::kPresence, bridge::presence::unitCountReply(2));
        } else if (m->parameter == param::kRequest && m->value == bridge::request::kList) {
            // Longer than one read of the plug-in's: it arrives in chunks.
            std::vector<std::string> names = {"FLAT", "Tube A", "Iron 67"};
            // Three fixed names plus Model 3 to Model 69 make 70 names, indexed 0 to 69.
            for (int i = 3; i < 70; ++i) names.push_back("Model " + std::to_string(i));
            listener_.write(bridge::encodeListMessage(m->unit, m->channel,
                                                      bridge::listPayload(names)));
        } else if (m->parameter == param::kRequest && m->value == bridge::request::kState) {
            const int u = m->unit;
            const int c = m->channel;
            send(u, c, param::kEmulationPage, 0);
            send(u, c, param::kEmulation, 2);
            send(u, c, param::kInput, 0);
            send(u, c, param::kSwitches, 3);
            // For channel 3 this meter goes to channel 0. The state test expects no meter in the
            // output, so quadrelctl must skip values of other channels.
            send(u, (c + 1) % 4, param::kMeter, 40);  // not this channel's
            send(u, c, param::kGain, 62);
            send(u, c, param::kHarmonics, 5);
            send(u, c, param::kSwitches, 3);
            send(u, c, param::kPhantom, bridge::kPhantomOnWire);
            send(u, c, param::kLinkBus, 11);
            send(u, c, param::kSessionSaver, 2);
            send(u, c, param::kClipIndicator, 3);
            send(u, c, param::kSessionSaverIndicator, 1);
        }
    }

    // Members are built in declaration order, so inbox_ exists before listener_.start takes its
    // sink. listener_ is destroyed before inbox_.
    Inbox inbox_;
    bridge::PipeListener listener_;
    bool started_ = false;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(PipeCommands, SendSaysHelloThenSetsTheParameterByName) {
    PipeFolder folder;
    FakeOrvalink orvalink(folder.path());
    const CtlRun run = orvalink.run(folder.folder(), "pipe send 1 2 phantom-power 65");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Exactly two messages, hello and then the set. phantom-power is sent as kPhantom, with the
    // unit, channel and value as given.
    EXPECT_EQ(orvalink.received,
              (std::vector<ValueMessage>{{0, 0, param::kPresence, bridge::presence::kHello},
                                         {1, 2, param::kPhantom, 65}}));
    EXPECT_TRUE(contains(run.output, "unit 1 channel 2 phantom power: 65 (+48 V on)")) << run.output;
}

TEST(PipeCommands, SendRefusesWhatOrvalinkCannotTake) {
    PipeFolder folder;
    struct Case {
        const char* arguments;
        int exitCode;
        const char* text;
    };
    // Missing servers end with code 1, bad arguments with code 2. The range checks show units 0 to
    // 31, channels 0 to 3 and values 0 to 127. A number such as 16 is not taken in place of a
    // parameter name.
    const Case withoutServer[] = {
        {"pipe send 0 0 gain 62", 1, "no Orvalink serves the plug-in pipe"},
        {"pipe goodbye", 1, "no Orvalink serves the plug-in pipe"},
        {"pipe send 0 4 gain 62", 2, "CHANNEL must be 0 to 3"},
        {"pipe send 32 0 gain 62", 2, "UNIT must be 0 to 31"},
        {"pipe send 0 0 loudness 62", 2, "PARAMETER must be"},
        {"pipe send 0 0 16 62", 2, "PARAMETER must be"},
        {"pipe send 0 0 2 128", 2, "VALUE must be 0 to 127"},
        {"pipe state 0", 2, "usage: quadrelctl pipe watch"},
    };
    for (const Case& c : withoutServer) {
        const CtlRun run = quadrelctl(folder.folder(), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, c.text)) << c.arguments << "\n" << run.output;
    }
    // A unit beyond Orvalink's two: refused before anything is sent to it.
    FakeOrvalink orvalink(folder.path());
    const CtlRun run = orvalink.run(folder.folder(), "pipe send 2 0 gain 62");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "Orvalink has no unit 2 (it serves 2 units)")) << run.output;
    // Only the hello arrived. Unit 2 is refused from the unit count of 2 before any value is sent.
    EXPECT_EQ(orvalink.received.size(), 1u);
}

TEST(PipeCommands, StateClaimsReadsTheChannelAndItsUnitsNamesAndReleases) {
    PipeFolder folder;
    FakeOrvalink orvalink(folder.path());
    const CtlRun run = orvalink.run(folder.folder(), "pipe state 1 3");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The channel is claimed before the list and state requests and released last.
    EXPECT_EQ(orvalink.received,
              (std::vector<ValueMessage>{{0, 0, param::kPresence, bridge::presence::kHello},
                                         {1, 3, param::kClaim, bridge::claim::kClaim},
                                         {1, 3, param::kRequest, bridge::request::kList},
                                         {1, 3, param::kRequest, bridge::request::kState},
                                         {1, 3, param::kClaim, bridge::claim::kRelease}}));
    // Value 62 is shown as +38 dB on mic, emulation value 2 as "Iron 67", and the 70 names as
    // "(70)" with index 69 for Model 69.
    for (const char* line :
         {"unit 1 channel 3 (Orvalink serves 2 units)", "emulation:", "  2  Iron 67",
          "  62  +38 dB on mic", "Mic", "high impedance, high-pass filter", "+48 V on", "R3",
          "session saver:", "held", "not triggered", "emulation names of unit 1 (70):",
          "    1  Tube A", "   69  Model 69"})
        EXPECT_TRUE(contains(run.output, line)) << line << "\n" << run.output;
    EXPECT_FALSE(contains(run.output, "meter")) << run.output;
}

}  // namespace
}  // namespace quadrel::test
