// PanelWindow: the window a unit panel's widgets belong to. Their
// notifications go to the main window's queue; the caret they place in the
// panel's own coordinates goes to the units pane, which shows it where the
// panel is on screen. One per panel, so the pane knows whose caret it is.
// UI thread only.
#pragma once

#include <cstddef>

#include "surface/app/units_pane.h"
#include "surface/widgets/widget_window.h"
#include "units/message_queue.h"

namespace quadrel::app {

class PanelWindow final : public surface::WidgetWindow {
public:
    // Both outlive this object.
    PanelWindow(units::MessageQueue& queue, UnitsPane& pane, std::size_t unit)
        : queue_(queue), pane_(pane), unit_(unit) {}

    void post(std::uint32_t message, std::int64_t first, std::int64_t second) override {
        queue_.post(message, first, second);
    }
    void createCaret(int width, int height) override { pane_.createCaret(unit_, width, height); }
    void setCaretPosition(int x, int y) override { pane_.setCaretPosition(unit_, x, y); }
    void showCaret() override { pane_.showCaret(unit_); }
    void hideCaret() override { pane_.hideCaret(unit_); }
    void destroyCaret() override { pane_.destroyCaret(unit_); }

private:
    units::MessageQueue& queue_;
    UnitsPane& pane_;
    std::size_t unit_;
};

}  // namespace quadrel::app
