// The OSC remote control of the whole program against simulated units in the
// private network, driven by liblo's own tools (oscsend, oscdump) and, where
// an answer must come back to the sender, by a socket of the test's own.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>

#include "bridge/osc/osc_message.h"
#include "persist/store/remote_control_value.h"
#include "platform/bound_udp_socket.h"
#include "surface/app/main_menu.h"
#include "surface/qt/remote_control_dialog.h"
#include "tests/surface/qt/window_sim_fixture.h"

namespace quadrel::test {
namespace {

namespace cw = units::channel_word;
constexpr std::uint16_t kOscPort = 9140;
constexpr std::uint16_t kDumpPort = 9150;

// A program run to its end while the window's event loop goes on.
int runTool(const QString& program, const QStringList& args) {
    // Returns -1 if the program never starts. The wait uses QTest::qWaitFor, so Qt events go on
    // being handled while the tool runs and the program under test, on this same thread, can still
    // answer it. On a timeout the check fails but the exit code is still returned.
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) return -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) << program.toStdString();
    return p.exitCode();
}

// oscdump on a port, its lines collected as they come.
class Dump {
public:
    explicit Dump(std::uint16_t port) {
        process_.start("oscdump", {"-L", QString::number(port)});
        EXPECT_TRUE(process_.waitForStarted(5000));
        // Nothing tells the test when oscdump is ready, so a fixed pause stands in for a ready
        // signal.
        QTest::qWait(300);  // until it listens
    }
    ~Dump() {
        // oscdump runs until it is stopped, so it is killed, and then reaped for up to 2 s before
        // the QProcess goes.
        process_.kill();
        process_.waitForFinished(2000);
    }
    // Every line so far, without oscdump's time tag: "/path types args".
    const std::vector<std::string>& lines() {
        // Each call reads only the output that is new since the last call and appends it, so
        // lines_ holds everything seen so far.
        for (const QByteArray& raw : process_.readAllStandardOutput().split('\n')) {
            std::string line = raw.toStdString();
            if (line.empty()) continue;
            // The time tag comes before the first " /". For example, "TAG /quadrel/units i 2"
            // keeps "/quadrel/units i 2". A line without " /" is kept whole.
            const std::size_t slash = line.find(" /");
            lines_.push_back(slash == std::string::npos ? line : line.substr(slash + 1));
        }
        return lines_;
    }
    // Counts the lines that start with `prefix`; rfind at position 0 is a starts-with test.
    // Because lines() accumulates, this is a running total, and a test subtracts an earlier count
    // to measure an interval.
    std::size_t count(const std::string& prefix) {
        std::size_t n = 0;
        for (const std::string& l : lines())
            if (l.rfind(prefix, 0) == 0) ++n;
        return n;
    }

private:
    QProcess process_;
    std::vector<std::string> lines_;
};

class OscSim : public PipeSim {
protected:
    void launchWithOsc(app::RemoteControlOptions options) {
        // The same startup as the plain pipe fixture, plus the remote-control options in
        // `o.remote`.
        qt::ProgramOptions o;
        o.shell = &shell;
        o.configRoot = config();
        o.lockPath = folder.path() + "/orvalink.lock";
        o.fileFolder = folder.path();
        o.renameWait = 50'000;
        o.pipePath = pipePath();
        o.remote = std::move(options);
        program = std::make_unique<qt::Program>(std::move(o));
        ASSERT_TRUE(program->startUp());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        // The pane is 2 × 396 = 792 wide once both units' panes are laid out.
        ASSERT_TRUE(waitForPaneWidth(2 * 396));
    }
    void startTwoUnitsWithOsc(app::RemoteControlOptions options = {kOscPort, {}}) {
        // The units run and the roster is stored before launch, so the program starts up already
        // knowing both units.
        ASSERT_NO_FATAL_FAILURE(startUnits(2));
        storeRoster({known(0), known(1)});
        ASSERT_NO_FATAL_FAILURE(launchWithOsc(std::move(options)));
        // Only unit 0 is awaited; the tests go on as soon as it is Available.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app().unitStatus(0) == units::UnitStatus::Available; }, 15000));
    }
    // Only the destination host varies; the port is always kOscPort.
    int oscsend(const QStringList& args, const QString& host = "127.0.0.1") {
        return runTool("oscsend", QStringList{host, QString::number(kOscPort)} + args);
    }
    // Unit and channel count from 0 here, while OSC paths count from 1: /quadrel/2/3 is
    // gainOnUnit(1, 2).
    int gainOnUnit(int unit, int channel) { return cw::gainDb(channelWord(unit, channel)); }

    // A socket of the test's own, for answers that go back to the sender.
    std::unique_ptr<platform::BoundUdpSocket> socketAt(platform::Ipv4Address address) {
        std::string error;
        // Port 0 lets the system pick a free port. The program answers to the sender's address and
        // port, so its replies come back to this socket.
        auto s = platform::BoundUdpSocket::open({address, 0}, error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    static void sendFrom(platform::BoundUdpSocket& s, const osc::OscMessage& m, platform::Ipv4Address to) {
        ASSERT_TRUE(s.sendTo(osc::encodeMessage(m), {to, kOscPort}));
    }
    // The messages that reach the socket within `ms`, the program running.
    static std::vector<osc::OscMessage> answers(platform::BoundUdpSocket& s, int ms) {
        std::vector<osc::OscMessage> got;
        QElapsedTimer timer;
        timer.start();
        // 65536 bytes holds any UDP datagram.
        std::vector<std::uint8_t> buffer(65536);
        while (timer.elapsed() < ms) {
            // The short wait keeps the program's event loop running between reads.
            QTest::qWait(10);
            // Drains every queued datagram on each pass, stopping when nothing is queued or the
            // receive fails. A packet may decode to several messages, and all of them are kept.
            for (;;) {
                const platform::ReceiveResult r = s.receive(buffer);
                if (r.nothingQueued || r.length < 0) break;
                const osc::DecodeResult d = osc::decodePacket(std::span(buffer.data(), static_cast<std::size_t>(r.length)));
                got.insert(got.end(), d.messages.begin(), d.messages.end());
            }
        }
        return got;
    }

    static constexpr platform::Ipv4Address kLoopback = platform::Ipv4Address::fromOctets(127, 0, 0, 1);
};

TEST_F(OscSim, AGainSentWithOscsendReachesTheUnitAndABadOneChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(startTwoUnitsWithOsc());
    ASSERT_TRUE(program->remoteControl().serving());
    EXPECT_EQ(oscsend({"/quadrel/2/3/gain", "i", "40"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gainOnUnit(1, 2) == 40; }, 5000)) << gainOnUnit(1, 2);
    // 51.6 as a float is rounded, so the unit shows 52.
    EXPECT_EQ(oscsend({"/quadrel/2/3/gain", "f", "51.6"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gainOnUnit(1, 2) == 52; }, 5000)) << gainOnUnit(1, 2);
    EXPECT_EQ(oscsend({"/quadrel/2/3/phantom", "T"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cw::flag(channelWord(1, 2), units::bit::kPhantom); }, 5000));

    const std::uint32_t before = channelWord(1, 2);
    // Three refusals follow: a string where gain needs a number, a string for harmonics, and
    // channel 9, which does not exist.
    EXPECT_EQ(oscsend({"/quadrel/2/3/gain", "s", "loud"}), 0);
    EXPECT_EQ(oscsend({"/quadrel/2/3/harmonics", "s", "7"}), 0);
    EXPECT_EQ(oscsend({"/quadrel/2/9/gain", "i", "20"}), 0);
    // The wait gives any wrong change time to land before the word is compared.
    QTest::qWait(500);
    EXPECT_EQ(channelWord(1, 2), before);
    EXPECT_EQ(program->remoteControl().remote()->refusals(), 3u);
}

// An OSC edit goes the panel's road: the plug-in on the pipe hears it, the
// unit's EDITED indicator lights, a channel linked on another unit follows.
TEST_F(OscSim, AnOscEditReachesThePlugInLightsEditedAndMovesLinkedChannels) {
    ASSERT_NO_FATAL_FAILURE(startTwoUnitsWithOsc());
    auto client = connectClient();
    ASSERT_TRUE(client);
    // The hello makes the pipe client known to the program; the collect that follows throws away
    // whatever it is sent in reply.
    send(*client, 0, 0, bridge::param::kPresence, bridge::presence::kHello);
    (void)collect(*client, 1000);

    // Puts unit 1 channel 2 and unit 2 channel 4 on the same link bus, 3.
    EXPECT_EQ(oscsend({"/quadrel/1/2/link", "s", "3"}), 0);
    EXPECT_EQ(oscsend({"/quadrel/2/4/link", "s", "3"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().linking().busOf(7) == 3; }, 5000));
    (void)collect(*client, 300);
    EXPECT_EQ(oscsend({"/quadrel/1/2/gain", "i", "36"}), 0);  // mic gain code 22
    const auto heard = collect(*client, 1500);
    // The pipe carries its own value for the gain, not the dB. Each linked channel is heard
    // exactly once, on its own unit and channel.
    EXPECT_EQ(count(heard, {0, 1, bridge::param::kGain, 60}), 1u);
    EXPECT_EQ(count(heard, {1, 3, bridge::param::kGain, 60}), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gainOnUnit(1, 3) == 36; }, 5000)) << gainOnUnit(1, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app().activeUnits().controller(0)->editedIndicator(); }, 5000));
}

TEST_F(OscSim, AQueryAndARefusalAnswerTheSender) {
    ASSERT_NO_FATAL_FAILURE(startTwoUnitsWithOsc());
    auto s = socketAt(kLoopback);
    ASSERT_TRUE(s);
    EXPECT_EQ(oscsend({"/quadrel/1/2/gain", "i", "33"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gainOnUnit(0, 1) == 33; }, 5000));
    // A message with no arguments is a query. The answer is a float even though the gain was set
    // as an integer.
    sendFrom(*s, {"/quadrel/1/2/gain", {}}, kLoopback);
    EXPECT_EQ(answers(*s, 500), (std::vector<osc::OscMessage>{{"/quadrel/1/2/gain", {osc::OscArg::real(33.0f)}}}));

    const std::uint32_t before = channelWord(0, 1);
    // "xlr" is not one of the accepted inputs, so the sender gets /quadrel/error with the path and
    // the rule, and the channel word stays as it was.
    sendFrom(*s, {"/quadrel/1/2/input", {osc::OscArg::text("xlr")}}, kLoopback);
    EXPECT_EQ(answers(*s, 500), (std::vector<osc::OscMessage>{
                                    {"/quadrel/error", {osc::OscArg::text("/quadrel/1/2/input: input is mic, line or digi")}}}));
    EXPECT_EQ(channelWord(0, 1), before);
}

TEST_F(OscSim, ASubscriberHearsAFrontPanelChangeOnceAndMetersAtThePollRate) {
    ASSERT_NO_FATAL_FAILURE(startTwoUnitsWithOsc());
    Dump dump(kDumpPort);
    // Only a port is given; answers go to the sender's address at that port, where oscdump
    // listens.
    EXPECT_EQ(oscsend({"/quadrel/subscribe", "i", QString::number(kDumpPort)}), 0);
    // The state arrives as one message for each item. Seeing this link line serves as the sign
    // that the state has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dump.count("/quadrel/2/4/link") == 1; }, 5000));
    EXPECT_EQ(dump.count("/quadrel/units i 2"), 1u);
    // The quote is left open, so any name that begins with QUADREL 1 counts.
    EXPECT_EQ(dump.count("/quadrel/1/name s \"QUADREL 1"), 1u);
    EXPECT_EQ(dump.count("/quadrel/1/3/harmonics i 0"), 1u);

    // The unit's front panel: harmonics 9 on unit 1, channel 3.
    ASSERT_NO_FATAL_FAILURE(frontPanel(0, 2, 20, 4, 9));
    QTest::qWait(1000);
    // One change on the panel gives exactly one message.
    EXPECT_EQ(dump.count("/quadrel/1/3/harmonics i 9"), 1u);

    // Meters: one a poll, 100 ms apart.
    control("signal 1 1 100");
    const std::size_t before = dump.count("/quadrel/1/1/meter");
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(2000);
    const std::size_t meters = dump.count("/quadrel/1/1/meter") - before;
    // Bounds are loose for timer jitter. With 100 ms polls over about 2000 ms there are 20 polls,
    // so 7 to 23 meter lines pass.
    const double polls = static_cast<double>(timer.elapsed()) / units::kPollPeriodMs;
    EXPECT_GE(static_cast<double>(meters), polls / 3) << meters << " in " << timer.elapsed() << " ms";
    EXPECT_LE(static_cast<double>(meters), polls + 3) << meters << " in " << timer.elapsed() << " ms";
    // The level itself, once the unit's polls have shown it (100 of 127).
    EXPECT_TRUE(QTest::qWaitFor([&] { return dump.count("/quadrel/1/1/meter f 0.787402") > 0; }, 5000));
    // Each meter line for this channel comes with a clip line, so the two counts match.
    EXPECT_EQ(dump.count("/quadrel/2/4/clip i 0"), dump.count("/quadrel/2/4/meter"));
}

TEST_F(OscSim, BeyondLoopbackOnlyTheAllowedSendersAreServed) {
    persist::SettingsStore s = store();
    ASSERT_TRUE(persist::storeRemoteControl(s, {true, kOscPort, true, "10.77.0.1"}));
    const platform::Ipv4Address machine = platform::Ipv4Address::fromOctets(10, 77, 0, 1);
    ASSERT_NO_FATAL_FAILURE(startTwoUnitsWithOsc({std::nullopt, std::string("10.77.0.1")}));
    ASSERT_TRUE(program->remoteControl().serving());

    // From another address of the test network: nothing changes, nothing answers.
    auto outsider = socketAt(platform::Ipv4Address::fromOctets(10, 77, 0, 40));
    ASSERT_TRUE(outsider);
    const std::uint32_t before = channelWord(0, 0);
    // Both a set and a query are sent to the machine's address; neither changes anything nor gets
    // an answer.
    sendFrom(*outsider, {"/quadrel/1/1/gain", {osc::OscArg::integer(60)}}, machine);
    sendFrom(*outsider, {"/quadrel/1/1/gain", {}}, machine);
    EXPECT_TRUE(answers(*outsider, 800).empty());
    EXPECT_EQ(channelWord(0, 0), before);

    // From the machine's own address, which is allowed.
    EXPECT_EQ(oscsend({"/quadrel/1/1/gain", "i", "60"}, "10.77.0.1"), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gainOnUnit(0, 0) == 60; }, 5000));
}

TEST_F(OscSim, TheQuadrelMenuOpensTheRemoteControlDialog) {
    ASSERT_NO_FATAL_FAILURE(startTwoUnitsWithOsc());
    std::string shown;
    // Called when the dialog opens. The label is read at once, and the clicks are queued with a
    // zero timer so they run after the dialog is up.
    program->onRemoteControlOpen = [&](QDialog& d) {
        auto& dialog = static_cast<qt::RemoteControlDialog&>(d);
        shown = dialog.findChild<QLabel*>("RemoteControlNow")->text().toStdString();
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.onBox().setChecked(true);
            dialog.portBox().setValue(9200);
            dialog.accept();
        });
    };
    QAction* item = window().action(app::command::kRemoteControl);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "Remote Control...");
    // trigger() returns only after the dialog closes, so `shown` and the store are ready to check.
    item->trigger();
    EXPECT_NE(shown.find("serving OSC on 127.0.0.1:9140"), std::string::npos) << shown;
    const persist::RemoteControlChoice stored = persist::readRemoteControl(store());
    EXPECT_TRUE(stored.on);
    EXPECT_EQ(stored.port, 9200);
}

TEST_F(OscSim, APortThatCannotBeBoundLeavesTheProgramRunning) {
    std::string error;
    // Holding the port first makes the program's bind fail.
    auto taken = platform::BoundUdpSocket::open({kLoopback, kOscPort}, error);
    ASSERT_TRUE(taken) << error;
    ASSERT_NO_FATAL_FAILURE(startTwoUnitsWithOsc());
    EXPECT_FALSE(program->remoteControl().serving());
    EXPECT_TRUE(app().running());
    // The failure shows exactly one box, captioned Remote Control, and the app goes on running.
    ASSERT_EQ(shell.captions(), std::vector<std::string>{"Remote Control"});
    EXPECT_EQ(shell.shown[0].text,
              "Orvalink cannot serve OSC on 127.0.0.1:9140: Address already in use.\nThe remote control is off for "
              "this run; Quadrel > Remote Control... chooses another port.");
}

}  // namespace
}  // namespace quadrel::test
