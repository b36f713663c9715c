// The active table against simulated units: a silent unit comes back through
// applyActiveList, and a unit's catalogue reaches the MODELS menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/model_menu.h"
#include "tests/integration/sim_fixture.h"
#include "tests/support/scripted_shell.h"
#include "units/active_units.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using units::UnitStatus;


class ActiveUnitsSim : public SimFixture {
protected:
    void activate(int count) {
        startUnits(count);
        if (HasFatalFailure()) return;
        for (int i = 0; i < count; ++i) {
            units::UnitRecord r;
            r.address = testUnit(i);
            (void)roster.persistent().active.append(r);
        }
        roster.resetWorking();
        ASSERT_TRUE(active.applyActiveList(roster));
    }

    units::MessageQueue messages;
    ScriptedShell shell;
    units::VersionNotices notices;
    units::ControllerContext context{transport,
                                     platform::MicroClock::process(),
                                     messages,
                                     shell,
                                     notices,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     units::kUnitLinkTimeout,
                                     50'000,
                                     true};
    units::ManualTimers timers;
    units::Roster roster;
    units::ActiveUnits active{context, timers, nullptr};
};

TEST_F(ActiveUnitsSim, SilentUnitComesBackThroughApplyActiveList) {
    ASSERT_NO_FATAL_FAILURE(activate(2));
    control("fault 2 mute on");
    // The workers poll on their own; each tick shows what they found.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (active.entry(1).record.status == UnitStatus::Available &&
           std::chrono::steady_clock::now() < end) {
        active.controller(1)->setLinkTimeout(50'000);
        active.pollTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(active.entry(1).record.status, UnitStatus::NotResponding);
    EXPECT_EQ(active.entry(0).record.status, UnitStatus::Available);

    control("fault 2 clear");
    EXPECT_FALSE(active.applyActiveList(roster));  // same units: reconnected, not rebuilt
    EXPECT_EQ(active.entry(1).record.status, UnitStatus::Available);
    // The workers reclaim the units without the caller waiting; the ticks
    // show it.
    bool reserved = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reserved && std::chrono::steady_clock::now() < until) {
        active.pollTick();
        server->withUnit(testUnit(1), [&](sim::SimUnit& u) { reserved = u.reservedBy().has_value(); });
        if (!reserved || active.entry(1).polls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(reserved);
    active.pollTick();
    EXPECT_EQ(active.entry(1).record.status, UnitStatus::Available);
    EXPECT_EQ(active.entry(1).failures, 0);
}

// With someone to take each set-up as it ends, a new order of the units
// waits for nothing: neither for the old controllers (one busy with a unit
// that answers late) nor for the new set-ups, each of which begins once its
// own unit's old claim is released (a healthy unit's set-up does not wait
// for the late unit's release). Each unit hears its release before its new
// claim.
TEST_F(ActiveUnitsSim, ANewOrderWaitsNeitherForTheOldControllersNorForTheNewSetUps) {
    std::vector<int> setUp;
    context.setUpDone = [&](int index) { setUp.push_back(index); };
    auto settle = [&](std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (setUp.size() < n && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            active.pollTick();
        }
        return setUp.size() == n;
    };
    ASSERT_NO_FATAL_FAILURE(activate(2));
    EXPECT_FALSE(active.controller(0)->setUpShown()) << "nobody waited for the set-up";
    ASSERT_TRUE(settle(2));
    timers.start(units::kPollTimerId, units::kPollPeriodMs);
    for (std::size_t i = 0; i < 2; ++i) active.controller(i)->setPolling(true);
    control("fault 2 delay 400");  // every answer of the second unit 0.4 s late
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    char release[8], reserve[8];
    std::snprintf(release, sizeof release, "?0x%02x", link::byte(link::Opcode::Release));
    std::snprintf(reserve, sizeof reserve, "?0x%02x", link::byte(link::Opcode::Reserve));
    auto releases = [&](int i) {
        long n = 0;
        server->withUnit(testUnit(i), [&](sim::SimUnit& u) {
            for (const auto& e : u.history()) n += e.what == release;
        });
        return n;
    };
    const long lateReleases = releases(1);

    roster.persistent().active = units::UnitList{};
    for (int i : {1, 0}) {
        units::UnitRecord r;
        r.address = testUnit(i);
        (void)roster.persistent().active.append(r);
    }
    roster.resetWorking();
    ASSERT_TRUE(active.applyActiveList(roster));
    // Back before the old controllers let go of their units, let alone the
    // new ones were set up.
    bool stillClaimed = false;
    server->withUnit(testUnit(1), [&](sim::SimUnit& u) { stillClaimed = u.reservedBy().has_value(); });
    EXPECT_TRUE(stillClaimed) << "the rebuild waited for the late unit's release";
    EXPECT_FALSE(active.controller(0)->setUpShown());
    EXPECT_FALSE(active.controller(1)->setUpShown());
    // The healthy unit (now second) is set up before the late one is released.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::find(setUp.begin() + 2, setUp.end(), 1) == setUp.end() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        active.pollTick();
    }
    EXPECT_EQ(releases(1), lateReleases) << "the healthy unit's set-up waited for the late unit's release";
    ASSERT_TRUE(settle(4));
    EXPECT_EQ(active.entry(0).record.address, testUnit(1));
    EXPECT_EQ(active.entry(0).record.status, UnitStatus::Available);
    EXPECT_EQ(active.entry(1).record.status, UnitStatus::Available);

    for (int i : {0, 1}) {
        std::vector<std::string> heard;
        server->withUnit(testUnit(i), [&](sim::SimUnit& u) {
            for (const auto& e : u.history()) heard.push_back(e.what);
        });
        const auto claim = std::find(heard.rbegin(), heard.rend(), reserve);
        ASSERT_NE(claim, heard.rend()) << "unit " << i;
        EXPECT_NE(std::find(claim, heard.rend(), release), heard.rend())
            << "unit " << i << ": its old claim released before the new one";
    }
    control("fault 2 clear");
}

// Releasing every unit (before a flash job, at close) waits for the worker
// of a unit that answers late; the window goes on painting meanwhile, and
// every unit is released when the wait ends.
TEST_F(ActiveUnitsSim, ReleasingEveryUnitWaitsWithTheWindowPainted) {
    ASSERT_NO_FATAL_FAILURE(activate(2));
    control("fault 2 delay 400");
    const int waits = shell.paintedWaits;
    active.disconnectAll();
    EXPECT_EQ(shell.paintedWaits, waits + 1);
    for (int i : {0, 1})
        server->withUnit(testUnit(i), [&](sim::SimUnit& u) { EXPECT_FALSE(u.reservedBy().has_value()) << i; });
    control("fault 2 clear");
}

TEST_F(ActiveUnitsSim, CatalogueReachesTheModelsMenu) {
    ASSERT_NO_FATAL_FAILURE(activate(1));
    units::UnitController& unit = *active.controller(0);
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& item : maintenance::buildModelsMenu(unit.current(), 0, unit.catalogue()))
            out.push_back(item.text);
        return out;
    };
    std::vector<std::string> at44 = texts();
    ASSERT_EQ(at44.size(), 1u + unit.catalogue().size());  // FLAT and every model
    EXPECT_EQ(at44[0], "FLAT : CLEAN SOUND 10 k Ohms");
    EXPECT_EQ(at44[1].rfind("BRASS 76: CLASS A, 600 Ohms INPUT", 0), 0u) << at44[1];
    EXPECT_LE(at44[1].size(), 51u);

    (void)unit.edit([](units::ParameterImage& image) { return units::setSampleRate(image, 5); });
    const std::vector<std::string> at192 = texts();
    EXPECT_LT(at192.size(), at44.size());  // models without 192 kHz blocks are not offered
    for (const auto& t : at192) EXPECT_EQ(t.find("GLASS 312"), std::string::npos);
}

}  // namespace
}  // namespace quadrel::test
