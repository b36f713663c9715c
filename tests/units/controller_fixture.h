// A controller on the scripted network with a fake unit, a fake clock, a
// scripted shell and views that record what they were told. No worker
// thread runs: tests poll and call syncRound() where it would.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/udp_transport.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_network.h"
#include "tests/support/scripted_shell.h"
#include "tests/units/controller_fake_unit.h"
#include "units/message_queue.h"
#include "units/unit_controller.h"
#include "units/unit_views.h"

namespace quadrel::test {

// Meter, clip, saver and model label keep only the latest value per channel. Clock LED, strip
// redraws and labels keep every call in order, for sequence checks.
struct RecordingViews final : units::UnitViews {
    std::map<int, double> meter;
    std::map<int, units::ClipState> clip;
    std::map<int, bool> saver;
    std::vector<bool> clockLed;
    std::map<int, std::string> modelLabel;
    std::vector<int> stripRedraws;
    std::vector<std::pair<int, std::string>> channelLabels;
    int panelRedraws = 0;
    std::vector<std::string> unitLabels;

    void showMeter(int c, double level) override { meter[c] = level; }
    void showClip(int c, units::ClipState s) override { clip[c] = s; }
    void showSessionSaverIndicator(int c, bool lit) override { saver[c] = lit; }
    void showClockLock(bool lit) override { clockLed.push_back(lit); }
    void showModelLabel(int c, const std::string& label) override { modelLabel[c] = label; }
    void redrawStrip(int c) override { stripRedraws.push_back(c); }
    void relabelChannel(int c, const std::string& n) override { channelLabels.emplace_back(c, n); }
    void redrawPanel() override { ++panelRedraws; }
    void relabelUnit(const std::string& n) override { unitLabels.push_back(n); }
};

// Member order matters: the clock precedes the network, the network precedes the transport and
// fake unit, and all precede the context that holds references to them.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() {
        (void)transport.startNetwork();
        // The record borrows the fake unit's identifier. Its name differs from the unit's "QUADREL
        // 7", so a change of name can be seen.
        record.address = platform::Ipv4Address::fromOctets(10, 77, 0, 11);
        record.identifier = unit.identifier;
        record.status = units::UnitStatus::Available;
        record.setName("OLD NAME");
    }

    std::unique_ptr<units::UnitController> create() {
        // Views are attached straight after creation, before any test polls.
        auto c = units::UnitController::create(context, record, 1);
        c->attachViews(&views);
        return c;
    }

    // Messages posted since the last call.
    std::vector<units::Message> takeMessages() {
        std::vector<units::Message> out;
        while (auto m = messages.take()) out.push_back(*m);
        return out;
    }
    // The msg::kChannelChanged events with `code`, by global channel.
    std::vector<std::int64_t> events(std::int64_t code) {
        std::vector<std::int64_t> channels;
        for (const auto& m : takeMessages())
            if (m.id == 40006 && m.first == code) channels.push_back(m.second);
        return channels;
    }

    FakeClock clock;
    FakeNetwork net{clock};
    link::UdpTransport transport{net, clock};
    FakeUnit unit{net};
    units::MessageQueue messages;
    ScriptedShell shell;
    units::VersionNotices notices;
    std::vector<std::pair<std::uint32_t, std::string>> renames;
    int firmwareUpdates = 0;
    // Read by the context's bus callback. Channels not in the map give bus 0, and the count check
    // keeps operator[] from inserting them.
    std::map<int, int> buses;  // global channel -> link bus
    // The callbacks record renames and firmware-update requests for tests to inspect.
    units::ControllerContext context{
        transport,
        clock,
        messages,
        shell,
        notices,
        [this](std::uint32_t id, const std::string& name) { renames.emplace_back(id, name); },
        [this] { ++firmwareUpdates; },
        [this](int global) { return buses.count(global) ? buses[global] : 0; },
        units::kUnitLinkTimeout,
        units::kRenameRestartWait,
        false};  // no worker thread
    units::UnitRecord record;
    RecordingViews views;
};

}  // namespace quadrel::test
