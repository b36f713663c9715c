#include "plugin/tavo/tavo_process.h"

#include <algorithm>
#include <cstdio>

#include "bridge/pipe_protocol.h"
#include "plugin/framework/group.h"
#include "plugin/tavo/tavo_editor_layout.h"
#include "plugin/tavo/tavo_pipe_values.h"
#include "plugin/tavo/tavo_view_hooks.h"

namespace quadrel::plugin {

using fw::fourCharCode;
namespace param = bridge::param;

namespace {

// Bytes of the channel record (and of the last values exchanged).
namespace byte {
constexpr int kEmulation = 1;
constexpr int kGain = 2;
constexpr int kInput = 3;
constexpr int kHarmonics = 4;
constexpr int kHighImpedance = 5;
constexpr int kHighPass = 6;
constexpr int kPhase = 7;
constexpr int kPhantom = 8;
constexpr int kLink = 9;
constexpr int kSessionSaver = 10;
constexpr int kMeter = 11;
constexpr int kClip = 12;
constexpr int kSessionSaverIndicator = 13;
}  // namespace byte

constexpr fw::FourCharCode kHarmView = fourCharCode("Harm");
constexpr fw::FourCharCode kPreaView = fourCharCode("Prea");
constexpr fw::FourCharCode kHar2View = fourCharCode("Har2");
constexpr fw::FourCharCode kGainView = fourCharCode("Gain");
constexpr fw::FourCharCode kMeterView = fourCharCode("mtr1");
constexpr fw::FourCharCode kClipView = fourCharCode("clp1");
constexpr fw::FourCharCode kSessionSaverView = fourCharCode("ssv1");

// How long an emulation chosen here may differ from the unit's before the
// list goes back to the unit's (seconds; the revert comes after more).
constexpr std::int64_t kEmulationRevertSeconds = 5;
// The wait for Orvalink's gain after an input change: 20 looks 100 ms apart.
constexpr int kGainWaitLooks = 20;
constexpr int kGainWaitStepMs = 100;

// The meter's 0-64 (0 a real reading) on the control scale: the value x
// 2^25, held at the scale's top. The same level Orvalink's own strip shows:
// one less read a segment low and never reached full scale.
fw::ControlValue meterLevelOf(int meterByte) {
    const std::int64_t level = static_cast<std::int64_t>(meterByte) * 33554432;
    return static_cast<fw::ControlValue>(std::clamp<std::int64_t>(level, 0, fw::kControlMax));
}

// 1 clear, 2 lit, 3 held on the pipe; here 0 dark, 2 lit, 1 held.
int clipStateOf(int clipByte) {
    const int state = std::clamp(clipByte - 1, 0, 2);
    return state == 0 ? 0 : 3 - state;
}

}  // namespace

CTavoProcess::CTavoProcess(const fw::PluginType& type, fw::Group& group, TavoClock* clock)
    : Instance(type, group), clock_(clock ? *clock : systemTavoClock()), globalChannel_(globalChannelOfType(type.id).value_or(-1)) {}

CTavoProcess::~CTavoProcess() = default;

void CTavoProcess::initialise() {
    if (auto* ports = dynamic_cast<ChannelPorts*>(&group()); ports && globalChannel_ >= 0)
        port_ = ports->claimChannel(globalChannel_);
    const UnitNamesText list = port_ ? port_->emulationList() : UnitNamesText{};
    tavo_ = createTavoControls(controls(), list.names > 0 ? list.text : std::string());
    selectionTime_ = clock_.nowSeconds();
}

int CTavoProcess::gainMode() const { return tavo_.gain ? tavo_.gain->mode() : tavo::kMic; }

bool CTavoProcess::listed(int emulation) const {
    return tavo_.emulation && emulation >= 0 && emulation < tavo_.emulation->count();
}

int CTavoProcess::currentValue(int index) const {
    if (index == tavo::kGain) return tavo_.gain->units();
    const auto* list = dynamic_cast<const fw::DiscreteControl*>(controls().at(index));
    return list ? list->index() : 0;
}

void CTavoProcess::setFromIndex(int index, int listIndex) {
    if (index == tavo::kGain) {
        setControlValue(index, tavo_.gain->valueOfUnits(listIndex));
        return;
    }
    if (const auto* list = dynamic_cast<const fw::DiscreteControl*>(controls().at(index)))
        setControlValue(index, list->valueOf(listIndex));
}

void CTavoProcess::setControlValue(int index, fw::ControlValue value) {
    if (tavo_.gain) {
        const int mode = gainMode();
        const bool heldLow = (mode == tavo::kLine && (index == tavo::kHarmonics || index == tavo::kEmulation)) ||
                             (mode == tavo::kDigi && index == tavo::kHighPass);
        if (heldLow) value = fw::kControlMin;  // the lowest value of any list
    }
    Instance::setControlValue(index, value);
    if (!tavo_.gain) return;
    if (loading_ && index == tavo::kInput) {
        // A restored input takes its gain range before the restored gain is
        // loaded into it, and holds the controls it rules before they load.
        const int input = tavo_.input->index();
        tavo_.gain->setMode(input);
        tavo_.harmonics->setDisabled(input == tavo::kLine);
        tavo_.emulation->setDisabled(input == tavo::kLine);
    }
    if (index == tavo::kEmulation && gainMode() != tavo::kLine) {
        const fw::Control* load = controls().at(tavo::kEmulationLoad);
        setControlValue(tavo::kEmulationLoad, ~load->value());
    }
}

void CTavoProcess::loadControlFromSettings(int index, const fw::StoredControls& stored) {
    // Phantom power stays as the unit has it: a session never switches it.
    if (index == tavo::kPhantom) return;
    loading_ = true;
    Instance::loadControlFromSettings(index, stored);
    loading_ = false;
}

fw::ErrorCode CTavoProcess::restoreSettings(fw::FourCharCode chunkId, std::span<const std::uint8_t> data) {
    // The first restore after creation is the session's copy: the channel's
    // present state comes from Orvalink instead.
    if (restores_++ == 0) return fw::kOk;
    restoring_ = true;
    const fw::ErrorCode result = Instance::restoreSettings(chunkId, data);
    restoring_ = false;
    if (result == fw::kOk && tavo_.gain) {
        showGainMode(gainMode());
        for (fw::FourCharCode view : {kHarmView, kPreaView, kHar2View}) refreshControlView(view);
    }
    return result;
}

void CTavoProcess::controlValueChanged(int index) {
    if (!tavo_.gain || index < tavo::kInput || index > tavo::kLastControl) return;
    const int value = currentValue(index);
    if (index == tavo::kInput && value != gainMode()) inputChanged(value);

    const int mode = gainMode();
    if (value != 0 && ((mode == tavo::kLine && (index == tavo::kHarmonics || index == tavo::kEmulation)) ||
                       (mode == tavo::kDigi && index == tavo::kHighPass))) {
        setFromIndex(index, 0);  // that change is the one sent
        return;
    }
    // Nothing reaches Orvalink before the host's first restore.
    if (restores_ == 0 || !port_) return;
    send(index, value);
    sentOnce_ |= 1u << index;
}

void CTavoProcess::inputChanged(int input) {
    tavo_.gain->setMode(input);
    const bool line = input == tavo::kLine;
    tavo_.harmonics->setDisabled(line);
    tavo_.emulation->setDisabled(line);
    if (line) {
        setFromIndex(tavo::kHarmonics, 0);
        setFromIndex(tavo::kEmulation, 0);
    } else {
        const bridge::ChannelRecord record = port_ ? port_->record() : bridge::ChannelRecord{};
        setFromIndex(tavo::kHarmonics, record.bytes[byte::kHarmonics]);
        if (listed(record.bytes[byte::kEmulation])) setFromIndex(tavo::kEmulation, record.bytes[byte::kEmulation]);
    }
    showGainMode(input);
    for (fw::FourCharCode view : {kHarmView, kPreaView, kHar2View}) refreshControlView(view);
}

void CTavoProcess::send(int index, int value) {
    const bool first = (sentOnce_ & (1u << index)) == 0;
    const int mode = gainMode();
    auto exchanged = [this](int at) -> int { return exchanged_[static_cast<std::size_t>(at)]; };
    auto exchange = [&](int at, int parameter, int wire) {
        if (value == exchanged(at) && !first) return false;
        exchanged_[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
        port_->sendAndStore(parameter, wire);
        return true;
    };
    switch (index) {
    case tavo::kInput: {
        const int previous = exchanged(byte::kInput);
        if (value == previous && !first) return;
        // To or from Mic the gain changes field: Orvalink answers with the
        // new input's gain. Its received bit is cleared before the input
        // goes, so an answer that comes at once counts; nothing waits for
        // an Orvalink that is not there.
        constexpr std::uint32_t kGainBit = 1u << param::kGain;
        const bool answers = (value == tavo::kMic || previous == tavo::kMic) && port_->pipeOpen();
        if (answers) port_->clearReceived(kGainBit);
        (void)exchange(byte::kInput, param::kInput, value);
        // Without Orvalink's answer the gain sent last belonged to the old
        // input, and the next one is sent; with it, that is the gain
        // exchanged, and sending it back would only echo it.
        if (!answers || !waitForGain()) sentOnce_ &= ~(1u << tavo::kGain);
        return;
    }
    case tavo::kPhantom: exchange(byte::kPhantom, param::kPhantom, tavo::phantomToWire(value)); return;
    case tavo::kPhase:
    case tavo::kHighPass:
    case tavo::kHighImpedance: {
        if (index == tavo::kHighPass && mode == tavo::kDigi) return;
        const int at = index == tavo::kPhase      ? byte::kPhase
                       : index == tavo::kHighPass ? byte::kHighPass
                                                  : byte::kHighImpedance;
        if (value == exchanged(at) && !first) return;
        exchanged_[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
        const int bits = (exchanged(byte::kHighImpedance) ? bridge::switches::kHighImpedance : 0) |
                         (exchanged(byte::kHighPass) ? bridge::switches::kHighPass : 0) |
                         (exchanged(byte::kPhase) ? bridge::switches::kPhaseInvert : 0);
        port_->sendAndStore(param::kSwitches, bits);
        return;
    }
    case tavo::kGain: {
        const int wire = tavo::gainToWire(value, mode);
        const int was = exchanged(byte::kGain);
        if (wire == was && !first) return;
        std::printf("sending gain to unit, val=%d (was %d) first=%s\n", wire, was, first ? "true" : "false");
        std::fflush(stdout);
        exchanged_[byte::kGain] = static_cast<std::uint8_t>(wire);
        port_->sendAndStore(param::kGain, wire);
        return;
    }
    case tavo::kHarmonics:
        if (mode != tavo::kLine) exchange(byte::kHarmonics, param::kHarmonics, value);
        return;
    case tavo::kSessionSaver: {
        const int wire = tavo::sessionSaverToWire(value);
        if (wire == exchanged(byte::kSessionSaver) && !first) return;
        exchanged_[byte::kSessionSaver] = static_cast<std::uint8_t>(wire);
        port_->sendAndStore(param::kSessionSaver, wire);
        return;
    }
    case tavo::kLink: {
        const int wire = tavo::linkToWire(value);
        if (wire == exchanged(byte::kLink) && !first) return;
        exchanged_[byte::kLink] = static_cast<std::uint8_t>(wire);
        port_->sendAndStore(param::kLinkBus, wire);
        return;
    }
    case tavo::kEmulation:
        selectedEmulation_ = value;
        selectionTime_ = clock_.nowSeconds();
        refreshControlView(kPreaView);
        return;
    case tavo::kEmulationLoad: {
        // The emulation exchanged stays the unit's until it reports the new
        // one; if it never does, the list goes back to it (pullUnitState).
        // What is sent is compared with the last value sent or received (the
        // record holds it): a choice back to the unit's emulation before the
        // unit reported the one chosen in between is sent too.
        const int last = port_->record().bytes[byte::kEmulation];
        if (mode != tavo::kLine && (selectedEmulation_ != last || first))
            port_->sendAndStore(param::kEmulation, selectedEmulation_);
        refreshControlView(kPreaView);
        return;
    }
    default: return;
    }
}

bool CTavoProcess::waitForGain() {
    constexpr std::uint32_t kGainBit = 1u << param::kGain;
    for (int look = 0; look < kGainWaitLooks; ++look) {
        if ((port_->record().receivedMask & kGainBit) || !port_->pipeOpen()) break;
        clock_.sleepMilliseconds(kGainWaitStepMs);
    }
    const bridge::ChannelRecord record = port_->record();
    if (!(record.receivedMask & kGainBit)) return false;
    // Orvalink's gain for the new input is taken even when its wire value
    // happens to equal the old input's.
    exchanged_[byte::kGain] = record.bytes[byte::kGain];
    // During a recall the restored gain follows the input and is sent after
    // it: Orvalink's answer must not overwrite it, or the recall would leave
    // the unit's gain as it was.
    if (restoring_) return true;
    setFromIndex(tavo::kGain, tavo::gainFromWire(record.bytes[byte::kGain], gainMode()));
    return true;
}

void CTavoProcess::pullUnitState() {
    if (!port_ || !tavo_.gain) return;
    const bridge::ChannelRecord record = port_->record();
    struct Follow {
        int at;
        int index;
    };
    // Input before gain: the gain's wire value depends on the input.
    static constexpr Follow kFollowed[] = {
        {byte::kEmulation, tavo::kEmulation},   {byte::kInput, tavo::kInput},
        {byte::kGain, tavo::kGain},             {byte::kHarmonics, tavo::kHarmonics},
        {byte::kHighImpedance, tavo::kHighImpedance}, {byte::kHighPass, tavo::kHighPass},
        {byte::kPhase, tavo::kPhase},           {byte::kPhantom, tavo::kPhantom},
        {byte::kLink, tavo::kLink},             {byte::kSessionSaver, tavo::kSessionSaver},
    };
    for (const Follow& f : kFollowed) {
        const int now = record.bytes[static_cast<std::size_t>(f.at)];
        if (now == exchanged_[static_cast<std::size_t>(f.at)]) continue;
        exchanged_[static_cast<std::size_t>(f.at)] = static_cast<std::uint8_t>(now);
        int value = now;
        switch (f.index) {
        case tavo::kEmulation:
            // A position beyond the names held here names no emulation of
            // this list: held to the last name, that name would be shown
            // as the unit's and loaded back. The popup keeps its choice,
            // shown as not the unit's.
            if (!listed(now)) {
                refreshControlView(kPreaView);
                continue;
            }
            selectedEmulation_ = now;
            break;
        case tavo::kGain: value = tavo::gainFromWire(now, gainMode()); break;
        case tavo::kPhantom: value = now != 0 ? 1 : 0; break;
        case tavo::kLink: value = tavo::linkFromWire(now); break;
        case tavo::kSessionSaver: value = tavo::sessionSaverFromWire(now); break;
        default: break;
        }
        setFromIndex(f.index, value);
    }

    meterLevel_ = meterLevelOf(record.bytes[byte::kMeter]);
    clipState_ = clipStateOf(record.bytes[byte::kClip]);
    sessionSaverState_ = std::clamp(record.bytes[byte::kSessionSaverIndicator] - 1, 0, 1);
    pulled_ = true;

    const int unitEmulation = exchanged_[byte::kEmulation];
    const std::int64_t now = clock_.nowSeconds();
    if (selectedEmulation_ != unitEmulation && listed(unitEmulation) &&
        now - selectionTime_ > kEmulationRevertSeconds) {
        selectedEmulation_ = unitEmulation;
        setFromIndex(tavo::kEmulation, unitEmulation);
        selectionTime_ = now;
    }
}

void CTavoProcess::meterValues(std::span<fw::MeterReading> readings) {
    if (readings.empty()) return;
    readings[0] = {meterLevel_, clipState_ != 0};
}

void CTavoProcess::idle() {
    Instance::idle();
    pullUnitState();
    updateMeterAndIndicators();
}

// The views are looked up on every pass: the editor can close and open
// again between two passes, and a kept view would outlive its window.
void CTavoProcess::updateMeterAndIndicators() {
    if (!tavo_.gain) return;
    if (auto* meter = dynamic_cast<LevelIndicator*>(findView(kMeterView)))
        if (const fw::Meter* m = controls().meter(tavo_.meter)) meter->showReading(m->reading());
    if (auto* clip = dynamic_cast<ClipIndicator*>(findView(kClipView))) {
        if (clip->takeClick() && port_) port_->sendAndStore(param::kClipIndicator, 1);
        clip->showClipState(clipState_);
    }
    if (auto* saver = dynamic_cast<SessionSaverIndicator*>(findView(kSessionSaverView)))
        saver->showSessionSaverState(sessionSaverState_);
}

std::unique_ptr<fw::View> CTavoProcess::createEditorView(const fw::ViewFactory& factory) {
    std::unique_ptr<fw::View> root = buildTavoEditorView(factory);
    // A new editor starts with the instance's present input and emulation.
    if (tavo_.gain) showGainMode(*root, gainMode());
    showEmulationColour(*root);
    return root;
}

void CTavoProcess::showEmulationColour(fw::View& root) const {
    const bool unitHasIt = selectedEmulation_ == exchanged_[byte::kEmulation];
    for (fw::View* view : root.findAll(kPreaView))
        if (auto* text = dynamic_cast<TextColourTarget*>(view)) text->setTextColour(unitHasIt ? 0 : 0xFFFF, 0, 0);
}

void CTavoProcess::refreshControlView(fw::FourCharCode viewId) {
    if (!editor()) return;
    if (viewId == kPreaView) showEmulationColour(*editor());
    redrawViews(viewId);
}

void CTavoProcess::showGainMode(int mode) {
    if (editor()) showGainMode(*editor(), mode);
}

void CTavoProcess::showGainMode(fw::View& root, int mode) {
    for (fw::View* view : root.findAll(kGainView))
        if (auto* dial = dynamic_cast<GainModeTarget*>(view)) dial->setGainMode(mode == tavo::kMic ? 0 : 1);
}

void CTavoProcessOffline::render(fw::AudioBlock& block) {
    // Input 1's length is taken first: copying it to output 1 empties it.
    const std::size_t firstCount = block.inputs.empty() ? 0 : block.inputs[0].count;
    for (std::size_t i = 0; i < block.outputs.size(); ++i) {
        fw::AudioChannel& out = block.outputs[i];
        if (!out.samples) continue;
        if (i < block.inputs.size() && block.inputs[i].samples) {
            fw::AudioChannel& in = block.inputs[i];
            out.count = std::min({in.count, in.capacity, out.capacity});
            std::copy_n(in.samples, out.count, out.samples);
            in.count = 0;
        } else {
            out.count = std::min(firstCount, out.capacity);
            std::fill_n(out.samples, out.count, 0.0f);
        }
    }
}

}  // namespace quadrel::plugin
