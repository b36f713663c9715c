#include "plugin/lv2/tavo_lv2.h"

#include "bridge/pipe_protocol.h"
#include "plugin/tavo/tavo_controls.h"
#include "plugin/tavo/tavo_process.h"
#include "plugin/tavo/tavo_types.h"

namespace quadrel::plugin::lv2 {

namespace {
// Emulation positions travel as one 7-bit pipe value.
constexpr int kEmulationPositions = 128;
}  // namespace

fw::FourCharCode channelTypeId(int globalChannel) {
    return tavoTypeId(fw::ProcessForm::Realtime, 0, globalChannel);
}

std::string pluginUri(int globalChannel) {
    return std::string(kPluginUriBase) + fw::fourCharText(channelTypeId(globalChannel));
}

std::optional<fw::FourCharCode> typeOfPluginUri(std::string_view uri) {
    if (uri.substr(0, kPluginUriBase.size()) != kPluginUriBase) return std::nullopt;
    const fw::FourCharCode id = fw::fourCharCode(uri.substr(kPluginUriBase.size()));
    if (id == 0) return std::nullopt;
    return id;
}

std::vector<ControlPortHint> tavoPortHints() {
    // The gain's range follows the input selection; its port spans all of
    // them and the instance holds a value to the present input's range.
    const fw::ContinuousRange mic = CPluginControl_TavoGain::rangeOf(tavo::kMic);
    const fw::ContinuousRange line = CPluginControl_TavoGain::rangeOf(tavo::kLine);
    const fw::ContinuousRange all{std::min(mic.min, line.min), std::max(mic.max, line.max)};
    ControlPortHint gain;
    gain.id = fw::fourCharCode("gain");
    gain.hasRange = true;
    gain.range = all;
    // The emulation names are the unit's, known only once Orvalink answers.
    ControlPortHint emulation;
    emulation.id = fw::fourCharCode("prea");
    emulation.openListCount = kEmulationPositions;
    // The framework's bypass is no port: Tavo passes its audio through
    // unchanged whatever it is set to, and it cannot bypass the unit's
    // pre-amp, so a "Bypass" switch would look like one and do nothing. The
    // host bypasses the plugin itself as it does any other. The control
    // stays in the settings chunk, as every control does.
    ControlPortHint bypass;
    bypass.id = fw::kBypassId;
    bypass.hidden = true;
    return {gain, emulation, bypass};
}

PortLayout tavoPortLayout() {
    fw::ControlTable table;
    createTavoControls(table, {});
    return makePortLayout(table, tavoPortHints());
}

IndicatorState tavoIndicators(const fw::Instance& instance) {
    const auto* tavo = dynamic_cast<const CTavoProcess*>(&instance);
    if (!tavo) return {};
    return {tavo->clipState(), tavo->sessionSaverState()};
}

}  // namespace quadrel::plugin::lv2
