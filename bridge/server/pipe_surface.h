// PipeSurface: what the pipe server asks of the control surface when a
// plug-in changes a channel. The application implements it over its unit
// panels; tests record the calls. Units are active-table positions, channels
// 0-3. UI thread only.
#pragma once

namespace quadrel::bridge {

class PipeSurface {
public:
    virtual ~PipeSurface() = default;
    // The unit's master section no longer matches its current image.
    virtual void redrawMaster(int unit) = 0;
    // The channel strip no longer matches the current image.
    virtual void redrawStrip(int unit, int channel) = 0;
    virtual void redrawGainKnob(int unit, int channel) = 0;
    // The strip's link box shows `bus` (0 none, 1-8 absolute, 9-16 relative).
    virtual void showLinkLabel(int unit, int channel, int bus) = 0;
    // The clip indicator no longer matches the unit's clip state.
    virtual void redrawClip(int unit, int channel) = 0;
};

class NoPipeSurface final : public PipeSurface {
public:
    void redrawMaster(int) override {}
    void redrawStrip(int, int) override {}
    void redrawGainKnob(int, int) override {}
    void showLinkLabel(int, int, int) override {}
    void redrawClip(int, int) override {}
};

}  // namespace quadrel::bridge
