// The LV2 UI's canvas without a window: it redraws only when the instance
// changed, and a click turns into a port value for the host.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "bridge/pipe_protocol.h"
#include "plugin/lv2/editor_canvas.h"
#include "plugin/lv2/tavo_lv2.h"
#include "tests/plugin/tavo_fixture.h"

namespace quadrel::plugin::testing {
namespace {

namespace lv2 = plugin::lv2;

struct Sink final : lv2::ControlSink {
    void setControl(int index, float value) override { set.emplace_back(index, value); }
    std::vector<std::pair<int, float>> set;
};

struct Canvas : TavoFixture {
    Canvas() {
        adapted = std::make_unique<lv2::AdaptedInstance>(std::move(process), lv2::tavoPortLayout(),
                                                         lv2::tavoIndicators);
        canvas = lv2::makeEditorCanvas(*adapted, sink);
    }
    // A point on the row of control `index`.
    static int rowY(int index) { return 14 + (index - 1) * 17 + 8; }
    void click(int x, int y) { canvas->mouse({lv2::MouseEvent::Kind::Press, x, y, false, false}); }

    Sink sink;
    std::unique_ptr<lv2::AdaptedInstance> adapted;
    std::unique_ptr<lv2::EditorCanvas> canvas;
};

TEST(Lv2Canvas, RedrawsOnlyWhenTheInstanceChanged) {
    Canvas c;
    ASSERT_EQ(c.canvas->picture().width(), c.canvas->width());
    EXPECT_TRUE(c.canvas->refresh());
    const surface::Surface before = c.canvas->picture();
    EXPECT_FALSE(c.canvas->refresh());

    c.channel.receive(bridge::param::kHarmonics, 9);
    c.adapted->service();
    EXPECT_TRUE(c.canvas->refresh());
    EXPECT_FALSE(c.canvas->picture() == before);
    bool shown = false;
    for (const lv2::CanvasText& t : c.canvas->texts()) shown = shown || t.text == "9";
    EXPECT_TRUE(shown);

    // While the instance is busy elsewhere the picture waits.
    c.channel.receive(bridge::param::kHarmonics, 4);
    c.adapted->service();
    auto busy = c.adapted->lock();
    EXPECT_FALSE(c.canvas->refresh());
    busy.unlock();
    EXPECT_TRUE(c.canvas->refresh());
}

TEST(Lv2Canvas, AClickBecomesAPortValue) {
    Canvas c;
    c.canvas->refresh();
    c.click(200, Canvas::rowY(tavo::kPhantom));     // a switch toggles
    c.click(200, Canvas::rowY(tavo::kLink));        // "--" steps round to F1
    c.click(228 + 89, Canvas::rowY(tavo::kGain));   // the bar's end: the range's top
    c.click(228, Canvas::rowY(tavo::kGain));        // its start: +14 dB, as it is: nothing
    c.click(228 + 45, Canvas::rowY(tavo::kGain));   // the middle: +47 dB
    c.click(5, 2);                                   // above the rows: nothing
    EXPECT_EQ(c.sink.set, (std::vector<std::pair<int, float>>{
                              {tavo::kPhantom, 1.0f}, {tavo::kLink, 0.0f}, {tavo::kGain, 80.0f}, {tavo::kGain, 47.0f}}));
}

}  // namespace
}  // namespace quadrel::plugin::testing
