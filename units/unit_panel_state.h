// UnitPanelState: the part of a unit controller that belongs to the panel
// showing it, kept on the UI thread: the views it draws on, the meter, clip
// and session-saver indicators with their timing, the clock-lock LED, what
// the panel and the strips last drew (so a poll redraws only what changed),
// the change mask last read and a knob drag in progress. It applies a
// worker's poll reports in the order the polls were made.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "units/message_queue.h"
#include "units/parameter_image.h"
#include "units/unit_report.h"
#include "units/unit_views.h"

namespace quadrel::units {

inline constexpr std::uint32_t kClipHoldDelay = 1'000'000;  // µs red before amber
inline constexpr double kMeterDecayPerMs = 0.04;            // meter steps per millisecond

// The indicators of one channel as the polls last set them. UI thread.
struct ChannelIndicators {
    double meter = 0.0;                // displayed level
    std::uint32_t lastMeterUpdate = 0; // low 32 bits of the clock
    std::uint32_t lastClipReport = 0;
    ClipState clip = ClipState::Off;
    bool sessionSaverLit = false;
};

// A gain or harmonics knob drag in progress. UI thread.
struct KnobDrag {
    bool active = false;
    int channel = 0;
    bool harmonics = false;
    int startValue = 0;
};

class UnitPanelState {
public:
    // `messages` takes the plug-in events; `busOf` gives a global channel's
    // link bus (0 none, 1-8 absolute, 9-16 relative).
    UnitPanelState(MessageQueue& messages, std::function<int(int globalChannel)> busOf,
                   int unitIndex)
        : messages_(messages), busOf_(std::move(busOf)), unitIndex_(unitIndex) {}

    // Views to draw on, or null for none. Drawing is the caller's (redrawAll).
    void attachViews(UnitViews* views);
    bool hasViews() const { return hasViews_; }
    UnitViews& views() { return *views_; }

    // Draws the panel and the strips from `image` now.
    void redrawAll(const ParameterImage& image, const std::string& unitName);
    // One poll: meters, clip, session-saver indicators, model labels, the
    // clock LED; with a change on the unit, the changed strips (and their
    // link buses), the plug-ins and the panel. `image` is the current image.
    void applyPoll(const UnitReport& report, const ParameterImage& image);

    const ChannelIndicators& indicators(int channel) const {
        return indicators_[static_cast<std::size_t>(channel)];
    }
    // The user clicked the clip LED: it goes dark.
    void acknowledgeClip(int channel);
    bool clockLockLit() const { return clockLit_; }
    std::uint32_t changeMask() const { return changeMask_; }
    KnobDrag& knobDrag() { return knobDrag_; }
    ParameterImage& panelShown() { return panelShown_; }
    ParameterImage& stripShown() { return stripShown_; }
    void clearShownImages();

private:
    void pollChannel(int channel, const UnitReport& report, const ParameterImage& image);
    void refreshChangedChannel(int channel, const ParameterImage& image);
    void postEvent(std::int64_t code, int channel);
    int globalChannel(int channel) const { return unitIndex_ * kChannels + channel; }

    MessageQueue& messages_;
    std::function<int(int)> busOf_;
    const int unitIndex_;
    NoViews noViews_;
    UnitViews* views_ = &noViews_;
    bool hasViews_ = false;
    std::array<ChannelIndicators, kChannels> indicators_{};
    bool clockLit_ = false;
    std::uint32_t changeMask_ = 0;
    KnobDrag knobDrag_;
    ParameterImage panelShown_;
    ParameterImage stripShown_;
};

}  // namespace quadrel::units
