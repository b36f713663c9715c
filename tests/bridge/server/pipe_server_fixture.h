// A pipe server over a few active units on the scripted network (one fake
// unit answers for all of them), with a recording pipe end and surface. The
// main window's queue is pumped by hand: channel and pipe messages go to the
// server, link messages to channel linking, as the main window routes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bridge/pipe_endpoint.h"
#include "bridge/pipe_protocol.h"
#include "bridge/server/pipe_server.h"
#include "bridge/server/pipe_surface.h"
#include "tests/units/controller_fixture.h"
#include "units/active_units.h"
#include "units/link_messages.h"
#include "units/linking.h"
#include "units/roster.h"

namespace quadrel::test {

struct RecordingEndpoint final : bridge::PipeEndpoint {
    bool isConnected = true;
    std::vector<std::vector<std::uint8_t>> writes;

    bool connected() const override { return isConnected; }
    void write(std::span<const std::uint8_t> message) override {
        if (isConnected) writes.emplace_back(message.begin(), message.end());
    }
};

struct RecordingSurface final : bridge::PipeSurface {
    std::vector<std::string> calls;
    void redrawMaster(int u) override { calls.push_back("master " + std::to_string(u)); }
    void redrawStrip(int u, int c) override { calls.push_back(at("strip", u, c)); }
    void redrawGainKnob(int u, int c) override { calls.push_back(at("gain", u, c)); }
    void showLinkLabel(int u, int c, int bus) override {
        calls.push_back(at("link", u, c) + " " + std::to_string(bus));
    }
    void redrawClip(int u, int c) override { calls.push_back(at("clip", u, c)); }
    static std::string at(const char* what, int u, int c) {
        return std::string(what) + " " + std::to_string(u) + "." + std::to_string(c);
    }
};

class PipeServerTest : public ControllerTest {
protected:
    // `n` active units answered by the fake unit; 0: the three placeholders.
    void makeUnits(int n) {
        roster.persistent().active = units::UnitList{};
        for (int i = 0; i < n; ++i) {
            units::UnitRecord r;
            r.address = platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
            r.identifier = 0x51AD0000u + static_cast<std::uint32_t>(i);
            r.setName("QUADREL");
            r.status = units::UnitStatus::NotResponding;
            (void)roster.persistent().active.append(r);
        }
        roster.resetWorking();
        (void)active.applyActiveList(roster);
        (void)takeMessages();
        server.markStarted();
    }

    units::UnitController& unitAt(int u) { return *active.controller(static_cast<std::size_t>(u)); }

    // Routes every queued message as the main window does, until none is left.
    void pump() {
        while (auto m = messages.take()) {
            if (server.handle(*m)) continue;
            (void)units::handleLinkMessage(*m, linking);
        }
    }
    // A value message from the plug-in, as the pipe thread posts it.
    void fromPlugin(int u, int channel, int parameter, int value) {
        messages.post(units::msg::kPipeInput,
                      bridge::packValueBytes(bridge::encodeValueMessage(u, channel, parameter, value)), 0);
        pump();
    }
    void hello() { fromPlugin(0, 0, bridge::param::kPresence, bridge::presence::kHello); }
    // Every channel of the unit asks for its state; what was sent is dropped.
    void primeUnit(int u) {
        for (int c = 0; c < 4; ++c) fromPlugin(u, c, bridge::param::kRequest, bridge::request::kState);
        endpoint.writes.clear();
    }
    // A change made on the surface: the image edit and the event it posts.
    template <class F>
    void surfaceEdit(int u, int channel, std::int64_t code, F&& f) {
        (void)unitAt(u).edit([&](units::ParameterImage& im) {
            f(im, channel);
            return true;
        });
        messages.post(units::msg::kChannelChanged, code, u * 4 + channel);
        pump();
    }
    // Value messages written since the last call (list messages skipped).
    std::vector<bridge::ValueMessage> sent() {
        std::vector<bridge::ValueMessage> out;
        for (const auto& w : endpoint.writes)
            if (auto m = bridge::decodeValueMessage(w)) out.push_back(*m);
        endpoint.writes.clear();
        return out;
    }
    static std::vector<bridge::ValueMessage> withParameter(const std::vector<bridge::ValueMessage>& all,
                                                           int parameter) {
        std::vector<bridge::ValueMessage> out;
        for (const auto& m : all)
            if (m.parameter == parameter) out.push_back(m);
        return out;
    }

    units::ManualTimers timers;
    units::Roster roster;
    units::ActiveUnits active{context, timers, [] {}};
    units::Linking linking{active, messages};
    RecordingEndpoint endpoint;
    RecordingSurface surface;
    bridge::PipeServer server{{active, linking, messages, endpoint, surface}};
};

}  // namespace quadrel::test
