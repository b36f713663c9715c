// The LV2 UI's canvas without a window, on the plug-in's real editor: it
// redraws only when the editor changed, waits while the instance is busy on
// another thread, and a click on the editor changes the instance, whose new
// value the output ports then show (for the UI to write to the host). A
// fresh instance's first click is sent too, and one instance has one canvas
// at a time. Then tavo_ui.so itself on a virtual display, as a host loads
// it: it outlives the host's window.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/pipe_protocol.h"
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include "plugin/lv2/editor_canvas.h"
#include "plugin/lv2/lv2_instance.h"
#include "plugin/lv2/tavo_lv2.h"
#include "plugin/tavo/tavo_editor_layout.h"
#include "tests/plugin/tavo/tavo_fixture.h"
#include "tests/plugin/lv2/x11_host_window.h"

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
    explicit Canvas(bool open = true) {
        auto process = std::make_unique<CTavoProcessRealtime>(type, group, &clock);
        raw = process.get();
        process->hostInitialise();
        adapted = std::make_unique<lv2::AdaptedInstance>(std::move(process), lv2::tavoPortLayout(),
                                                         lv2::tavoIndicators);
        if (open) canvas = lv2::makeEditorCanvas(*adapted, sink);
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

// The adapter's threads at once, as under a host: the audio thread runs the
// ports (the host automating the gain), the service thread hands on and
// publishes, the UI thread clicks the editor and notes its copies. Meant for
// the ThreadSanitizer build as much as for the end state: the unit got what
// the instance shows.
TEST(Lv2Canvas, TheAudioServiceAndUiThreadsShareTheInstance) {
    Canvas c;
    std::array<float, 64> ports{};
    std::array<float, 16> in{}, out{};
    const lv2::PortLayout& layout = c.adapted->layout();
    for (std::uint32_t p = 0; p < layout.count(); ++p) {
        const lv2::PortRole role = layout.ports[p].role;
        ports[p] = layout.ports[p].defaultValue;
        c.adapted->connect(p, role == lv2::PortRole::AudioIn    ? static_cast<void*>(in.data())
                              : role == lv2::PortRole::AudioOut ? static_cast<void*>(out.data())
                                                                : &ports[p]);
    }
    constexpr int kPasses = 300;
    std::thread audio([&] {
        for (int i = 0; i < kPasses * 4; ++i) {
            ports[layout.controlPort[tavo::kGain]] = static_cast<float>(20 + i % 7);
            c.adapted->run(static_cast<std::uint32_t>(in.size()));
        }
    });
    std::thread service([&] {
        for (int i = 0; i < kPasses; ++i) c.adapted->service();
    });
    for (int i = 0; i < 40; ++i) {
        c.click(96 + 8, 71 + 8);
        c.canvas->refresh();
        c.adapted->expectEcho(layout.controlPort[tavo::kGain], c.shown(tavo::kGain));
    }
    audio.join();
    service.join();
    c.adapted->service();
    EXPECT_EQ(c.shown(tavo::kPhantom), 0);  // an even number of clicks
    const std::vector<Sent> phantom = c.channel.sentOf(bridge::param::kPhantom);
    ASSERT_EQ(phantom.size(), 40u);
    EXPECT_EQ(phantom.back(), (Sent{bridge::param::kPhantom, bridge::kPhantomOffWire}));
}

// A virtual X display of the test's own (Xvfb picks a free number and says
// it when ready); empty when Xvfb is not installed. It does not reset when
// its last client leaves, so each child process finds it ready.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ready[2];
        if (pipe(ready) != 0) return;
        const char* argv[] = {"Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addclose(&actions, ready[1]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        // The number, then a newline (a separate write: the pipe stays open
        // until it came, or Xvfb fails on it).
        std::string number;
        char ch = 0;
        while (pid_ && read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
        close(ready[0]);
        if (ch == '\n' && !number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// Hosts often destroy their window, and ours inside it, before they clean
// the UI up. Xlib's default error handler ends the process on the errors
// that follow; the UI must keep them to itself. Each case runs in a child
// process that must end with 0.
TEST(Lv2Ui, SurvivesTheHostDestroyingItsWindowFirst) {
    VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << "no Xvfb";
    void* ui = dlopen(TAVO_UI_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(ui, nullptr) << dlerror();
    using DescriptorFunction = const LV2UI_Descriptor* (*)(std::uint32_t);
    const auto descriptorOf = reinterpret_cast<DescriptorFunction>(dlsym(ui, "lv2ui_descriptor"));
    ASSERT_NE(descriptorOf, nullptr);
    const LV2UI_Descriptor* descriptor = descriptorOf(0);

    // The host's side in a child process: 0 when it got through.
    const auto host = [&](bool idleAfter) {
        Canvas c(false);
        lv2::Lv2Instance plugin;
        plugin.adapted = std::move(c.adapted);
        HostWindow window(x.name());
        if (!window.ok()) std::_Exit(2);
        setenv("DISPLAY", x.name().c_str(), 1);  // the UI opens its own connection
        const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, &plugin};
        const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(window.window())};
        const LV2_Feature* features[] = {&access, &parent, nullptr};
        LV2UI_Widget widget = nullptr;
        const auto write = [](LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {};
        LV2UI_Handle handle =
            descriptor->instantiate(descriptor, lv2::pluginUri(5).c_str(), "", write, nullptr, &widget, features);
        if (!handle) std::_Exit(3);
        const auto* idle =
            static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        idle->idle(handle);
        window.destroy();
        if (idleAfter) {
            c.channel.receive(bridge::param::kHarmonics, 9);  // something to draw
            plugin.adapted->service();
            idle->idle(handle);
        }
        descriptor->cleanup(handle);
        plugin.adapted.reset();
        std::_Exit(0);
    };
    for (const bool idleAfter : {false, true}) {
        SCOPED_TRACE(idleAfter ? "an idle call before the clean-up" : "clean-up at once");
        EXPECT_EXIT(host(idleAfter), ::testing::ExitedWithCode(0), "");
    }
    dlclose(ui);
}

}  // namespace
}  // namespace quadrel::plugin::testing
