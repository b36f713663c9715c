// The LV2 UI's canvas without a window, on the plug-in's real editor: it
// redraws only when the editor changed, waits while the instance is busy on
// another thread, and a click on the editor changes the instance, whose new
// value the output ports then show (for the UI to write to the host).
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "bridge/pipe_protocol.h"
#include "plugin/lv2/editor_canvas.h"
#include "plugin/lv2/tavo_lv2.h"
#include "plugin/tavo_editor_layout.h"
#include "tests/plugin/tavo_fixture.h"

namespace quadrel::plugin::testing {
namespace {

namespace lv2 = plugin::lv2;

// A group with the editor's view classes (no pictures: their areas stay
// blank) on the fake channel.
class EditorGroup final : public fw::Group, public ChannelPorts {
public:
    EditorGroup(fw::HostServices& host, FakeChannel& channel) : Group(host), channel_(channel) {
        hostRegisterViewClasses();
    }
    std::unique_ptr<ChannelPort> claimChannel(int) override { return std::make_unique<FakePort>(channel_); }

protected:
    void registerViewClasses(fw::ViewFactory& factory) override { registerTavoViewClasses(factory); }
    void registerTypes(fw::TypeRegistry&) override {}

private:
    FakeChannel& channel_;
};

struct Sink final : lv2::ControlSink {
    void setControl(int index, float value) override { set.emplace_back(index, value); }
    void touchControl(int index, bool on) override { touched.emplace_back(index, on); }
    std::vector<std::pair<int, float>> set;
    std::vector<std::pair<int, bool>> touched;
};

// A fresh insert: no restore from the host unless the test makes one.
struct Canvas {
    Canvas() {
        auto process = std::make_unique<CTavoProcessRealtime>(type, group, &clock);
        raw = process.get();
        process->hostInitialise();
        adapted = std::make_unique<lv2::AdaptedInstance>(std::move(process), lv2::tavoPortLayout(),
                                                         lv2::tavoIndicators);
        canvas = lv2::makeEditorCanvas(*adapted, sink);
    }
    void click(int x, int y) {
        canvas->mouse({lv2::MouseEvent::Kind::Press, x, y, false, false});
        canvas->mouse({lv2::MouseEvent::Kind::Release, x, y, false, false});
    }
    float shown(int control) { return adapted->published(adapted->layout().shownPort[static_cast<std::size_t>(control)]); }

    NoHost host;
    FakeChannel channel;
    EditorGroup group{host, channel};
    FakeClock clock;
    fw::PluginType type = tavoType(fw::fourCharCode("BAAB"));
    Sink sink;
    CTavoProcessRealtime* raw = nullptr;
    std::unique_ptr<lv2::AdaptedInstance> adapted;
    std::unique_ptr<lv2::EditorCanvas> canvas;
};

TEST(Lv2Canvas, RedrawsWhenTheEditorChangedAndWaitsWhileTheInstanceIsBusy) {
    Canvas c;
    ASSERT_TRUE(c.canvas);
    EXPECT_EQ(c.canvas->width(), kEditorWidth);
    EXPECT_EQ(c.canvas->height(), kEditorHeight);
    EXPECT_TRUE(c.canvas->refresh());
    EXPECT_FALSE(c.canvas->refresh());

    c.channel.receive(bridge::param::kHarmonics, 9);
    c.adapted->service();
    {
        auto busy = c.adapted->lock();
        EXPECT_FALSE(c.canvas->refresh());
    }
    EXPECT_TRUE(c.canvas->refresh());
    EXPECT_FALSE(c.canvas->refresh());
}

// Whether or not the host restored the instance, the first click is sent:
// a fresh one gets its empty first restore before the edit, one the host
// restored gets none of the adapter's on top.
TEST(Lv2Canvas, AClickOnTheEditorReachesTheInstanceAndItsOutputPorts) {
    for (const bool hostRestored : {false, true}) {
        SCOPED_TRACE(hostRestored ? "restored by the host" : "fresh insert");
        Canvas c;
        if (hostRestored) (void)c.adapted->restoreChunk({});
        c.canvas->refresh();
        ASSERT_EQ(c.shown(tavo::kPhantom), 0);
        c.click(96 + 8, 71 + 8);  // the +48V button
        c.adapted->service();
        EXPECT_EQ(c.shown(tavo::kPhantom), 1);
        EXPECT_EQ(c.channel.sentOf(bridge::param::kPhantom),
                  (std::vector<Sent>{{bridge::param::kPhantom, bridge::kPhantomOnWire}}));
        EXPECT_EQ(c.raw->restoreCount(), 1);
        EXPECT_TRUE(c.canvas->refresh());
    }
}

// The instance has one editor tree: a second UI on it gets no canvas (the
// host shows none) and leaves the first one's tree alone.
TEST(Lv2Canvas, ASecondCanvasOnTheSameInstanceIsRefused) {
    Canvas c;
    Sink other;
    EXPECT_EQ(lv2::makeEditorCanvas(*c.adapted, other), nullptr);
    EXPECT_TRUE(c.canvas->refresh());
    c.click(96 + 8, 71 + 8);  // the first canvas still works its own tree
    c.adapted->service();
    EXPECT_EQ(c.shown(tavo::kPhantom), 1);

    c.canvas.reset();
    EXPECT_NE(lv2::makeEditorCanvas(*c.adapted, other), nullptr);  // free again
}

}  // namespace
}  // namespace quadrel::plugin::testing
