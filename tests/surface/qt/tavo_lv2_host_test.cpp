// The LV2 build of Tavo in real Linux hosts, end to end: simulated units,
// Orvalink on the offscreen platform (its pipe in this test's folder), and a
// host as a child process that finds tavo.lv2 in the build tree (LV2_PATH)
// and Orvalink's pipe in its runtime folder, with a home of its own.
// - jalv, on a jackd with the dummy driver that the test starts and stops: a
//   control set on jalv's console reaches the unit's channel, and a change on
//   the unit's front panel comes back to the plugin's output ports.
// - Ardour 7's headless Lua host on its dummy backend: a session with a track
//   and a Tavo plugin bound to a unit channel; a parameter set from Lua
//   reaches the unit; saved, closed and reopened after the unit's front panel
//   changed, the plugin shows the unit's present settings and the unit keeps
//   them (the saved ones are not sent).
// A host that is not installed skips its test with a message.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plugin/lv2/tavo_lv2.h"
#include "plugin/tavo/tavo_controls.h"
#include "tests/surface/qt/window_sim_fixture.h"
#include "units/parameter_image.h"
#include "units/unit_controller.h"

namespace quadrel::test {
namespace {

namespace cw = units::channel_word;
namespace lv2 = plugin::lv2;
namespace tavo = plugin::tavo;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Lv2Hosts : public PipeSim {
protected:
    // Skips the test when a program it needs is missing.
    void need(std::initializer_list<const char*> programs) {
        for (const char* p : programs)
            if (QStandardPaths::findExecutable(p).isEmpty())
                GTEST_SKIP() << p << " is not installed; scripts/setup/install_deps.sh installs it";
    }
    // Units and Orvalink up, its pipe listening.
    void startOrvalink() {
        ASSERT_NO_FATAL_FAILURE(startWithTwoUnits());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pipeListening(); }, 15000)) << "the pipe does not listen";
    }
    // What every host gets: the bundle, the pipe's folder, a home of its own.
    QProcessEnvironment hostEnvironment() const {
        const QString home = QString::fromStdString(folder.path() + "/home");
        std::filesystem::create_directories(home.toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LV2_PATH", TAVO_LV2_BUNDLE_PARENT);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.path()));
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("JACK_DEFAULT_SERVER", jackServer);
        env.insert("JACK_NO_AUDIO_RESERVATION", "1");
        return env;
    }
    void start(QProcess& p, const QString& executable, const QStringList& arguments) {
        p.setProcessEnvironment(hostEnvironment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(executable, arguments);
        ASSERT_TRUE(p.waitForStarted(15000)) << executable.toStdString() << ": " << p.errorString().toStdString();
    }
    // Waits, Orvalink running, until the process ended; its whole output.
    static std::string finish(QProcess& p, int ms = 120000) {
        const bool ended = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms);
        if (!ended) {
            p.kill();
            p.waitForFinished(5000);
        }
        const std::string out = p.readAll().toStdString();
        EXPECT_TRUE(ended) << out;
        return out;
    }

    const QString jackServer = QString("tavo-lv2-test-%1").arg(QCoreApplication::applicationPid());
};

// ---- jalv ----

class Jalv : public Lv2Hosts {
protected:
    void TearDown() override {
        if (jalv.state() != QProcess::NotRunning) {
            jalv.closeWriteChannel();
            if (!jalv.waitForFinished(5000)) jalv.kill();
            jalv.waitForFinished(5000);
        }
        if (jackd.state() != QProcess::NotRunning) {
            jackd.terminate();
            if (!jackd.waitForFinished(10000)) jackd.kill();
            jackd.waitForFinished(5000);
        }
    }
    void startJack() {
        ASSERT_NO_FATAL_FAILURE(start(jackd, "jackd", {"-n", jackServer, "-d", "dummy", "-r", "48000", "-p", "256"}));
        QProcess wait;
        ASSERT_NO_FATAL_FAILURE(start(wait, "jack_wait", {"-s", jackServer, "-w", "-t", "20"}));
        const std::string out = finish(wait, 30000);
        ASSERT_EQ(wait.exitCode(), 0) << out << jackd.readAll().toStdString();
    }
    // Everything jalv printed so far.
    std::string output() {
        printed += jalv.readAll().toStdString();
        return printed;
    }
    void type(const std::string& line) { jalv.write((line + "\n").c_str()); }
    // Asks for the output ports until `wanted` shows, Orvalink running.
    bool monitorShows(const std::string& wanted) {
        return QTest::qWaitFor(
            [&] {
                printed.clear();
                type("monitors");
                QTest::qWait(300);
                return has(output(), wanted);
            },
            20000);
    }

    QProcess jackd;
    QProcess jalv;
    std::string printed;
};

TEST_F(Jalv, AConsoleSetReachesTheUnitAndAFrontPanelChangeComesBack) {
    need({"jackd", "jack_wait", "jalv", "stdbuf"});
    ASSERT_NO_FATAL_FAILURE(startOrvalink());
    ASSERT_NO_FATAL_FAILURE(startJack());
    // Unit 1 channel 2.
    // Line-buffered, so that what it prints arrives as it prints it.
    ASSERT_NO_FATAL_FAILURE(
        start(jalv, "stdbuf", {"-oL", "jalv", "-n", "tavo", QString::fromStdString(lv2::pluginUri(1))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(output(), "Block length:") || jalv.state() != QProcess::Running; },
                                30000))
        << output();
    ASSERT_EQ(jalv.state(), QProcess::Running) << output();
    // The instance has pulled the channel's state once Orvalink answered.
    ASSERT_TRUE(monitorShows("link_now = 16.000000")) << output();

    const std::uint32_t untouched = channelWord(0, 0);
    type("gain = 52");
    EXPECT_TRUE(QTest::qWaitFor([&] { return cw::gainDb(channelWord(0, 1)) == 52; }, 15000))
        << std::hex << channelWord(0, 1) << "\n" << output();
    EXPECT_EQ(channelWord(0, 0), untouched);

    ASSERT_NE(cw::harmonics(channelWord(0, 1)), 9u);
    ASSERT_NO_FATAL_FAILURE(frontPanel(0, 1, 20, 4, 9));  // harmonics 9
    EXPECT_TRUE(monitorShows("harm_now = 9.000000")) << output();
    EXPECT_TRUE(has(output(), "gain_now = 52.000000")) << output();

    jalv.closeWriteChannel();
    finish(jalv, 20000);
}

// ---- Ardour ----

class Ardour : public Lv2Hosts {
protected:
    // Runs a Lua script in ardour7-lua; its output.
    std::string runLua(const std::string& name, const std::string& script) {
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path) << "AudioEngine:set_backend(\"None (Dummy)\", \"\", \"\")\n" << script;
        EXPECT_TRUE(QTest::qWaitFor([&] { return pipeListening(); }, 15000)) << "the pipe does not listen";
        QProcess lua;
        start(lua, "ardour7-lua", {QString::fromStdString(path)});
        const std::string out = finish(lua);
        EXPECT_EQ(lua.exitCode(), 0) << out;
        return out;
    }
    std::string session() const { return folder.path() + "/session"; }
    // Ardour numbers a plugin's control ports from 0 in port order: the
    // input port of a control, or its output port showing its value.
    static std::string param(int control, bool shown) {
        const lv2::PortLayout layout = lv2::tavoPortLayout();
        const std::uint32_t port = (shown ? layout.shownPort : layout.controlPort)[static_cast<std::size_t>(control)];
        int n = 0;
        for (std::uint32_t p = 0; p < port; ++p)
            if (layout.ports[p].role != lv2::PortRole::AudioIn && layout.ports[p].role != lv2::PortRole::AudioOut) ++n;
        return std::to_string(n);
    }
};

TEST_F(Ardour, ASessionSetsTheUnitAndReopensWithTheUnitsPresentSettings) {
    need({"ardour7-lua"});
    ASSERT_NO_FATAL_FAILURE(startOrvalink());
    // Unit 2 channel 1.
    const std::string gain = param(tavo::kGain, false), harm = param(tavo::kHarmonics, false);
    const std::string gainNow = param(tavo::kGain, true), harmNow = param(tavo::kHarmonics, true);
    const std::string made = runLua("create.lua",
        "local s = create_session('" + session() + "', 'tavo', 48000)\n"
        "assert(s, 'no session')\n"
        "local t = s:new_audio_track(1, 2, nil, 1, 'Vocal', ARDOUR.PresentationInfo.max_order, "
        "ARDOUR.TrackMode.Normal, true):front()\n"
        "local p = ARDOUR.LuaAPI.new_plugin(s, '" + lv2::pluginUri(4) + "', ARDOUR.PluginType.LV2, '')\n"
        "assert(not p:isnil(), 'no plugin')\n"
        "assert(t:add_processor_by_index(p, 0, nil, true) == 0, 'not added')\n"
        "ARDOUR.LuaAPI.usleep(500000)\n"
        "ARDOUR.LuaAPI.set_processor_param(p, " + gain + ", 45)\n"
        "ARDOUR.LuaAPI.set_processor_param(p, " + harm + ", 5)\n"
        "ARDOUR.LuaAPI.usleep(1000000)\n"
        "print(string.format('made gain_now=%d', ARDOUR.LuaAPI.get_processor_param(p, " + gainNow + ", true)))\n"
        "s:save_state('', false, false, false, false, false)\n"
        "close_session()\n");
    EXPECT_TRUE(has(made, "made gain_now=45")) << made;
    EXPECT_TRUE(QTest::qWaitFor([&] { return cw::gainDb(channelWord(1, 0)) == 45; }, 15000))
        << std::hex << channelWord(1, 0) << "\n" << made;
    EXPECT_TRUE(QTest::qWaitFor([&] { return cw::harmonics(channelWord(1, 0)) == 5; }, 15000))
        << std::hex << channelWord(1, 0);

    ASSERT_NO_FATAL_FAILURE(frontPanel(1, 0, 0, 7, 10));  // mic gain code 10
    ASSERT_NO_FATAL_FAILURE(frontPanel(1, 0, 20, 4, 2));  // harmonics 2
    const int panelGain = cw::gainDb(channelWord(1, 0));
    ASSERT_NE(panelGain, 45);
    const std::uint32_t present = channelWord(1, 0);

    const std::string reopened = runLua("reopen.lua",
        "local s = load_session('" + session() + "', 'tavo')\n"
        "assert(s, 'no session')\n"
        "local p = s:route_by_name('Vocal'):nth_plugin(0)\n"
        "assert(not p:isnil(), 'no plugin')\n"
        "ARDOUR.LuaAPI.usleep(1500000)\n"
        "print(string.format('reopened gain_now=%d harm_now=%d', ARDOUR.LuaAPI.get_processor_param(p, " + gainNow +
        ", true), ARDOUR.LuaAPI.get_processor_param(p, " + harmNow + ", true)))\n"
        "close_session()\n");
    EXPECT_TRUE(has(reopened, "reopened gain_now=" + std::to_string(panelGain) + " harm_now=2")) << reopened;
    QTest::qWait(500);
    EXPECT_EQ(channelWord(1, 0), present) << std::hex << channelWord(1, 0) << " " << present;
}

}  // namespace
}  // namespace quadrel::test
