// A unit panel on a controller of a scripted unit (see the units tests'
// controller fixture), with the real skin, a window that records what the
// widgets post, channel linking over the one unit, and file actions that
// record. pump() delivers the widget notifications the way the main window
// does; everything else posted stays in the queue for the test to read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "surface/panel/unit_panel.h"
#include "surface/skin/skin_images.h"
#include "surface/widgets/widget_math.h"
#include "tests/units/controller_fixture.h"
#include "units/linked_units.h"
#include "units/linking.h"
#include "units/messages.h"

namespace quadrel::test {

// Every post is kept as a Message, with its id and both arguments, in the order posted, for pump()
// or the test to read. The caret calls only track the caret's position and whether it is shown,
// and createCaret is ignored.
struct RecordingWindow final : surface::WidgetWindow {
    std::vector<units::Message> posted;
    // -1 means setCaretPosition has not been called yet.
    int caretX = -1, caretY = -1;
    bool caretShown = false;
    void post(std::uint32_t m, std::int64_t a, std::int64_t b) override { posted.push_back({m, a, b}); }
    void createCaret(int, int) override {}
    void setCaretPosition(int x, int y) override {
        caretX = x;
        caretY = y;
    }
    void showCaret() override { caretShown = true; }
    void hideCaret() override { caretShown = false; }
    void destroyCaret() override { caretShown = false; }
};

// Nothing is loaded or saved. Each action appends a line such as "loadChannel 1 2" to calls, so a
// test can compare the exact sequence of requests.
struct RecordingFiles final : surface::PanelFileActions {
    std::vector<std::string> calls;
    std::function<void(int)> onSaveUnit;
    void loadChannel(int u, int c) override { calls.push_back("loadChannel " + std::to_string(u) + " " + std::to_string(c)); }
    void saveChannel(int u, int c) override { calls.push_back("saveChannel " + std::to_string(u) + " " + std::to_string(c)); }
    void loadUnit(int u) override { calls.push_back("loadUnit " + std::to_string(u)); }
    void saveUnit(int u) override {
        calls.push_back("saveUnit " + std::to_string(u));
        // This runs after the call is recorded, and only when a test has set onSaveUnit, so the
        // test can act at the moment a unit is saved.
        if (onSaveUnit) onSaveUnit(u);
    }
};

// Units 0 and 1; the panel's unit is 1 (the controller fixture's index).
struct OneControllerUnits final : units::LinkedUnits {
    // This stays null until makePanel sets it. While it is null, image() returns the default image
    // and edit() does nothing.
    units::UnitController* controller = nullptr;
    int unitCount() const override { return 2; }
    units::ParameterImage image(int unit) const override {
        // Unit 0 always reads the default image, so linking works against exactly one real unit,
        // the controller's.
        return unit == 1 && controller ? controller->current() : units::ParameterImage::defaultImage();
    }
    void edit(int unit, const std::function<void(units::ParameterImage&)>& change) override {
        if (unit == 1 && controller)
            (void)controller->edit([&](units::ParameterImage& im) {
                change(im);
                return true;
            });
    }
    void redraw(int) override {}
};

class PanelTest : public ControllerTest {
protected:
    static constexpr int kUnit = 1;

    // The real skin is loaded once per test, and the load-error callback ignores every message.
    PanelTest() { skin.load(surface::loadBitmap, [](const std::string&) {}); }

    // The old panel is dropped before its controller is replaced. The new controller gets no views
    // until the panel exists, and linkedUnits points at it first so the panel sees the new image.
    // Construction messages and posts are then thrown away, so a test sees only what follows.
    void makePanel(int viewKind = surface::kExpandedView) {
        panel.reset();
        controller = create();
        controller->attachViews(nullptr);
        linkedUnits.controller = controller.get();
        panel = std::make_unique<surface::UnitPanel>(services, window, *controller, kUnit, viewKind);
        controller->attachViews(panel.get());
        (void)takeMessages();
        window.posted.clear();
    }
    void TearDown() override {
        // This detaches the views before the panel is destroyed, the reverse of makePanel's attach
        // order.
        if (controller) controller->attachViews(nullptr);
        panel.reset();
    }

    // Integer division truncates, so left 10 and right 21 give 15.
    static int centreX(surface::Rect r) { return (r.left + r.right) / 2; }
    static int centreY(surface::Rect r) { return (r.top + r.bottom) / 2; }
    surface::ClickResult clickOn(surface::Rect r) {
        const auto result = panel->click(centreX(r), centreY(r));
        pump();
        return result;
    }
    // Hands the widgets' notifications to the panel, as the main window does.
    void pump() {
        // Posts made while the panel handles these notifications land in the emptied vector and
        // wait for the next pump.
        auto posted = std::move(window.posted);
        window.posted.clear();
        for (const units::Message& m : posted) {
            // A knob-turned message packs a tag and a delta into its second argument, which are
            // split apart here. Any other message passes its second argument as the tag, with a
            // delta of 0.
            if (m.id == units::msg::kKnobTurned) {
                panel->notification(static_cast<int>(m.first), surface::knobTurnedTag(m.second), m.id,
                                    surface::knobTurnedDelta(m.second));
            } else {
                panel->notification(static_cast<int>(m.first), static_cast<int>(m.second), m.id, 0);
            }
        }
    }
    void drag(surface::CSKnob& knob, int dx, int dy) {
        // These ASSERTs end only drag() itself on failure, so the caller's test goes on.
        ASSERT_EQ(clickOn(knob.bounds()), surface::ClickResult::KnobPressed);
        ASSERT_EQ(panel->pressedKnob(), &knob);
        (void)knob.drag(dx, dy, true);
        pump();
        (void)knob.drag(dx, dy, false);
        pump();
    }
    void type(std::string_view text) {
        // Stops at the first character the panel refuses.
        for (char c : text) ASSERT_TRUE(panel->character(c));
    }
    std::uint32_t channelWord(int c) const { return controller->current().channelWord(c); }
    // Changes the image directly on the controller rather than through the panel. refresh(false)
    // then redraws it, and its announcements are discarded.
    void setChannelWord(int c, std::uint32_t w) {
        (void)controller->edit([&](units::ParameterImage& im) {
            im.channelWord(c) = w;
            return true;
        });
        panel->refresh(false);
        (void)takeMessages();
    }
    // There are four channels per unit, so channel 2 of unit 1 is global channel 6.
    int global(int c) const { return kUnit * 4 + c; }

    surface::SkinImages skin;
    RecordingWindow window;
    RecordingFiles files;
    OneControllerUnits linkedUnits;
    // Declaration order matters here. linking and services are built from the members above them,
    // and panel is declared last so it is destroyed before the controller it refers to.
    units::Linking linking{linkedUnits, messages};
    surface::PanelServices services{messages, shell, linking, files, skin};
    std::unique_ptr<units::UnitController> controller;
    std::unique_ptr<surface::UnitPanel> panel;
};

}  // namespace quadrel::test
