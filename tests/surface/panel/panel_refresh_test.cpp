// What a unit panel redraws: only the strips whose words changed, the
// poll-driven indicators, and everything anew after a view change; and what
// it leaves to repaint on screen after a poll.
#include <gtest/gtest.h>

#include <set>

#include "surface/skin/image_ids.h"
#include "tests/surface/panel/panel_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using surface::Rect;
using surface::Surface;

// True when a and b differ somewhere outside `r`.
bool differsOutside(const Surface& a, const Surface& b, Rect r) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!r.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) return true;
    return false;
}

Rect stripRect(int c) { return {c * 99, 87, c * 99 + 99, 630}; }

TEST_F(PanelTest, ImageChangeRedrawsAndAnnouncesOnlyTheChangedStrip) {
    makePanel();
    const Surface before = panel->backBuffer();
    (void)controller->edit([](units::ParameterImage& im) {
        im.channelWord(2) ^= 1u << units::bit::kPhantom;
        return units::setChannelName(im, 2, "SNARE");
    });
    panel->refresh(false);

    EXPECT_NE(panel->backBuffer(), before);
    // Apart from the master section (the edited indicator lights), only
    // strip 2 changes.
    Surface masked = panel->backBuffer();
    surface::copy(masked, 0, 0, before, 0, 0, 396, 87);
    EXPECT_FALSE(differsOutside(masked, before, stripRect(2)));
    EXPECT_EQ(panel->strip(2).nameBox.text(), "SNARE");
    EXPECT_EQ(panel->strip(2).phantom.currentFrame(), 1u);

    std::set<std::int64_t> announced;
    for (const auto& m : takeMessages())
        if (m.id == units::msg::kChannelChanged) announced.insert(m.second);
    EXPECT_EQ(announced, std::set<std::int64_t>{global(2)});

    // Nothing changed since: nothing is redrawn or announced.
    const Surface settled = panel->backBuffer();
    panel->refresh(false);
    EXPECT_EQ(panel->backBuffer(), settled);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(PanelTest, FullRefreshAnnouncesEveryCodeOfEveryChannel) {
    makePanel();
    panel->refresh(true);
    std::vector<std::int64_t> codes;
    for (const auto& m : takeMessages())
        if (m.id == units::msg::kChannelChanged && m.second == global(0)) codes.push_back(m.first);
    EXPECT_EQ(codes, (std::vector<std::int64_t>{0, 1, 3, 2, 4, 5, 6, 10, 11, 14, 15}));
}

TEST_F(PanelTest, MeterShowsTheWholePartOfTheLevelUpToTheTopFrame) {
    const struct {
        double level;
        unsigned frame;
    } cases[] = {{0.0, 0}, {-3.0, 0}, {12.9, 12}, {64.0, 64}, {127.0, 64}};
    makePanel();
    for (const auto& k : cases) {
        panel->showMeter(1, k.level);
        EXPECT_EQ(panel->strip(1).meterLevelFrame(), k.frame) << k.level;
    }
    // A lit meter is drawn: the strip looks different with a level.
    panel->showMeter(1, 0.0);
    const Surface dark = panel->backBuffer();
    panel->showMeter(1, 50.0);
    EXPECT_NE(panel->backBuffer(), dark);
}

TEST_F(PanelTest, SessionSaverLedFollowsThePollAndTheIndicatorByte) {
    makePanel();
    panel->showSessionSaverIndicator(3, true);
    EXPECT_EQ(panel->strip(3).sessionSaverLed.currentFrame(), 1u);
    // The byte is 0 in the image: the next strip refresh puts the LED out.
    (void)controller->edit([](units::ParameterImage& im) {
        im.channelWord(3) ^= 1u << units::bit::kHiZ;
        return true;
    });
    panel->refresh(false);
    EXPECT_EQ(panel->strip(3).sessionSaverLed.currentFrame(), 0u);
}

TEST_F(PanelTest, ViewChangeRebuildsTheShrunkPanelWithItsControls) {
    makePanel();
    panel->changeView(surface::kShrunkView);
    EXPECT_EQ(panel->backBuffer().width(), 252);
    EXPECT_EQ(panel->backBuffer().height(), 531);
    EXPECT_EQ(panel->strip(1).originX(), 63);
    EXPECT_FALSE(panel->strip(1).hiZ.isSetUp());
    EXPECT_FALSE(panel->master().systemSetup.isSetUp());
    // A click where the expanded Hi-Z button was lands on nothing.
    EXPECT_EQ(panel->click(66 + 8, 87 + 224 + 8), surface::ClickResult::None);
    panel->changeView(surface::kExpandedView);
    EXPECT_EQ(panel->backBuffer().width(), 396);
    EXPECT_TRUE(panel->strip(1).hiZ.isSetUp());
}

// ---- what a poll leaves to repaint ----

TEST_F(PanelTest, APollThatMovesOneMeterDirtiesThatMeterAndNothingElse) {
    makePanel();
    ASSERT_EQ(controller->pollUnit(), link::Status::Ok);
    (void)panel->takeDirty();
    const Surface before = panel->backBuffer();

    unit.level = {0, 0, 40, 0};
    ASSERT_EQ(controller->pollUnit(), link::Status::Ok);
    const std::vector<Rect> dirty = panel->takeDirty();
    const Surface* meter = skin.image(surface::image::kMeterSmall);
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0].width(), meter->width() / surface::kMeterFrames);
    EXPECT_EQ(dirty[0].height(), meter->height());
    EXPECT_TRUE(stripRect(2).contains(dirty[0]));
    EXPECT_NE(panel->backBuffer(), before);
    EXPECT_FALSE(differsOutside(panel->backBuffer(), before, dirty[0]));

    // The same level again: nothing to repaint at all.
    ASSERT_EQ(controller->pollUnit(), link::Status::Ok);
    EXPECT_TRUE(panel->takeDirty().empty());
}

// A screen that only ever gets the dirty rectangles copied to it after each
// poll shows what a full repaint would: the back buffer, pixel for pixel.
TEST_F(PanelTest, RepaintingOnlyTheDirtyRectanglesAfterEachPollShowsTheWholePanel) {
    for (const int view : {surface::kExpandedView, surface::kShrunkView}) {
        if (controller) controller->attachViews(nullptr);
        unit.level = {};
        unit.clip = {};
        unit.sessionSaver = {};
        makePanel(view);
        Surface screen = panel->backBuffer();
        (void)panel->takeDirty();
        const std::uint64_t start = clock.nowMicros();
        const struct {
            const char* what;
            std::function<void()> change;
        } polls[] = {
            {"meters up", [&] { unit.level = {90, 12, 64, 127}; }},
            {"meters falling", [&] { unit.level = {0, 0, 30, 0}; }},
            {"a clip", [&] { unit.clip = {0, 1, 0, 0}; }},
            {"the clip held amber", [&] {
                 unit.clip = {};
                 clock.set(start + 3'000'000);
             }},
            {"session saver lit", [&] { unit.sessionSaver = {0, 0, 0, 1}; }},
            {"a change made on the unit", [&] {
                 unit.setFromPanel(units::word::channel(1), unit.params[units::word::channel(1)] ^
                                                               (1u << units::bit::kPhantom));
             }},
            {"nothing", [] {}},
        };
        for (const auto& p : polls) {
            p.change();
            clock.set(clock.nowMicros() + 100'000);
            ASSERT_EQ(controller->pollUnit(), link::Status::Ok) << p.what;
            panel->updateEditedIndicator();
            for (const Rect& r : panel->takeDirty())
                surface::copy(screen, r.left, r.top, panel->backBuffer(), r.left, r.top, r.width(), r.height());
            EXPECT_EQ(screen, panel->backBuffer()) << p.what << ", view " << view;
        }
    }
}

}  // namespace
}  // namespace quadrel::test
