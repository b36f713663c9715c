// A plain stand-in for the plug-in's editor until its picture editor can be
// drawn here: one row per control (name, value text, a bar for its position
// in its range), a level meter, and the clip and session-saver lights.
// A click on a row changes its control: an on/off switch toggles, a list
// steps to its next value, the gain takes the position clicked on its bar.
#include <algorithm>
#include <cmath>
#include <optional>

#include "plugin/framework/control.h"
#include "plugin/lv2/editor_canvas.h"

namespace quadrel::plugin::lv2 {
namespace {

using surface::Pixel;
using surface::Rect;
using surface::rgb;

// The picture's fixed size in pixels. width() and height() report these numbers, so the host's
// window is sized to them.
constexpr int kWidth = 360;
constexpr int kHeight = 230;
// Rows start kTop pixels down and each is kRow pixels tall, so row i spans y = 14 + 17*i up to 31
// + 17*i. mouse(), texts() and draw() all use this same arithmetic.
constexpr int kTop = 14;
constexpr int kRow = 17;
// The value bar covers x 228 to 317, so it ends to the left of the meter column at x 334.
constexpr int kBarLeft = 228;
constexpr int kBarWidth = 90;
// A rectangle by its corner and size.
constexpr Rect box(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }

// The meter column sits on the right, with the clip and saver lights stacked above it.
constexpr int kMeterX = 334, kMeterY = 40, kMeterW = 14, kMeterH = 176;
constexpr Rect kClip = box(334, 14, 14, 10);
constexpr Rect kSaver = box(334, 26, 14, 10);

constexpr Pixel kPanel = rgb(38, 40, 44);
constexpr Pixel kRowShade = rgb(46, 48, 53);
constexpr Pixel kBarBack = rgb(20, 21, 24);
constexpr Pixel kBar = rgb(196, 150, 64);
constexpr Pixel kText = rgb(226, 226, 220);
constexpr Pixel kDim = rgb(140, 142, 146);

// One control as last read: its value in port units and the range its bar spans. Rows are compared
// whole, so a change in name, text or value causes a redraw.
struct Row {
    std::string name;
    std::string text;
    float port = 0;
    float minimum = 0;
    float maximum = 1;
    bool operator==(const Row&) const = default;
};

// Everything the picture shows. refresh() redraws only when a fresh snapshot differs from shown_.
struct Snapshot {
    std::vector<Row> rows;
    float meter = 0;
    int clip = 0;
    int saver = 0;
    bool operator==(const Snapshot&) const = default;
};

class PlaceholderCanvas final : public EditorCanvas {
public:
    PlaceholderCanvas(AdaptedInstance& instance, ControlSink& sink)
        : instance_(instance), sink_(sink), picture_(kWidth, kHeight, kPanel) {}

    int width() const override { return kWidth; }
    int height() const override { return kHeight; }
    const surface::Surface& picture() const override { return picture_; }

    // Returns true only when the picture was redrawn. drawn_ forces the first draw even if the
    // first snapshot equals the default-built shown_.
    bool refresh() override {
        std::optional<Snapshot> latest = read();
        if (!latest) return false;  // the instance is busy: next time
        Snapshot now = std::move(*latest);
        if (drawn_ && now == shown_) return false;
        shown_ = std::move(now);
        draw();
        drawn_ = true;
        return true;
    }

    std::vector<CanvasText> texts() const override {
        std::vector<CanvasText> out;
        for (std::size_t i = 0; i < shown_.rows.size(); ++i) {
            // Text baselines sit 12 pixels into each row, so row 2 is at 14 + 34 + 12 = 60. Names
            // go at x 8 and value texts at x 150.
            const int baseline = kTop + static_cast<int>(i) * kRow + 12;
            out.push_back({8, baseline, shown_.rows[i].name, kDim});
            out.push_back({150, baseline, shown_.rows[i].text, kText});
        }
        return out;
    }

    void mouse(const MouseEvent& e) override {
        // Presses and drags act on a control; releases do nothing.
        if (e.kind == MouseEvent::Kind::Release) return;
        // The e.y < kTop test is needed because integer division truncates toward zero. For y = 5,
        // (5 - 14) / 17 = 0, which would otherwise hit row 0.
        const int row = (e.y - kTop) / kRow;
        if (e.y < kTop || row < 0 || row >= static_cast<int>(shown_.rows.size())) return;
        // Rows follow control indices 1, 2, ... in order, and controlPort is indexed from 1, hence
        // row + 1.
        const int index = row + 1;
        const Row& r = shown_.rows[static_cast<std::size_t>(row)];
        const PortSpec& spec = instance_.layout().ports[instance_.layout().controlPort[static_cast<std::size_t>(index)]];
        float value = r.port;
        // The port's flags, not the row, choose the behaviour: a port that is neither toggled nor
        // enumerated and spans more than 1 takes the bar position. For a range of -20 to 20, a
        // click at x 273 gives at = 45 / 89 ≈ 0.506, so value = round(0.22) = 0.
        if (!spec.toggled && !spec.enumeration && spec.maximum - spec.minimum > 1) {
            // A continuous control: the position on the bar.
            if (e.x < kBarLeft || e.x >= kBarLeft + kBarWidth) return;
            const float at = static_cast<float>(e.x - kBarLeft) / static_cast<float>(kBarWidth - 1);
            value = std::round(r.minimum + at * (r.maximum - r.minimum));
        } else {
            if (e.kind == MouseEvent::Kind::Drag) return;
            // Other controls step by one and wrap past the maximum, so an on/off with maximum 1
            // goes 0, 1, 0. Drags are ignored here, so a held click steps only once.
            value = r.port + 1 > r.maximum ? r.minimum : r.port + 1;
        }
        // Nothing is sent when the value would not change, for example a drag that stays within
        // one unit.
        if (value != r.port) sink_.setControl(index, value);
    }

private:
    // Rows are read under the instance's lock. When tryLock fails, the whole read is given up
    // rather than waiting, and refresh() tries again on its next call. The meter and lights are
    // read after the lock is released.
    std::optional<Snapshot> read() {
        Snapshot s;
        const PortLayout& layout = instance_.layout();
        {
            auto lock = instance_.tryLock();
            if (!lock.owns_lock()) return std::nullopt;
            const fw::ControlTable& table = instance_.instance().controls();
            for (int i = 1; i <= table.count(); ++i) {
                const fw::Control& c = *table.at(i);
                Row r;
                r.name = c.name(20);
                r.text = c.displayText(c.value(), 14);
                r.port = controlToPort(c);
                if (const auto* cont = dynamic_cast<const fw::ContinuousControl*>(&c)) {
                    r.minimum = static_cast<float>(cont->range().min);
                    r.maximum = static_cast<float>(cont->range().max);
                } else {
                    const auto& list = dynamic_cast<const fw::DiscreteControl&>(c);
                    // A list's bar spans position 0 to at least 1, so a one-entry list still gets
                    // a non-zero span.
                    r.maximum = static_cast<float>(std::max(list.count() - 1, 1));
                }
                s.rows.push_back(std::move(r));
            }
        }
        s.meter = instance_.published(layout.meter);
        s.clip = static_cast<int>(instance_.published(layout.clip));
        s.saver = static_cast<int>(instance_.published(layout.saver));
        return s;
    }

    // Redraws the whole picture from shown_, starting with a panel fill so nothing of the previous
    // picture remains.
    void draw() {
        picture_.fill(box(0, 0, kWidth, kHeight), kPanel);
        for (std::size_t i = 0; i < shown_.rows.size(); ++i) {
            const Row& r = shown_.rows[i];
            const int y = kTop + static_cast<int>(i) * kRow;
            if (i % 2 == 0) picture_.fill(box(4, y, kBarLeft + kBarWidth, kRow), kRowShade);
            picture_.fill(box(kBarLeft, y + 4, kBarWidth, kRow - 8), kBarBack);
            const float span = r.maximum - r.minimum;
            // The bar's fill is the value's fraction of its range, clamped to 0..1. For example,
            // -6 in -20..20 gives 0.35, and lround(31.5) = 32 pixels. A zero span draws no fill.
            const float at = span > 0 ? std::clamp((r.port - r.minimum) / span, 0.0f, 1.0f) : 0.0f;
            picture_.fill(box(kBarLeft, y + 4, static_cast<int>(std::lround(at * kBarWidth)), kRow - 8), kBar);
        }
        // The meter: green, amber over -12 dB's worth, red at the top.
        picture_.fill(box(kMeterX, kMeterY, kMeterW, kMeterH), kBarBack);
        // The lit rows are counted from the bottom: a meter value of 0.5 lights lround(88) = 88
        // rows.
        const int lit = static_cast<int>(std::lround(std::clamp(shown_.meter, 0.0f, 1.0f) * kMeterH));
        for (int k = 0; k < lit; ++k) {
            const float at = static_cast<float>(k) / static_cast<float>(kMeterH);
            // Colour follows the row's height. Rows 124 to 158 (above 0.7 of 176) are amber and
            // rows from 159 up are red. Every third row is left dark, which splits the column into
            // segments.
            const Pixel colour = at > 0.9f ? rgb(220, 40, 32) : at > 0.7f ? rgb(230, 170, 30) : rgb(60, 200, 70);
            if (k % 3 != 2) picture_.fill(box(kMeterX + 2, kMeterY + kMeterH - 1 - k, kMeterW - 4, 1), colour);
        }
        // Clip 2 is bright red, 1 is amber, and anything else is a dark red. The saver light is
        // green when non-zero.
        const Pixel clip = shown_.clip == 2 ? rgb(240, 40, 30) : shown_.clip == 1 ? rgb(240, 170, 30) : rgb(70, 30, 28);
        picture_.fill(kClip, clip);
        picture_.fill(kSaver, shown_.saver ? rgb(80, 220, 90) : rgb(30, 60, 34));
    }

    AdaptedInstance& instance_;
    ControlSink& sink_;
    surface::Surface picture_;
    // mouse() also reads these rows, so a click acts on the values last drawn.
    Snapshot shown_;
    bool drawn_ = false;
};

}  // namespace

// Always returns a PlaceholderCanvas bound to the instance and to the sink that receives its
// control writes.
std::unique_ptr<EditorCanvas> makeEditorCanvas(AdaptedInstance& instance, ControlSink& sink) {
    return std::make_unique<PlaceholderCanvas>(instance, sink);
}

}  // namespace quadrel::plugin::lv2
