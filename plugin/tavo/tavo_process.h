// One Tavo instance: one channel of one Quadrel unit, reached through
// Orvalink. It keeps the channel's settings as controls, sends the user's and
// the automation's changes, follows what Orvalink reports (pulled on idle) and
// feeds the meter and indicator views. No audio processing of its own: the
// offline form copies its inputs to its outputs, the real-time form runs the
// framework's processing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bridge/pipe_client_receiver.h"
#include "plugin/tavo/channel_ports.h"
#include "plugin/framework/instance.h"
#include "plugin/tavo/tavo_clock.h"
#include "plugin/tavo/tavo_controls.h"
#include "plugin/tavo/tavo_types.h"

namespace quadrel::plugin {


class CTavoProcess : public fw::Instance {
public:
    // The last value exchanged with Orvalink per control, kept in the
    // channel record's byte layout.
    using Exchanged = std::array<std::uint8_t, 14>;

    // clock: the system's unless a test gives its own.
    CTavoProcess(const fw::PluginType& type, fw::Group& group, TavoClock* clock = nullptr);
    ~CTavoProcess() override;

    int globalChannel() const { return globalChannel_; }
    const TavoControls& tavoControls() const { return tavo_; }
    const Exchanged& lastExchanged() const { return exchanged_; }
    std::uint32_t sentOnceMask() const { return sentOnce_; }
    int restoreCount() const { return restores_; }
    int selectedEmulation() const { return selectedEmulation_; }
    fw::ControlValue meterLevel() const { return meterLevel_; }
    int clipState() const { return clipState_; }
    int sessionSaverState() const { return sessionSaverState_; }
    bool statePulled() const { return pulled_; }

protected:
    // Its own operations: redraw the views of a control (setting the
    // emulation popup's text colour first), feed the meter and indicator
    // views, pull the unit state from the channel record.
    virtual void refreshControlView(fw::FourCharCode viewId);
    virtual void updateMeterAndIndicators();
    virtual void pullUnitState();

    void initialise() override;
    void controlValueChanged(int index) override;
    void setControlValue(int index, fw::ControlValue value) override;
    void loadControlFromSettings(int index, const fw::StoredControls& stored) override;
    fw::ErrorCode restoreSettings(fw::FourCharCode chunkId, std::span<const std::uint8_t> data) override;
    void meterValues(std::span<fw::MeterReading> readings) override;
    void idle() override;
    // The editor: the Tavo layout through the group's view classes.
    std::unique_ptr<fw::View> createEditorView(const fw::ViewFactory& factory) override;

private:
    int controlIndex(int index) const;
    int gainMode() const;
    // Whether an emulation position names one of the instance's list.
    bool listed(int emulation) const;
    // The value a control change is about: gain in decibels, others by index.
    int currentValue(int index) const;
    void setFromIndex(int index, int listIndex);
    void inputChanged(int input);
    void send(int index, int value);
    // Waits up to 2 s for Orvalink's gain for the new input; true when it came.
    bool waitForGain();
    void showGainMode(int mode);
    static void showGainMode(fw::View& root, int mode);
    void showEmulationColour(fw::View& root) const;

    TavoClock& clock_;
    int globalChannel_;
    std::unique_ptr<ChannelPort> port_;
    TavoControls tavo_;
    Exchanged exchanged_{};
    std::uint32_t sentOnce_ = 0;
    int restores_ = 0;
    int selectedEmulation_ = 0;
    std::int64_t selectionTime_ = 0;
    fw::ControlValue meterLevel_ = 0;
    int clipState_ = 0;
    int sessionSaverState_ = 0;
    bool pulled_ = false;
    bool loading_ = false;  // a control is being loaded from restored settings
    bool restoring_ = false;  // restored settings are being reported and sent
};

// The offline (file-rendering) form.
class CTavoProcessOffline : public CTavoProcess {
public:
    using CTavoProcess::CTavoProcess;

protected:
    // Each output takes the input of the same number (whose count then goes
    // to 0); an output without one gets silence as long as input 1 was.
    void render(fw::AudioBlock& block) override;
};

// The real-time form: the framework's processing.
class CTavoProcessRealtime : public CTavoProcess {
public:
    using CTavoProcess::CTavoProcess;
};

}  // namespace quadrel::plugin
