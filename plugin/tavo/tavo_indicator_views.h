// The editor's indicators: the level meter with its peak hold ('mtr1') and
// the multi-state LEDs (clip 'clp1', session saver 'ssv1'). The instance
// feeds them on every idle pass (tavo_view_hooks.h).
#pragma once

#include <cstdint>

#include "plugin/framework/control_editors.h"
#include "plugin/tavo/tavo_view_hooks.h"

namespace quadrel::plugin {

namespace fw = framework;

// Both pictures are strips of 9-pixel-wide columns, column n showing n lit
// segments (0 to 64): the background column of the peak is drawn first, then
// the foreground column of the level from (64 - level) x height / 64 below
// its top down.
class CTavoMeterView final : public fw::CustomView, public LevelIndicator {
public:
    static constexpr int kLevels = 64;
    static constexpr int kColumnWidth = 9;

    explicit CTavoMeterView(const fw::ViewPlacement& placement);

    // level = |v x 64 / 2147483647|; while that lies below the level shown,
    // the level falls by 10 % per value instead. Redraws only when level or
    // peak changed.
    void setValue(std::int32_t value);
    // Level and peak to 0.
    void reset();
    int level() const { return level_; }
    int peak() const { return peak_; }
    int backgroundPicture() const { return background_; }
    int foregroundPicture() const { return foreground_; }

    void showReading(const fw::MeterReading& reading) override { setValue(reading.level); }
    // A click lets the peak go.
    void clicked() override;

protected:
    void draw(surface::Surface& target) override;

private:
    int background_;
    int foreground_;
    int pictureHeight_;
    int level_ = 0;
    std::int16_t peak_ = 0;
};

// The states are frames of the view's height stacked in the foreground
// picture; frame n shows state n. A click is only noted: the instance takes
// it on its next idle pass.
class CTavoClipView final : public fw::CustomView, public ClipIndicator, public SessionSaverIndicator {
public:
    explicit CTavoClipView(const fw::ViewPlacement& placement);

    // Redraws unless the state is the one shown.
    void setState(int state);
    int state() const { return state_; }
    int numberOfStates() const { return states_; }
    // Whether it was clicked since the last call; forgets the click.
    bool takeClicked();

    void clicked() override { clicked_ = true; }
    bool takeClick() override { return takeClicked(); }
    void showClipState(int state) override { setState(state); }
    void showSessionSaverState(int state) override { setState(state); }

protected:
    void draw(surface::Surface& target) override;

private:
    int foreground_;
    int states_;
    int state_ = 0;
    int frameHeight_;
    bool clicked_ = false;
};

}  // namespace quadrel::plugin
