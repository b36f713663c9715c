// A WidgetWindow that records what the widgets post and do with the caret,
// and small synthetic pictures for strips and boxes.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/raster/surface.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::surface {

// Failures show a surface's size and its colours by count, not its bytes.
inline void PrintTo(const Surface& s, std::ostream* os) {
    std::map<Pixel, int> colours;
    for (const Pixel p : s.pixels()) ++colours[p];
    *os << s.width() << "x" << s.height() << " {";
    for (const auto& [p, n] : colours) *os << " " << std::hex << p << std::dec << ":" << n;
    *os << " }";
}

}  // namespace quadrel::surface

namespace quadrel::surface::test {

struct Posted {
    std::uint32_t message;
    std::int64_t first;
    std::int64_t second;
    bool operator==(const Posted&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Posted& p) {
    return os << "{" << p.message << ", " << p.first << ", " << p.second << "}";
}

class RecordingWindow : public WidgetWindow {
public:
    void post(std::uint32_t message, std::int64_t first, std::int64_t second) override {
        posts.push_back({message, first, second});
    }
    void createCaret(int width, int height) override {
        caret.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
    }
    void setCaretPosition(int x, int y) override {
        caret.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void showCaret() override { caret.push_back("show"); }
    void hideCaret() override { caret.push_back("hide"); }
    void destroyCaret() override { caret.push_back("destroy"); }

    std::vector<Posted> posts;
    std::vector<std::string> caret;
};

// A strip of `frames` frames of w x h, frame n filled with frameColour(n).
inline Pixel frameColour(int n) { return rgb(10, static_cast<std::uint8_t>(20 + 10 * n), 30); }

inline Surface makeStrip(int frames, int w, int h, bool vertical) {
    Surface strip(vertical ? w : w * frames, vertical ? h * frames : h);
    for (int n = 0; n < frames; ++n) {
        const Rect r = vertical ? Rect{0, n * h, w, (n + 1) * h} : Rect{n * w, 0, (n + 1) * w, h};
        strip.fill(r, frameColour(n));
    }
    return strip;
}

inline constexpr Pixel kGround = rgb(90, 90, 90);

}  // namespace quadrel::surface::test
