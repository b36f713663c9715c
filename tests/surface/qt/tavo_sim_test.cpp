// End to end: simulated units, Orvalink on the offscreen platform, and the
// real tavo-host loading the real libTavo.so as a child process whose
// runtime folder is where this Orvalink serves its pipe. The host's
// automation reaches the unit's parameter words; the unit's front panel, its
// meter and its clip reach the host's controls and meter; a saved session
// reopens with the unit's present settings and a recall is sent. The Qt
// event loop runs all the while (the host's process is waited for with
// QTest::qWaitFor).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "tests/surface/qt/window_sim_fixture.h"
#include "units/parameter_image.h"
#include "units/unit_controller.h"

namespace quadrel::test {
namespace {

namespace cw = units::channel_word;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TavoSim : public PipeSim {
protected:
    // Starts tavo-host with its runtime folder where the program serves the
    // pipe, once the pipe listens.
    void startHost(QProcess& host, const QStringList& commands) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return pipeListening(); }, 15000)) << "the pipe does not listen";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.path()));
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(TAVO_HOST_PATH, QStringList{"--module", TAVO_MODULE_PATH} + commands);
        ASSERT_TRUE(host.waitForStarted(15000)) << host.errorString().toStdString();
    }
    // What the host printed so far.
    std::string output(QProcess& host) {
        printed_ += host.readAll().toStdString();
        return printed_;
    }
    // Waits (the program running) until the host paused `n` times in all.
    void waitForPause(QProcess& host, int n) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::string out = output(host);
                int pauses = 0;
                for (auto at = out.find("paused\n"); at != std::string::npos; at = out.find("paused\n", at + 1))
                    ++pauses;
                return pauses >= n || host.state() == QProcess::NotRunning;
            },
            60000))
            << output(host);
        ASSERT_EQ(host.state(), QProcess::Running) << output(host);
    }
    static void goOn(QProcess& host) { host.write("\n"); }
    // Waits (the program running) for the host to end; its whole output.
    std::string finish(QProcess& host) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, 60000));
        const std::string out = output(host);
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << out;
        EXPECT_EQ(host.exitCode(), 0) << out;
        printed_.clear();
        return out;
    }
    // One whole run of the host.
    std::string runHost(const QStringList& commands) {
        QProcess host;
        startHost(host, commands);
        return finish(host);
    }
    // What the last `show` in `out` printed.
    static std::string lastShow(const std::string& out) {
        const auto at = out.rfind("instance ");
        return at == std::string::npos ? std::string() : out.substr(at);
    }

    std::string printed_;
};

// Instances of two channels on two units: each one's automated gain lands in
// its own channel's word, and nowhere else.
TEST_F(TavoSim, GainsAutomatedInTheHostReachTheirUnitsChannelWords) {
    ASSERT_NO_FATAL_FAILURE(startWithTwoUnits());
    const std::uint32_t untouched = channelWord(0, 1);
    const std::string out = runHost({"insert", "Unit 1 Chn 1", "set", "gain", "36", "insert", "Unit 2 Chn 3", "set",
                                     "gain", "50", "idle", "5", "100"});
    EXPECT_TRUE(has(out, "inserted 1: AAAA Quadrel Unit 1 Chn 1\n")) << out;
    EXPECT_TRUE(has(out, "inserted 2: ")) << out;
    EXPECT_TRUE(has(out, "Gain = 36 dB\n")) << out;
    EXPECT_TRUE(has(out, "Gain = 50 dB\n")) << out;
    EXPECT_TRUE(QTest::qWaitFor([&] { return cw::gainDb(channelWord(0, 0)) == 36; }, 5000))
        << std::hex << channelWord(0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cw::gainDb(channelWord(1, 2)) == 50; }, 5000))
        << std::hex << channelWord(1, 2);
    EXPECT_EQ(channelWord(0, 1), untouched);
    EXPECT_EQ(app().activeUnits().controller(0)->current().channelWord(0), channelWord(0, 0));
}

// The host stays connected while the unit's front panel changes; its idle
// passes pull the change into the instance's controls.
TEST_F(TavoSim, AFrontPanelChangeReachesTheHostsControls) {
    ASSERT_NO_FATAL_FAILURE(startWithTwoUnits());
    ASSERT_NE(cw::harmonics(channelWord(0, 0)), 7u);
    QProcess host;
    ASSERT_NO_FATAL_FAILURE(startHost(host, {"insert", "Unit 1 Chn 1", "idle", "3", "100", "show", "pause", "idle",
                                             "20", "100", "show"}));
    ASSERT_NO_FATAL_FAILURE(waitForPause(host, 1));
    const std::string before = lastShow(output(host));
    EXPECT_FALSE(has(before, " Harmonics          = 7 ")) << before;
    ASSERT_NO_FATAL_FAILURE(frontPanel(0, 0, 20, 4, 7));         // harmonics 7
    ASSERT_NO_FATAL_FAILURE(frontPanel(0, 0, 0, 7, 22));         // mic gain code 22: +36 dB
    goOn(host);
    const std::string after = lastShow(finish(host));
    EXPECT_TRUE(has(after, " Harmonics          = 7 ")) << after;
    EXPECT_TRUE(has(after, " Gain               = 36 dB ")) << after;
}

// The meter follows the unit's signal as the program polls it, scaled onto
// the plug-in's range; a clip lights the host's clip and holds it.
TEST_F(TavoSim, TheHostsMeterAndClipFollowTheUnitsSignal) {
    ASSERT_NO_FATAL_FAILURE(startWithTwoUnits());
    const auto meter = [&] { return app().activeUnits().controller(0)->indicators(0).meter; };
    control("signal 1 1 0");
    // The meter starts dark: polls must have shown the unit's signal first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().activeUnits().entry(0).polls > 2; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter() == 0.0; }, 15000));
    QProcess host;
    ASSERT_NO_FATAL_FAILURE(startHost(host, {"insert", "Unit 1 Chn 1", "idle", "5", "100", "show", "pause", "idle",
                                             "10", "100", "show", "pause", "idle", "10", "100", "show"}));
    ASSERT_NO_FATAL_FAILURE(waitForPause(host, 1));
    const std::string silent = lastShow(output(host));
    EXPECT_TRUE(has(silent, "meter level 0 clip 0\nindicators channel 0 clip 0 ")) << silent;

    control("signal 1 1 100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter() == 100.0; }, 15000)) << meter();
    goOn(host);
    ASSERT_NO_FATAL_FAILURE(waitForPause(host, 2));
    const std::string loud = lastShow(output(host));
    // 100 of the unit's 127 is 50 of the pipe's 64; the plug-in puts the
    // pipe's value onto its 32-bit scale (it used to show one less).
    EXPECT_TRUE(has(loud, "meter level " + std::to_string(50LL * 33554432) + " clip 0\n")) << loud;

    control("clip 1 1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app().activeUnits().controller(0)->indicators(0).clip == units::ClipState::Held; }, 15000));
    goOn(host);
    const std::string clipped = lastShow(finish(host));
    // Held: the program tells the plug-in of the turn to amber too, so the
    // plug-in's LED follows the strip's (it stayed lit before).
    EXPECT_TRUE(has(clipped, " clip 1\nindicators channel 0 clip 1 ")) << clipped;  // 1: held
}

// A session saved with one gain and harmonics, reopened after the unit's
// front panel changed both, shows the unit's present settings; recalling the
// saved settings then sends them to the unit.
class TavoSession : public TavoSim {
protected:
    void saveThenChangeOnTheUnit() {
        ASSERT_NO_FATAL_FAILURE(startWithTwoUnits());
        const std::string out = runHost({"insert", "Unit 1 Chn 1", "set", "gain", "36", "set", "harmonics", "5",
                                         "idle", "3", "100", "save", QString::fromStdString(session)});
        EXPECT_TRUE(has(out, "saved 1 instances to " + session)) << out;
        ASSERT_TRUE(QTest::qWaitFor([&] { return cw::harmonics(channelWord(0, 0)) == 5; }, 5000));
        ASSERT_EQ(cw::gainDb(channelWord(0, 0)), 36);

        ASSERT_NO_FATAL_FAILURE(frontPanel(0, 0, 0, 7, 10));  // mic gain code 10
        ASSERT_NO_FATAL_FAILURE(frontPanel(0, 0, 20, 4, 2));  // harmonics 2
        panelGain = cw::gainDb(channelWord(0, 0));
        ASSERT_NE(panelGain, 36);
    }
    // Reopens the session, shows it, recalls it and shows it again: the two
    // shows.
    std::pair<std::string, std::string> reopenAndRecall() {
        const std::string out = runHost({"open", QString::fromStdString(session), "idle", "5", "100", "show",
                                         "recall", QString::fromStdString(session), "idle", "5", "100", "show"});
        const auto recalled = out.find("recalled 1\n");
        EXPECT_NE(recalled, std::string::npos) << out;
        if (recalled == std::string::npos) return {};
        return {lastShow(out.substr(0, recalled)), lastShow(out.substr(recalled))};
    }

    std::string session = folder.path() + "/session.txt";
    int panelGain = 0;
};

TEST_F(TavoSession, AReopenedSessionShowsTheUnitAndARecallIsSent) {
    ASSERT_NO_FATAL_FAILURE(saveThenChangeOnTheUnit());
    const auto [reopened, recalled] = reopenAndRecall();
    EXPECT_TRUE(has(reopened, " Gain               = " + std::to_string(panelGain) + " dB ")) << reopened;
    EXPECT_TRUE(has(reopened, " Harmonics          = 2 ")) << reopened;
    EXPECT_TRUE(has(recalled, " Harmonics          = 5 ")) << recalled;
    EXPECT_TRUE(QTest::qWaitFor([&] { return cw::harmonics(channelWord(0, 0)) == 5; }, 5000))
        << std::hex << channelWord(0, 0);
}

// Disabled: fails today. The recall reports every control changed; the
// input, never sent by this instance, goes out first, and the instance then
// takes the program's gain for that input into its gain control, over the
// recalled gain, which is therefore never sent.
TEST_F(TavoSession, ARecalledGainIsSentToo) {
    ASSERT_NO_FATAL_FAILURE(saveThenChangeOnTheUnit());
    const auto [reopened, recalled] = reopenAndRecall();
    EXPECT_TRUE(has(recalled, " Gain               = 36 dB ")) << recalled;
    EXPECT_TRUE(QTest::qWaitFor([&] { return cw::gainDb(channelWord(0, 0)) == 36; }, 5000))
        << std::hex << channelWord(0, 0);
}

}  // namespace
}  // namespace quadrel::test
