// The pipe server's hooks on the control surface: each goes to the panel
// of the unit it names; units without a panel are skipped. UI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "bridge/server/pipe_surface.h"
#include "surface/app/app_panel.h"

namespace quadrel::app {

class PanelPipeSurface final : public bridge::PipeSurface {
public:
    // `panelAt` gives the panel of an active-table position, or null.
    explicit PanelPipeSurface(std::function<AppPanel*(std::size_t)> panelAt)
        : panelAt_(std::move(panelAt)) {}

    void redrawMaster(int unit) override {
        if (AppPanel* p = at(unit)) p->redrawMaster();
    }
    void redrawStrip(int unit, int channel) override {
        if (AppPanel* p = at(unit)) p->redrawStrip(channel);
    }
    // The knob is part of the strip, which is drawn whole.
    void redrawGainKnob(int unit, int channel) override { redrawStrip(unit, channel); }
    void showLinkLabel(int unit, int channel, int bus) override {
        if (AppPanel* p = at(unit)) p->showLink(channel, bus);
    }
    void redrawClip(int unit, int channel) override {
        if (AppPanel* p = at(unit)) p->redrawClip(channel);
    }

private:
    AppPanel* at(int unit) { return unit < 0 ? nullptr : panelAt_(static_cast<std::size_t>(unit)); }

    std::function<AppPanel*(std::size_t)> panelAt_;
};

}  // namespace quadrel::app
