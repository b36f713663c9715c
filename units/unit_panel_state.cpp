#include "units/unit_panel_state.h"

#include <algorithm>

#include "units/channel_events.h"
#include "units/messages.h"

namespace quadrel::units {

void UnitPanelState::attachViews(UnitViews* views) {
    views_ = views ? views : &noViews_;
    hasViews_ = views != nullptr;
    clearShownImages();
}

void UnitPanelState::clearShownImages() {
    panelShown_ = ParameterImage{};
    stripShown_ = ParameterImage{};
}

void UnitPanelState::redrawAll(const ParameterImage& image, const std::string& unitName) {
    views_->redrawPanel();
    views_->relabelUnit(unitName);
    for (int c = 0; c < kChannels; ++c) {
        views_->redrawStrip(c);
        views_->relabelChannel(c, image.channelName(c));
    }
    panelShown_ = image;
    stripShown_ = image;
}

void UnitPanelState::applyPoll(const UnitReport& report, const ParameterImage& image) {
    clockLit_ = report.clockLit;
    views_->showClockLock(clockLit_);
    if (report.unitChanged) changeMask_ = report.changeMask;
    for (int c = 0; c < kChannels; ++c) {
        pollChannel(c, report, image);
        if (report.unitChanged) refreshChangedChannel(c, image);
    }
    if (report.unitChanged) {
        // What the unit changed reaches the plug-ins; the bridge passes on
        // only what differs from what it last sent.
        for (int c = 0; c < kChannels; ++c) postChannelState(messages_, globalChannel(c), false);
        views_->redrawPanel();
        panelShown_ = image;
    }
}

void UnitPanelState::pollChannel(int c, const UnitReport& report, const ParameterImage& image) {
    const auto i = static_cast<std::size_t>(c);
    const link::PollResult& poll = report.poll;
    const std::uint32_t now = report.time;
    ChannelIndicators& ind = indicators_[i];

    // Meter: a falling level decays at a fixed rate (it may undershoot the
    // new level); a rising one jumps.
    const double level = poll.level[i];
    if (ind.meter > level) {
        const std::uint32_t ms = (now - ind.lastMeterUpdate) / 1000u;
        ind.meter = std::max(0.0, ind.meter - kMeterDecayPerMs * static_cast<double>(ms));
    } else {
        ind.meter = level;
    }
    views_->showMeter(c, ind.meter);
    postEvent(event::kMeter, c);
    ind.lastMeterUpdate = now;

    // Clip: red while reported and for a second after; then amber until
    // clicked. Every change to red (from dark or from amber) is a new clip
    // the plug-in hears of, and so is the turn to amber, so a plug-in's
    // three-state LED follows the strip's.
    if (poll.clip[i]) {
        if (ind.clip != ClipState::Red) {
            ind.clip = ClipState::Red;
            views_->showClip(c, ind.clip);
            postEvent(event::kClip, c);
        }
        ind.lastClipReport = report.clipTime[i];
    } else if (ind.clip == ClipState::Red && now - ind.lastClipReport > kClipHoldDelay) {
        ind.clip = ClipState::Held;
        views_->showClip(c, ind.clip);
        postEvent(event::kClip, c);
    }

    // Session-saver indicator.
    auto setSaver = [&](bool lit) {
        if (ind.sessionSaverLit == lit) return;
        ind.sessionSaverLit = lit;
        views_->showSessionSaverIndicator(c, lit);
        postEvent(event::kSessionSaverIndicator, c);
    };
    if (image.sessionSaverByte(c) == 0 && ind.sessionSaverLit) setSaver(false);
    if (poll.sessionSaver[i])
        setSaver(true);
    else if (!channel_word::flag(image.channelWord(c), bit::kSessionSaver))
        setSaver(false);

    views_->showModelLabel(
        c, channel_word::input(image.channelWord(c)) == Input::Line ? "FLAT" : image.modelLabel(c));
}

// After a change on the unit: redraw what changed and tell the channel's
// link bus.
void UnitPanelState::refreshChangedChannel(int c, const ParameterImage& image) {
    const std::size_t channelWord = word::channel(c);
    const std::size_t modelSlot = word::modelName(c);
    const std::size_t nameSlot = word::channelName(c);
    if (wordsDiffer(image, stripShown_, channelWord, 1) ||
        wordsDiffer(image, stripShown_, modelSlot, 4)) {
        views_->redrawStrip(c);
        copyWords(image, stripShown_, channelWord, 1);
        copyWords(image, stripShown_, modelSlot, 4);
        const int global = globalChannel(c);
        const int bus = busOf_ ? busOf_(global) : 0;
        if (bus >= 1 && bus <= 8)
            messages_.post(msg::kAbsoluteLinkChange, global, bus);
        else if (bus >= 9 && bus <= 16)
            messages_.post(msg::kRelativeLinkChange, global, bus);
    }
    if (wordsDiffer(image, stripShown_, nameSlot, 3)) {
        views_->relabelChannel(c, image.channelName(c));
        copyWords(image, stripShown_, nameSlot, 3);
    }
}

void UnitPanelState::acknowledgeClip(int channel) {
    ChannelIndicators& ind = indicators_[static_cast<std::size_t>(channel)];
    ind.clip = ClipState::Off;
    views_->showClip(channel, ind.clip);
}

void UnitPanelState::postEvent(std::int64_t code, int channel) {
    messages_.post(msg::kChannelChanged, code, globalChannel(channel));
}

}  // namespace quadrel::units
