// A small plug-in on the framework for the tests: a group with one type per
// form and an instance with a few controls that records what it is told.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/framework/group.h"
#include "plugin/framework/instance.h"

namespace quadrel::plugin::framework::testing {

// Gives the framework tests a small plug-in. TestGroup registers three view classes, one text
// style and two types built by the same factory. TestInstance builds four controls and keeps
// counts and call-order lists of what the framework does to it. TestPlugin drives a group the way
// a host would: view classes first, then types, then one instance of the realtime type, all
// reporting to a RecordingHost. The two type IDs differ only in their first character.
inline constexpr FourCharCode kOfflineType = fourCharCode("AAAA");
inline constexpr FourCharCode kRealtimeType = fourCharCode("BAAA");

// Keeps every caption and text pair in call order, so a test can see what a group told the host.
class RecordingHost final : public HostServices {
public:
    void showMessage(std::string_view caption, std::string_view text) override {
        messages.emplace_back(caption, text);
    }
    std::vector<std::pair<std::string, std::string>> messages;
};

class TestInstance : public Instance {
public:
    using Instance::Instance;
    // The plug-in's own setting (as its rules would set a control).
    void set(int index, ControlValue value) { setControlValue(index, value); }

    // Control indices after the bypass.
    static constexpr int kInput = 2;
    static constexpr int kPhantom = 3;
    static constexpr int kGain = 4;

    std::vector<int> changed;         // controlValueChanged, in order
    // Records every call, whether it came through set() or from the framework itself.
    std::vector<int> sets;            // setControlValue calls, in order
    // Control IDs whose stored value loadControlFromSettings skips, so those controls keep their
    // present value.
    std::vector<FourCharCode> skipOnLoad;
    // Copied into the first reading on each meterValues call.
    MeterReading nextReading{};
    // Counts initialise calls; a newly created instance is expected to show 1.
    int initialised = 0;

protected:
    // The emplace order fixes the controls' indices after whatever the base places first. The
    // discrete control has three newline-separated value names with default 0, and gain spans 14
    // to 80 dB, starting at 14.
    void initialise() override {
        ++initialised;
        controls().emplace<DiscreteControl>(fourCharCode("ipty"), "Input Selection\nInput", "Mic\nLine\nDigi", 0);
        controls().emplace<OnOffControl>(fourCharCode("phan"), "Phantom Power\n+48V", false);
        controls().emplace<ContinuousControl>(fourCharCode("gain"), "Gain", ContinuousRange{14, 80}, 14, "dB");
        controls().addMeter("Meter");
    }
    void controlValueChanged(int index) override { changed.push_back(index); }
    // Records first, then hands the value to the base so it is still applied.
    void setControlValue(int index, ControlValue value) override {
        sets.push_back(index);
        Instance::setControlValue(index, value);
    }
    // Returns before the base sees the stored value when the control's ID is listed, leaving that
    // control untouched.
    void loadControlFromSettings(int index, const StoredControls& stored) override {
        for (FourCharCode id : skipOnLoad)
            if (controls().at(index)->id() == id) return;
        Instance::loadControlFromSettings(index, stored);
    }
    // Fills only the first reading; an empty span is left as it came.
    void meterValues(std::span<MeterReading> readings) override {
        if (!readings.empty()) readings[0] = nextReading;
    }
    // Returns nullptr when the factory has no Background class. Two of the three children share
    // the view ID "Harm" and all three share the control ID "harm".
    std::unique_ptr<View> createEditorView(const ViewFactory& factory) override {
        auto root = factory.create("Background", {kNoViewId, 0, {}});
        if (!root) return nullptr;
        root->addChild(factory.create("Dial", {fourCharCode("Harm"), fourCharCode("harm"), {}}));
        root->addChild(factory.create("Popup", {fourCharCode("Har2"), fourCharCode("harm"), {}}));
        root->addChild(factory.create("Popup", {fourCharCode("Harm"), fourCharCode("harm"), {}}));
        return root;
    }
};

class TestGroup : public Group {
public:
    using Group::Group;
    // When set, createInstance shows "taken" to the host and returns kInstanceRefused with no
    // instance, before the base is asked.
    bool refuse = false;
    int typeRegistrations = 0;

protected:
    // All three names get the same maker: a plain View taking the placement's view ID and control
    // ID.
    void registerViewClasses(ViewFactory& factory) override {
        for (const char* name : {"Background", "Dial", "Popup"})
            factory.registerClass(name, [](const ViewPlacement& s) { return std::make_unique<View>(s.id, s.controlId); });
        factory.registerTextStyle("labels", 3, -42);
    }
    // The realtime type is a copy of the offline one with only its ID, form and DSP description
    // changed, so both share the name and the TestInstance factory.
    void registerTypes(TypeRegistry& registry) override {
        ++typeRegistrations;
        auto factory = [](const PluginType& t, Group& g) { return std::make_unique<TestInstance>(t, g); };
        PluginType offline{kOfflineType, fourCharCode("zqkm"), "Test\nT", 0, 0, ProcessForm::Offline, factory, {}, {}};
        PluginType realtime = offline;
        realtime.id = kRealtimeType;
        realtime.form = ProcessForm::Realtime;
        realtime.dsp = DspCodeDescription{105};
        registry.add(std::move(offline));
        registry.add(std::move(realtime));
    }
    CreatedInstance createInstance(const PluginType& type) override {
        if (refuse) {
            host().showMessage("", "taken");
            return {nullptr, kInstanceRefused};
        }
        return Group::createInstance(type);
    }
    // Neither override looks the ID up: any ID gives "<doc " plus its text plus ">", and the
    // length is 14 for every ID.
    std::string pageTable(FourCharCode typeId) const override { return "<doc " + fourCharText(typeId) + ">"; }
    std::size_t pageTableLength(FourCharCode) const override { return 14; }
};

// A group with its types registered, and an initialised instance of it.
struct TestPlugin {
    // The cast holds because both registered types build TestInstance; if creation fails, release
    // yields null and instance stays empty.
    TestPlugin() {
        group.hostRegisterViewClasses();
        group.hostRegisterTypes();
        auto created = group.hostCreateInstance(kRealtimeType);
        instance.reset(static_cast<TestInstance*>(created.instance.release()));
    }
    RecordingHost host;
    // Declared after host, so host is built first and outlives the group that keeps a reference to
    // it; members are destroyed in reverse, instance first.
    TestGroup group{host};
    std::unique_ptr<TestInstance> instance;
};

}  // namespace quadrel::plugin::framework::testing
