// The whole program on the offscreen platform against simulated units in the
// private network: WindowSim starts the units, stores a roster and launches
// Orvalink with folders of its own (its plug-in pipe in a private folder);
// PipeSim adds a client that speaks on that pipe as the plug-in does.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/pipe_protocol.h"
#include "persist/store/store_values.h"
#include "platform/pipe_socket.h"
#include "sim/sim_server.h"
#include "surface/qt/program.h"
#include "tests/support/private_network.h"
#include "tests/support/scripted_shell.h"
#include "tests/surface/app/app_fakes.h"
#include "units/messages.h"
#include "units/parameter_image.h"
#include "units/unit_controller.h"

namespace quadrel::test {

inline platform::Ipv4Address simUnit(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

// The record the roster keeps of simulated unit i.
inline units::UnitRecord known(int i) {
    units::UnitRecord r;
    r.address = simUnit(i);
    r.identifier = 0x51AD0000u | static_cast<std::uint32_t>(11 + i);
    r.setName("QUADREL " + std::to_string(i + 1));
    r.status = units::UnitStatus::Available;
    return r;
}

class WindowSim : public ::testing::Test {
protected:
    void startUnits(int count) {
        QUADREL_REQUIRE_PRIVATE_NETWORK();
        server = std::make_unique<sim::SimServer>(sim::SimServer::Options{});
        for (int i = 0; i < count; ++i) server->addUnit(simUnit(i));
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
    }
    void control(const std::string& line) {
        const std::string reply = server->command(line);
        ASSERT_EQ(reply.rfind("ok", 0), 0u) << line << " -> " << reply;
    }
    std::string config() const { return folder.path() + "/config" + std::to_string(run); }
    // A store of the program's, for reading and preparing values.
    persist::SettingsStore store() const {
        persist::SettingsStore s(config());
        s.setMakerName(persist::kMakerName);
        s.setProgramName(persist::kProgramName);
        return s;
    }
    void storeRoster(const std::vector<units::UnitRecord>& active) {
        units::Roster r;
        for (const units::UnitRecord& u : active) {
            (void)r.persistent().available.append(u);
            (void)r.persistent().active.append(u);
        }
        persist::SettingsStore s = store();
        ASSERT_TRUE(s.write(persist::kRemoteDialogStateValue, r.storedForm()));
    }
    void launch() {
        program = std::make_unique<qt::Program>(qt::ProgramOptions{
            &shell, config(), folder.path() + "/orvalink.lock", folder.path(), 50'000,
            folder.path() + "/Orvalink", {}});
        ASSERT_TRUE(program->startUp());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    // A fresh program with a fresh settings store.
    void relaunchFresh() {
        program.reset();
        ++run;
    }
    app::Application& app() { return program->app(); }
    qt::MainWindow& window() { return program->window(); }
    std::optional<std::vector<std::uint8_t>> value(const char* name) const {
        return store().read(name, persist::kRemoteDialogStateCapacity);
    }
    bool waitForStatus(std::size_t unit, units::UnitStatus wanted, int ms = 15000) {
        return QTest::qWaitFor([&] { return app().unitStatus(unit) == wanted; }, ms);
    }
    bool waitForPaneWidth(int width) {
        return QTest::qWaitFor([&] { return app().pane().width() == width; }, 15000);
    }
    const surface::Surface* pictureOf(std::size_t unit) {
        for (const app::PanePiece& p : app().pane().pieces())
            if (p.unitIndex == unit) return p.source;
        return nullptr;
    }

    TempFolder folder;
    int run = 0;
    ScriptedShell shell;
    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<qt::Program> program;
};

// ---- The plug-in pipe, with a client that speaks as the plug-in does ----

class PipeSim : public WindowSim {
protected:
    std::string pipePath() const { return folder.path() + "/Orvalink"; }
    std::unique_ptr<platform::PipeClient> connectClient() {
        std::string error;
        auto client = platform::PipeClient::connect(pipePath(), error);
        EXPECT_TRUE(client) << error;
        return client;
    }
    static void send(platform::PipeClient& client, int unit, int channel, int parameter, int value) {
        const bridge::ValueBytes b = bridge::encodeValueMessage(unit, channel, parameter, value);
        ASSERT_TRUE(client.send(b));
    }
    // Every value message that arrives within `ms`, the program running.
    static std::vector<bridge::ValueMessage> collect(platform::PipeClient& client, int ms,
                                                     bool withMeters = false) {
        std::vector<bridge::ValueMessage> got;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QTest::qWait(5);
            std::array<std::uint8_t, 512> buffer{};
            std::size_t length = 0;
            while (client.receive(buffer, length, 0) == platform::PipeClient::ReadStatus::Chunk) {
                const auto m = bridge::decodeValueMessage(std::span(buffer.data(), length));
                if (m && (withMeters || m->parameter != bridge::param::kMeter)) got.push_back(*m);
            }
        }
        return got;
    }
    static std::size_t count(const std::vector<bridge::ValueMessage>& got,
                             const bridge::ValueMessage& wanted) {
        return static_cast<std::size_t>(std::count(got.begin(), got.end(), wanted));
    }
    std::uint32_t unitWord(int unit, std::size_t word) {
        const std::string reply =
            server->command("get " + std::to_string(unit + 1) + " " + std::to_string(word));
        return static_cast<std::uint32_t>(std::stoul(reply.substr(3), nullptr, 16));
    }
    // Whether a socket listens at the pipe's path now. Between two clients
    // the program stops listening for a moment; a host started then would
    // find no Orvalink and work on alone.
    bool pipeListening() const {
        std::ifstream table("/proc/net/unix");
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, refs, protocol, flags, type, state, inode, path;
            if (fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> path &&
                path == pipePath() && flags == "00010000")
                return true;
        }
        return false;
    }
    std::uint32_t channelWord(int unit, int channel) {
        return unitWord(unit, units::word::channel(channel));
    }
    // Sets a field of a channel word on the unit's front panel and waits
    // until the program has read it.
    void frontPanel(int unit, int channel, int first, int count, std::uint32_t value) {
        const std::uint32_t w =
            units::channel_word::withField(channelWord(unit, channel), first, count, value);
        control("set " + std::to_string(unit + 1) + " " +
                std::to_string(units::word::channel(channel)) + " " + std::to_string(w));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return app().activeUnits().controller(static_cast<std::size_t>(unit))->current().channelWord(
                           channel) == w;
            },
            15000));
    }
    void startWithTwoUnits() {
        ASSERT_NO_FATAL_FAILURE(startUnits(2));
        storeRoster({known(0), known(1)});
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(waitForPaneWidth(2 * 396));
    }
};

}  // namespace quadrel::test
