// WidgetWindow: what a widget needs of the window that owns it — somewhere
// to post its notifications (the main window's private messages) and the
// text caret. The units pane implements it in the program; tests record.
// Caret positions are in the coordinates of the surface the widget draws
// into (a panel's back buffer). UI thread only.
#pragma once

#include <cstdint>

#include "surface/skin/unit_size.h"
#include "units/messages.h"

namespace quadrel::surface {

class WidgetWindow {
public:
    virtual ~WidgetWindow() = default;
    virtual void post(std::uint32_t message, std::int64_t first, std::int64_t second) = 0;
    virtual void createCaret(int width, int height) = 0;
    virtual void setCaretPosition(int x, int y) = 0;
    virtual void showCaret() = 0;
    virtual void hideCaret() = 0;
    virtual void destroyCaret() = 0;
};

// A window nobody looks at: drops notifications and has no caret (panels
// drawn only for their pictures).
class NullWidgetWindow final : public WidgetWindow {
public:
    void post(std::uint32_t, std::int64_t, std::int64_t) override {}
    void createCaret(int, int) override {}
    void setCaretPosition(int, int) override {}
    void showCaret() override {}
    void hideCaret() override {}
    void destroyCaret() override {}
};


}  // namespace quadrel::surface
