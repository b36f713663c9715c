// What drawing a unit panel costs on the UI thread (no network: a
// placeholder unit): building a panel (as at start-up or a view switch, for
// every unit), a full paint, the refresh after one channel changed, and the
// four meters of one poll.
#include <benchmark/benchmark.h>

#include <memory>

#include "link/udp_transport.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "surface/panel/unit_panel.h"
#include "surface/skin/skin_images.h"
#include "tests/support/scripted_shell.h"
#include "units/linked_units.h"
#include "units/linking.h"
#include "units/unit_controller.h"

namespace {

using namespace quadrel;

struct NoUnits final : units::LinkedUnits {
    int unitCount() const override { return 1; }
    units::ParameterImage image(int) const override { return units::ParameterImage::defaultImage(); }
    void edit(int, const std::function<void(units::ParameterImage&)>&) override {}
    void redraw(int) override {}
};

// The skin is loaded and the record set up before the controller is created from them.
struct World {
    World() {
        skin.load();
        record.setName("BENCH");
        record.status = units::UnitStatus::Placeholder;
        controller = units::UnitController::create(context, record, 0);
    }
    // Clears the controller's views before the members are destroyed.
    ~World() { controller->attachViews(nullptr); }

    platform::PosixNetwork network;
    link::UdpTransport transport{network, platform::MicroClock::process()};
    units::MessageQueue queue;
    test::ScriptedShell shell;
    units::VersionNotices notices;
    // Refers to the transport, queue, shell and notices, so it must be declared after them.
    units::ControllerContext context{transport, platform::MicroClock::process(), queue, shell,
                                     notices, nullptr, nullptr, nullptr, units::kUnitLinkTimeout,
                                     units::kRenameRestartWait, false};
    units::UnitRecord record;
    std::unique_ptr<units::UnitController> controller;
    NoUnits linkedUnits;
    units::Linking linking{linkedUnits, queue};
    surface::SkinImages skin;
    surface::NullWidgetWindow window;
    surface::NoFileActions files;
    // Refers to the queue, shell, linking, files and skin declared above it.
    surface::PanelServices services{queue, shell, linking, files, skin};

    // Discards every queued message, so what a panel or edit posts does not pile up across
    // iterations.
    void drain() {
        while (queue.take()) {
        }
    }
};

void PanelBuild(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        // The view comes from the Arg values registered below.
        surface::UnitPanel panel(w.services, w.window, *w.controller, 0, static_cast<int>(state.range(0)));
        // Keeps the panel's rendering from being optimised away.
        benchmark::DoNotOptimize(panel.backBuffer().pixels().data());
        w.drain();
    }
}
BENCHMARK(PanelBuild)->Arg(surface::kExpandedView)->Arg(surface::kShrunkView)->Unit(benchmark::kMicrosecond);

void PanelFullPaint(benchmark::State& state) {
    World w;
    surface::UnitPanel panel(w.services, w.window, *w.controller, 0, surface::kExpandedView);
    for (auto _ : state) {
        panel.paint();
        benchmark::DoNotOptimize(panel.backBuffer().pixels().data());
    }
    w.drain();
}
BENCHMARK(PanelFullPaint)->Unit(benchmark::kMicrosecond);

void PanelRefreshOneChannel(benchmark::State& state) {
    World w;
    surface::UnitPanel panel(w.services, w.window, *w.controller, 0, surface::kExpandedView);
    for (auto _ : state) {
        (void)w.controller->edit([](units::ParameterImage& im) {
            // XOR flips the phantom bit every iteration, so each edit really changes channel 2.
            im.channelWord(2) ^= 1u << units::bit::kPhantom;
            return true;
        });
        panel.refresh(false);
        w.drain();
    }
}
BENCHMARK(PanelRefreshOneChannel)->Unit(benchmark::kMicrosecond);

void PanelPollMeters(benchmark::State& state) {
    World w;
    surface::UnitPanel panel(w.services, w.window, *w.controller, 0, surface::kExpandedView);
    double level = 0;
    for (auto _ : state) {
        // Levels run 0, 7, …, 56, 63, then back to 0. Channel c gets level + c, so the four meters
        // differ.
        level = level >= 60 ? 0 : level + 7;
        for (int c = 0; c < 4; ++c) panel.showMeter(c, level + c);
        panel.showClockLock(false);
    }
    w.drain();
}
BENCHMARK(PanelPollMeters)->Unit(benchmark::kMicrosecond);

}  // namespace
