// The unit's worker running for real against the scripted unit while the
// test thread edits and shows reports, as the UI thread would. Each scripted
// world is touched only by its own worker. What is checked is the end state
// (the unit holds the last image), the sequences of requests the unit heard,
// that one unit's stalled request holds up no other unit, and, under
// ThreadSanitizer, that the threads share nothing unguarded.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

#include "tests/units/controller_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using namespace std::chrono_literals;

template <class F>
bool waitFor(F&& done) {
    for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(2ms);
    return done();
}

bool waitUntilClean(units::UnitController& c) {
    return waitFor([&] { return !c.dirty(); });
}

class WorkerTest : public ControllerTest {
protected:
    WorkerTest() {
        context.runWorker = true;
        context.renameWait = 1'000;
    }
};

TEST_F(WorkerTest, SendsEveryEditWhileTheUiThreadEditsAndShowsPolls) {
    auto c = create();
    c->setPolling(true);
    for (int i = 0; i < 200; ++i) {
        const int channel = i % 4;
        (void)c->edit([&](units::ParameterImage& image) {
            return units::setGain(image, channel, 14 + i % 60, units::GainSource::Knob);
        });
        if (i % 10 == 0) (void)c->applyReports();
        if (i % 7 == 0) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(waitUntilClean(*c));
    ASSERT_TRUE(waitFor([&] {
        (void)c->applyReports();
        return c->pollCounts().polls >= 2;
    }));
    EXPECT_FALSE(views.meter.empty()) << "the polls were shown";
    const units::ParameterImage last = c->current();
    c.reset();  // joins the worker: the unit's block is ours to read
    EXPECT_EQ(unit.params, last.words);
    EXPECT_EQ(unit.opcodes.back(), link::byte(link::Opcode::Release));
}

// With nothing to send and polling off the worker makes no rounds at all,
// yet every edit still wakes it and is sent.
TEST_F(WorkerTest, AnIdleWorkerSleepsUntilAnEditWakesIt) {
    auto c = create();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitUntilClean(*c));
        const std::uint64_t rounds = c->workerRounds();
        std::this_thread::sleep_for(40ms);
        EXPECT_EQ(c->workerRounds(), rounds) << "no rounds while clean";
        (void)c->edit([&](units::ParameterImage& image) {
            return units::setGain(image, i, 30 + i, units::GainSource::Knob);
        });
    }
    ASSERT_TRUE(waitUntilClean(*c));
    const units::ParameterImage last = c->current();
    c.reset();
    EXPECT_EQ(unit.params, last.words);
}

TEST_F(WorkerTest, DestructionStopsTheWorkerAndReleasesTheUnit) {
    auto c = create();
    c->setPolling(true);
    c.reset();  // a worker that did not stop would hang here (the test's time-out)
    EXPECT_EQ(unit.opcodes.back(), link::byte(link::Opcode::Release));
}

// Rename and identify are the worker's: the UI thread asks and goes on; the
// rename shows when the reports come.
TEST_F(WorkerTest, RenameAndIdentifyReturnAtOnceAndShowWhenDone) {
    auto c = create();
    const auto asked = std::chrono::steady_clock::now();
    c->identifyChannel(1);
    EXPECT_EQ(c->changeUnitName("STUDIO LEFT"), link::Status::Ok);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "identify alone blinks for 1.6 s";
    EXPECT_EQ(record.nameText(), "QUADREL 7   ");
    ASSERT_TRUE(waitFor([&] {
        (void)c->applyReports();
        return shell.waitWindowsHidden == 1 && !renames.empty();
    }));
    EXPECT_EQ(renames[0].second, "STUDIO LEFT ");
    EXPECT_EQ(record.nameText(), "STUDIO LEFT ");
    EXPECT_TRUE(c->editedIndicator());
    c.reset();
    EXPECT_EQ(unit.count(link::Opcode::SetIndicators), 9);
}

// A settings file loaded while the unit is set up: the set-up claims the
// unit (reading its words) and reads them again, and the file's words stay
// whole through both reads - also a setting the file holds at its default
// that the unit has changed (its Hi-Z on, the file's off): the second read
// kept only what the file changed from the default image. When one of the
// reads is lost (a lossy unit), a poll reads the unit later and the file's
// words still stay: that read took the unit's words over them.
TEST_F(WorkerTest, AFileLoadedWhileTheUnitIsSetUpWinsInEverySettingThroughBothReads) {
    const std::uint32_t defaultWord = units::ParameterImage::defaultImage()[5];
    const std::uint32_t file = defaultWord ^ 0x7;
    // Loaded as the first read is asked, or as the second is; neither
    // read lost, the first, or the second.
    for (const int loadedAt : {1, 2}) {
        for (const int lost : {0, 1, 2}) {
            SCOPED_TRACE("loaded at read " + std::to_string(loadedAt) + ", read lost " + std::to_string(lost));
            unit.params[5] = defaultWord | (1u << units::bit::kHiZ);
            int reads = 0;
            bool loaded = false;
            std::unique_ptr<units::UnitController> c;
            std::mutex made;
            unit.onRequest = [&](char letter) {
                if (letter != 'F') return;
                ++reads;
                if (reads == lost) unit.loseReplies[link::byte(link::Opcode::ReadParameters)] = 1;
                if (reads != loadedAt) return;
                std::lock_guard g(made);
                loaded = c->edit(
                    [&](units::ParameterImage& im) {
                        im.words[5] = file;
                        return true;
                    },
                    std::uint64_t{1} << 5);
            };
            {
                std::lock_guard g(made);
                c = units::UnitController::start(context, record, 1);
            }
            c->finishSetUp();
            c->setPolling(true);
            ASSERT_TRUE(waitFor([&] { return c->wordsRead() && !c->dirty(); }));
            EXPECT_EQ(c->current()[5], file);
            c.reset();
            unit.onRequest = nullptr;
            unit.loseReplies.clear();
            EXPECT_TRUE(loaded);
            EXPECT_EQ(unit.params[5], file);
        }
    }
}

// Whatever the worker does - polls with changes made on the unit, pushes,
// identify, renames made here and on the unit - the unit hears only whole
// conversations, in the orders one thread doing all of it makes.
TEST_F(WorkerTest, TheUnitHearsOnlyTheAllowedSequences) {
    unit.models = {{7, 0x3F, "VINTAGE", "a model"}};
    int writes = 0;
    // Runs on the worker, in the unit: front-panel changes and a rename made
    // on the unit between requests.
    unit.onWrite = [&] {
        ++writes;
        if (writes % 3 == 0) unit.setFromPanel(units::word::channel(writes % 4), 0x80500u + static_cast<std::uint32_t>(writes % 40));
        if (writes == 10) {
            unit.infoName = "ON THE UNIT";
            unit.infoChanged = true;
        }
    };
    auto c = create();
    c->setPolling(true);
    for (int i = 0; i < 60; ++i) {
        (void)c->edit([&](units::ParameterImage& image) {
            return units::toggleSwitch(image, i % 4, units::Switch::Phase);
        });
        if (i == 20) c->identifyChannel(2);
        if (i == 40) (void)c->changeUnitName("RENAMED");
        (void)c->applyReports();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(waitUntilClean(*c));
    ASSERT_TRUE(waitFor([&] { return c->applyReports() || c->pollCounts().polls > 0; }));
    c.reset();
    const std::string wire = unit.wire;
    // Set-up, then whole polls, pushes, identifies and renames, then the release.
    static const std::regex allowed(
        "IVFF(RM+)?"
        "(P(U(XIVF)?)?F?C?F?"  // a poll: changes read, a rename on the unit
        "|FW*|W+"              // a push: its periodic read, its writes
        "|S{9}"                // identify
        "|NXIVF"               // a rename made here
        ")*X");
    EXPECT_TRUE(std::regex_match(wire, allowed)) << wire;
    EXPECT_NE(wire.find("SSSSSSSSS"), std::string::npos);
    EXPECT_NE(wire.find("NXIVF"), std::string::npos);
    EXPECT_NE(wire.find("PUXIVF"), std::string::npos) << "the rename made on the unit";
    EXPECT_NE(wire.find('C'), std::string::npos) << "a change on the unit read: " << wire;
}

// A front-panel change made after the last poll, then an edit of another
// setting of the same channel word here: the push must not write our copy
// of the word over the panel's change. The change is made on the unit just
// as the edit's first request arrives, after every poll before it.
TEST_F(WorkerTest, AnEditNeverWritesItsWordOverAPanelChangeNoPollHasSeen) {
    constexpr int kChannel = 1;
    const std::size_t word = units::word::channel(kChannel);
    std::atomic<int> polls{0};
    std::atomic<bool> armed{false};
    units::ParameterImage panel;
    unit.onRequest = [&](char letter) {
        if (letter == 'P') ++polls;
        if (armed.exchange(false)) {
            panel.words = unit.params;
            (void)units::toggleSwitch(panel, kChannel, units::Switch::Phantom);
            unit.setFromPanel(word, panel[word]);
        }
    };
    auto c = create();
    c->setPolling(true);
    for (int round = 0; round < 3; ++round) {
        // Right behind a periodic poll, so the next one is ~100 ms away.
        const int seen = polls.load();
        ASSERT_TRUE(waitFor([&] { return polls.load() > seen; }));
        std::this_thread::sleep_for(2ms);
        armed = true;
        (void)c->edit([&](units::ParameterImage& image) {
            return units::setGain(image, kChannel, 20 + 7 * round, units::GainSource::Knob);
        });
        ASSERT_TRUE(waitFor([&] { return !armed.load() && !c->dirty(); }));
        // Two more polls: whatever the unit reports of the word is in.
        const int after = polls.load();
        ASSERT_TRUE(waitFor([&] { return polls.load() > after + 1 && !c->dirty(); }));
        units::ParameterImage expected = panel;
        (void)units::setGain(expected, kChannel, 20 + 7 * round, units::GainSource::Knob);
        EXPECT_EQ(c->current()[word], expected[word]) << "round " << round;
    }
    const units::ParameterImage last = c->current();
    c.reset();
    EXPECT_EQ(unit.params, last.words) << "the unit holds the panel's +48 V and our gains";
}

// An edit made while a poll is under way (a slow answer, a busy machine):
// that poll may have read the unit before a change made since, so the push
// waits for a poll that began after the edit.
TEST_F(WorkerTest, AnEditMadeDuringAPollIsPushedOnlyBehindALaterPoll) {
    constexpr int kChannel = 3;
    const std::size_t word = units::word::channel(kChannel);
    std::atomic<int> stage{0};  // 1 hold the next poll, 2 in it, 3 edited, 4 panel armed, 5 done
    units::ParameterImage panel;
    unit.onRequest = [&](char letter) {
        if (letter == 'P' && stage == 1) {
            stage = 2;
            while (stage != 3) std::this_thread::sleep_for(1ms);
            stage = 4;  // answered without the change below
            return;
        }
        if (stage == 4) {
            // The panel changes another setting of the word just after the
            // poll's answer, before anything else reaches the unit.
            panel.words = unit.params;
            (void)units::toggleSwitch(panel, kChannel, units::Switch::Phase);
            unit.setFromPanel(word, panel[word]);
            stage = 5;
        }
    };
    auto c = create();
    c->setPolling(true);
    stage = 1;
    ASSERT_TRUE(waitFor([&] { return stage == 2; }));
    (void)c->edit([&](units::ParameterImage& image) {
        return units::setGain(image, kChannel, 33, units::GainSource::Knob);
    });
    stage = 3;
    ASSERT_TRUE(waitFor([&] { return stage == 5 && !c->dirty(); }));
    units::ParameterImage expected = panel;
    (void)units::setGain(expected, kChannel, 33, units::GainSource::Knob);
    ASSERT_TRUE(waitFor([&] { return c->current()[word] == expected[word] && !c->dirty(); }));
    c.reset();
    EXPECT_EQ(unit.params[word], expected[word]) << "the panel's phase and our gain";
}

// Nobody waits for a unit's set-up when someone takes its outcome as it
// comes: the controller shows the default image meanwhile, an edit made on
// it keeps only the settings it changed once the unit is read, and the
// outcome arrives with the reports.
TEST_F(WorkerTest, ASetUpNobodyWaitsForKeepsTheEditsMadeMeanwhile) {
    constexpr int kChannel = 2;
    const std::size_t word = units::word::channel(kChannel);
    units::ParameterImage onUnit;
    onUnit.words = unit.params;
    (void)units::toggleSwitch(onUnit, kChannel, units::Switch::Phantom);
    unit.params[word] = onUnit[word];
    std::atomic<bool> release{false};
    unit.onRequest = [&](char letter) {
        while (letter == 'F' && !release) std::this_thread::sleep_for(1ms);
    };
    std::vector<int> done;
    context.setUpDone = [&](int index) { done.push_back(index); };

    auto c = units::UnitController::start(context, record, 1);
    c->attachViews(&views);
    EXPECT_FALSE(c->setUpShown());
    EXPECT_EQ(c->current(), units::ParameterImage::defaultImage());
    (void)c->edit([&](units::ParameterImage& image) {
        return units::setGain(image, kChannel, 47, units::GainSource::Knob);
    });
    (void)c->applyReports();
    EXPECT_TRUE(done.empty());
    release = true;
    ASSERT_TRUE(waitFor([&] {
        (void)c->applyReports();
        return c->setUpShown();
    }));
    EXPECT_EQ(done, std::vector<int>{1});
    units::ParameterImage expected = onUnit;
    (void)units::setGain(expected, kChannel, 47, units::GainSource::Knob);
    EXPECT_EQ(c->current()[word], expected[word]) << "the unit's +48 V and our gain";
    EXPECT_EQ(c->current()[word + 1], onUnit[word + 1]) << "words not edited are the unit's";
    ASSERT_TRUE(waitUntilClean(*c));
    const units::ParameterImage last = c->current();
    c.reset();
    EXPECT_EQ(unit.params, last.words);
}

// A second unit in a scripted world of its own, with its own worker.
struct OtherUnit {
    FakeClock clock;
    FakeNetwork net{clock};
    link::UdpTransport transport{net, clock};
    FakeUnit unit{net};
    units::MessageQueue messages;
    ScriptedShell shell;
    units::VersionNotices notices;
    units::ControllerContext context{transport, clock, messages, shell, notices,
                                     nullptr,   nullptr, nullptr};
    units::UnitRecord record;
    OtherUnit() {
        (void)transport.startNetwork();
        record.address = platform::Ipv4Address::fromOctets(10, 77, 0, 12);
        record.status = units::UnitStatus::Available;
    }
};

// One unit whose request hangs (no answer yet) holds up neither the polls
// nor the pushes of another: no lock is shared between units.
TEST_F(WorkerTest, AStalledUnitHoldsUpNoOtherUnit) {
    std::atomic<bool> stalled{false}, release{false};
    auto a = create();
    unit.onWrite = [&] {
        stalled = true;
        while (!release) std::this_thread::sleep_for(1ms);
    };
    a->setPolling(true);
    (void)a->edit([](units::ParameterImage& im) { return units::setGain(im, 0, 40, units::GainSource::Knob); });
    ASSERT_TRUE(waitFor([&] { return stalled.load(); }));

    OtherUnit b;
    auto other = units::UnitController::create(b.context, b.record, 1);
    other->setPolling(true);
    (void)other->edit([](units::ParameterImage& im) { return units::setGain(im, 2, 50, units::GainSource::Knob); });
    const bool pushed = waitUntilClean(*other);
    const bool polled = waitFor([&] {
        (void)other->applyReports();
        return other->pollCounts().polls >= 3;
    });
    release = true;
    EXPECT_TRUE(pushed);
    EXPECT_TRUE(polled);
    other.reset();
    EXPECT_EQ(units::channel_word::micCode(b.unit.params[units::word::channel(2)]), 36u);
}

// A stress run for ThreadSanitizer and for the end state: several units,
// each with its own worker, polled and pushed while the test thread edits,
// applies reports now and then (letting them pile up and merge), changes
// statuses and reconnects; front-panel changes happen inside the units.
TEST_F(WorkerTest, ManyUnitsEditsReportsAndReconnectionsTogether) {
    constexpr int kUnits = 4;
    std::array<std::unique_ptr<OtherUnit>, kUnits> worlds;
    std::array<std::unique_ptr<units::UnitController>, kUnits> c;
    std::atomic<bool> panel{true};
    for (int u = 0; u < kUnits; ++u) {
        worlds[static_cast<std::size_t>(u)] = std::make_unique<OtherUnit>();
        OtherUnit& w = *worlds[static_cast<std::size_t>(u)];
        int writes = 0;
        w.unit.onWrite = [&w, &panel, writes]() mutable {
            if (panel && ++writes % 5 == 0)
                w.unit.setFromPanel(units::word::channel(writes % 4), 0x80500u | (1u << 31));
        };
        c[static_cast<std::size_t>(u)] = units::UnitController::create(w.context, w.record, u);
        c[static_cast<std::size_t>(u)]->setPolling(true);
    }
    for (int i = 0; i < 300; ++i) {
        auto& one = *c[static_cast<std::size_t>(i % kUnits)];
        (void)one.edit([i](units::ParameterImage& image) {
            return units::setGain(image, i % 4, 14 + i % 50, units::GainSource::Knob);
        });
        if (i % 40 < 20)
            for (auto& each : c) (void)each->applyReports();
        if (i % 50 == 0) one.clearFailures();
        if (i % 97 == 0) {
            one.setStatus(units::UnitStatus::Available);
            auto gone = one.disconnectLater();
            auto back = one.connectLater();
            gone.wait();
            back.wait();
        }
        if (i % 5 == 0) std::this_thread::sleep_for(1ms);
    }
    // The front panels rest; a few more polls bring their last changes in.
    panel = false;
    for (auto& each : c) {
        ASSERT_TRUE(waitFor([&] {
            (void)each->applyReports();
            return !each->dirty();
        }));
        const std::uint64_t polls = each->pollCounts().polls;
        ASSERT_TRUE(waitFor([&] {
            (void)each->applyReports();
            return !each->dirty() && each->pollCounts().polls >= polls + 3;
        }));
    }
    for (int u = 0; u < kUnits; ++u) {
        auto& one = c[static_cast<std::size_t>(u)];
        const units::ParameterImage last = one->current();
        one->setPolling(false);
        one.reset();
        EXPECT_EQ(worlds[static_cast<std::size_t>(u)]->unit.params, last.words) << u;
    }
}

}  // namespace
}  // namespace quadrel::test
