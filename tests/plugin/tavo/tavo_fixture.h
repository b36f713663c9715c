// A Tavo instance on a fake channel port and a fake clock: what it sends,
// a record to report unit state in, and time that moves only when told (or
// when the instance sleeps).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/pipe_client_receiver.h"
#include "plugin/tavo/channel_ports.h"
#include "plugin/framework/group.h"
#include "plugin/tavo/tavo_controls.h"
#include "plugin/tavo/tavo_process.h"
#include "plugin/tavo/tavo_view_hooks.h"

namespace quadrel::plugin::testing {

namespace fw = framework;

// The default == lets tests compare whole vectors of sends.
struct Sent {
    int parameter;
    int wire;
    bool operator==(const Sent&) const = default;
};

// The group's side of one channel.
struct FakeChannel {
    // The shared record that sends and receives write to and ports read from.
    bridge::ChannelRecord record{};
    std::vector<Sent> sent;
    UnitNamesText list;
    // Read through each port's bound(); tests can clear it to act as an unbound channel.
    bool bound = true;
    // Runs as each value is sent, as Orvalink's answer could come at once.
    std::function<void(int parameter, int wire)> onSend;
    // Count how often a port was claimed and destroyed.
    int claims = 0;
    int releases = 0;

    // A value message from Orvalink.
    void receive(int parameter, int wire) {
        bridge::storeWireValue(record, parameter, wire);
        // Marks the parameter as received; the shift needs a parameter from 0 to 31.
        record.receivedMask |= 1u << parameter;
    }
    // Keeps the sends of one parameter in the order they were sent.
    std::vector<Sent> sentOf(int parameter) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.parameter == parameter) out.push_back(s);
        return out;
    }
};

class FakePort final : public ChannelPort {
public:
    explicit FakePort(FakeChannel& channel) : channel_(channel) {}
    // Destroying the port counts as the release of the channel.
    ~FakePort() override { ++channel_.releases; }
    bool bound() const override { return channel_.bound; }
    void sendAndStore(int parameter, int wire) override {
        channel_.sent.push_back({parameter, wire});
        // The value is stored before onSend runs, so the callback sees the record already updated.
        bridge::storeWireValue(channel_.record, parameter, wire);
        if (channel_.onSend) channel_.onSend(parameter, wire);
    }
    // Returns a copy, so the caller sees a snapshot that later sends do not change.
    bridge::ChannelRecord record() const override { return channel_.record; }
    void clearReceived(std::uint32_t bits) override { channel_.record.receivedMask &= ~bits; }
    UnitNamesText emulationList() const override { return channel_.list; }

private:
    FakeChannel& channel_;
};

class FakeGroup final : public fw::Group, public ChannelPorts {
public:
    FakeGroup(fw::HostServices& host, FakeChannel& channel) : Group(host), channel_(channel) {}
    // Every claim returns a new port on the same FakeChannel and records which global channel was
    // asked for.
    std::unique_ptr<ChannelPort> claimChannel(int globalChannel) override {
        claimed = globalChannel;
        ++channel_.claims;
        return std::make_unique<FakePort>(channel_);
    }
    int claimed = -1;

protected:
    void registerTypes(fw::TypeRegistry&) override {}

private:
    FakeChannel& channel_;
};

class NoHost final : public fw::HostServices {
public:
    // Messages are dropped.
    void showMessage(std::string_view, std::string_view) override {}
};

class FakeClock final : public TavoClock {
public:
    // Whole seconds only: the start value of 1'000'000'000 ms reads as 1'000'000 s until 1000 ms
    // more pass.
    std::int64_t nowSeconds() const override { return milliseconds / 1000; }
    // Sleeping is the only way time moves apart from tests setting milliseconds; onSleep runs
    // after the clock has advanced.
    void sleepMilliseconds(int ms) override {
        milliseconds += ms;
        ++sleeps;
        if (onSleep) onSleep();
    }
    std::int64_t milliseconds = 1'000'000'000;
    int sleeps = 0;
    std::function<void()> onSleep;
};

struct FakeClipView final : fw::View, ClipIndicator {
    FakeClipView() : View(fw::fourCharCode("clp1")) {}
    // Reports a click once and clears it, like the real clip view.
    bool takeClick() override { return std::exchange(clicked, false); }
    void showClipState(int s) override { state = s; }
    bool clicked = false;
    // Holds -1 until the instance shows a state.
    int state = -1;
};

struct FakePopupView final : fw::View, TextColourTarget {
    FakePopupView() : View(fw::fourCharCode("Prea"), fw::fourCharCode("prea")) {}
    void setTextColour(std::uint16_t r, std::uint16_t g, std::uint16_t b) override { colour = {r, g, b}; }
    // Starts at {1, 1, 1}, so a first setTextColour to any other value can be seen.
    std::array<std::uint16_t, 3> colour{1, 1, 1};
};

class TestProcess final : public CTavoProcessOffline {
public:
    using CTavoProcessOffline::CTavoProcessOffline;
    // Exposes the protected pullUnitState so tests can run it directly.
    void pull() { pullUnitState(); }
    FakeClipView* clip = nullptr;
    FakePopupView* popup = nullptr;

protected:
    // Replaces the real layout with two fakes under a bare root, keeping pointers to them for
    // tests; these pointers stay valid only while the editor is open.
    std::unique_ptr<fw::View> createEditorView(const fw::ViewFactory&) override {
        auto root = std::make_unique<fw::View>(fw::kNoViewId);
        clip = static_cast<FakeClipView*>(&root->addChild(std::make_unique<FakeClipView>()));
        popup = static_cast<FakePopupView*>(&root->addChild(std::make_unique<FakePopupView>()));
        return root;
    }
};

// Global channel 1 (unit 1, channel 2).
inline fw::PluginType tavoType(fw::FourCharCode id = fw::fourCharCode("AAAB")) {
    fw::PluginType type;
    type.id = id;
    type.productId = fw::fourCharCode("zqkm");
    // Offline form, the form CTavoProcessOffline is built for.
    type.form = fw::ProcessForm::Offline;
    return type;
}

struct TavoFixture {
    explicit TavoFixture(std::string emulations = "FLAT\nAlpha\nBravo\nCharlie", int count = 4) {
        channel.list = {std::move(emulations), count};
        // The instance is created after the channel's list is set, so initialising it reads that
        // list.
        process = std::make_unique<TestProcess>(type, group, &clock);
        process->hostInitialise();
    }

    // The host's first restore is dropped; this one makes the instance send.
    void activate() {
        ASSERT_EQ(process->hostRestoreSettings(fw::kControlsChunkId, {}), fw::kOk);
    }
    // Activates with one restore that the framework applies (every control
    // reported, so every control sent once), then forgets those sends.
    void activateAndSettle() {
        // Saving the instance's own settings and restoring them reports every control, so each one
        // is sent once.
        activate();
        const auto chunk = process->hostSaveSettings();
        ASSERT_EQ(process->hostRestoreSettings(fw::kControlsChunkId, chunk), fw::kOk);
        // Those sends are dropped, so tests see only what follows.
        channel.sent.clear();
    }
    const fw::DiscreteControl& list(int index) const {
        return dynamic_cast<const fw::DiscreteControl&>(*process->controls().at(index));
    }
    CPluginControl_TavoGain& gain() const { return *process->tavoControls().gain; }
    void setIndex(int index, int value) { process->hostSetControl(index, list(index).valueOf(value)); }
    // Sets the gain by decibels through the control's unit conversion.
    void setGain(int decibels) { process->hostSetControl(tavo::kGain, gain().valueOfUnits(decibels)); }

    NoHost host;
    FakeChannel channel;
    FakeGroup group{host, channel};
    FakeClock clock;
    fw::PluginType type = tavoType();
    std::unique_ptr<TestProcess> process;
};

}  // namespace quadrel::plugin::testing
