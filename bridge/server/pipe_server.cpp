// Receiving from the plug-in, announcing to it, and the name lists.
#include "bridge/server/pipe_server.h"

#include <algorithm>
#include <cmath>

#include "bridge/pipe_protocol.h"
#include "bridge/server/emulation_names.h"
#include "units/messages.h"
#include "units/unit_trace.h"

namespace quadrel::bridge {

namespace cw = units::channel_word;

namespace {

using units::event::kForgetChannel;

// The event codes the application posts are the pipe parameters they go out as.
static_assert(units::event::kEmulationPage == param::kEmulationPage);
static_assert(units::event::kModel == param::kEmulation);
static_assert(units::event::kGain == param::kGain);
static_assert(units::event::kInput == param::kInput);
static_assert(units::event::kHarmonics == param::kHarmonics);
static_assert(units::event::kSwitches == param::kSwitches);
static_assert(units::event::kPhantom == param::kPhantom);
static_assert(units::event::kLinkChanged == param::kLinkBus);
static_assert(units::event::kSessionSaver == param::kSessionSaver);
static_assert(units::event::kMeter == param::kMeter);
static_assert(units::event::kClip == param::kClipIndicator);
static_assert(units::event::kSessionSaverIndicator == param::kSessionSaverIndicator);
static_assert(units::event::kForgetChannel >= param::kCount);  // never a parameter

int switchBits(std::uint32_t channelWord) {
    return (cw::flag(channelWord, units::bit::kHiZ) ? switches::kHighImpedance : 0) |
           (cw::flag(channelWord, units::bit::kHighPass) ? switches::kHighPass : 0) |
           (cw::flag(channelWord, units::bit::kPhase) ? switches::kPhaseInvert : 0);
}

// The model name as the list holds it: trailing blanks gone, no name FLAT.
std::string listedModelName(const units::ParameterImage& image, int channel) {
    std::string name = image.modelName(channel);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    // A channel without an emulation reads as FLAT, the list's first entry;
    // otherwise a plug-in binding to it would never hear its emulation.
    if (name.empty() || image.modelId(channel) == 0) return std::string(kFlatName);
    return name;
}

// The models the unit's channels have, as the list names them.
std::vector<std::string> modelsInUse(const units::ParameterImage& image) {
    std::vector<std::string> names;
    for (int channel = 0; channel < kChannelsPerUnit; ++channel) names.push_back(listedModelName(image, channel));
    return names;
}

}  // namespace

PipeServer::PipeServer(PipeServerContext context) : context_(context) {}

bool PipeServer::handle(const units::Message& m) {
    switch (m.id) {
    case units::msg::kChannelChanged: channelChanged(m.first, m.second); return true;
    case units::msg::kPipeInput: pipeInput(static_cast<std::uint32_t>(m.first)); return true;
    case units::msg::kModelListRequest: modelListRequest(m.first, m.second); return true;
    default: return false;
    }
}

// ---- units ------------------------------------------------------------------

units::UnitController* PipeServer::addressable(int unit) {
    if (unit < 0 || unit >= kMaxUnits || static_cast<std::size_t>(unit) >= context_.units.count())
        return nullptr;
    units::UnitController* c = context_.units.controller(static_cast<std::size_t>(unit));
    if (c == nullptr || c->unitIndex() != unit) return nullptr;
    return c;
}

PipeServer::UnitState& PipeServer::state(int unit, units::UnitController& controller) {
    UnitState& s = units_[static_cast<std::size_t>(unit)];
    // The roster was rebuilt: another unit stands at this position now.
    if (s.owner != &controller || s.identifier != controller.record().identifier) {
        s = UnitState{};
        s.owner = &controller;
        s.identifier = controller.record().identifier;
    }
    return s;
}

int PipeServer::emulationPage(int unit) {
    units::UnitController* c = addressable(unit);
    return c ? state(unit, *c).page : 0;
}

const std::vector<std::string>& PipeServer::emulationNames(int unit) {
    static const std::vector<std::string> none;
    units::UnitController* c = addressable(unit);
    return c ? state(unit, *c).names : none;
}

const std::vector<std::string>& PipeServer::namesOf(int unit, units::UnitController& controller) {
    UnitState& s = state(unit, controller);
    if (s.names.empty()) buildNames(s, controller);
    return s.names;
}

void PipeServer::buildNames(UnitState& s, units::UnitController& controller) {
    s.names = clientNameList(emulationNameList(controller.catalogue()), modelsInUse(controller.current()), s.names);
}

// ---- from the plug-in ----------------------------------------------------------

void PipeServer::pipeInput(std::uint32_t packedBytes) {
    if (!started_) return;
    const ValueBytes bytes = unpackValueBytes(packedBytes);
    const std::optional<ValueMessage> m = decodeValueMessage(bytes);
    if (!m) return;
    if (addressable(m->unit) == nullptr) {
        if (units::unitTraceOn()) units::unitTrace(m->unit, "pipe message for no unit dropped");
        return;
    }
    const std::optional<int> decoded = decodeFromPlugin(m->parameter, m->value);
    if (!decoded) return;
    if (units::unitTraceOn() && m->parameter == param::kPresence)
        units::unitTrace(m->unit, "pipe presence " + std::to_string(*decoded));
    const int global = m->unit * kChannelsPerUnit + m->channel;

    switch (m->parameter) {
    case param::kRequest:
    case param::kReset:
        if (!presence_) return;
        lastSent_.forget(global);
        apply(m->unit, m->channel, m->parameter, *decoded, m->value);
        return;
    case param::kPresence:
        if (*decoded == presence::kIdentify) {
            if (presence_) context_.units.controller(static_cast<std::size_t>(m->unit))
                               ->identifyChannel(m->channel);
        } else if (*decoded == presence::kGoodbye) {
            presence_ = false;
        } else {  // hello
            lastSent_.forget(global);
            presence_ = true;
            context_.queue.post(units::msg::kChannelChanged, param::kRequest, 0);
        }
        return;
    case param::kClaim: return;  // claims are the plug-in's own business
    default: break;
    }

    // A change of a channel setting.
    if (units::unitTraceOn())
        units::unitTrace(m->unit, "pipe channel " + std::to_string(m->channel) + " parameter " +
                                      std::to_string(m->parameter) + " value " + std::to_string(m->value) +
                                      (presence_ ? "" : " (no hello: dropped)"));
    if (!presence_) return;
    lastSent_.set(global, m->parameter, *decoded);
    // The gain range follows the input: the gain goes out again.
    if (m->parameter == param::kInput) lastSent_.set(global, param::kGain, LastSentTable::kUnknown);
    apply(m->unit, m->channel, m->parameter, *decoded, m->value);
}

// ---- to the plug-in ------------------------------------------------------------

void PipeServer::sendValue(int unit, int channel, int parameter, int wire) {
    if (!context_.endpoint.connected()) return;
    const ValueBytes bytes = encodeValueMessage(unit, channel, parameter, wire);
    context_.endpoint.write(bytes);
}

void PipeServer::sendSwitchesFollowUp(int unit, int channel, const units::ParameterImage& image) {
    const std::uint32_t w = image.channelWord(channel);
    int bits = switchBits(w);
    // The plug-in shows no high-pass filter on the digital input.
    if (cw::input(w) == units::Input::Digi) bits &= ~switches::kHighPass;
    sendValue(unit, channel, param::kSwitches, bits);
}

void PipeServer::sendPresenceReplies() {
    // The client keeps 128 channels: at most 32 units are announced.
    const int units = static_cast<int>(std::min<std::size_t>(context_.units.count(), kMaxUnits));
    sendValue(0, 0, param::kPresence, presence::kHello);
    sendValue(0, 0, param::kPresence, presence::unitCountReply(units));
}

void PipeServer::channelChanged(std::int64_t code, std::int64_t globalChannel) {
    if (!started_ || !presence_) return;
    if (code == param::kRequest) {
        sendPresenceReplies();
        return;
    }
    if (globalChannel < 0 || globalChannel >= LastSentTable::kChannels) return;
    const int global = static_cast<int>(globalChannel);
    if (code == kForgetChannel) {
        lastSent_.forget(global);
        return;
    }
    if (code == param::kMeter) {
        sendMeter(global);
        return;
    }
    switch (code) {
    case param::kEmulationPage:
    case param::kEmulation:
    case param::kGain:
    case param::kInput:
    case param::kHarmonics:
    case param::kSwitches:
    case param::kPhantom:
    case param::kLinkBus:
    case param::kSessionSaver:
    case param::kClipIndicator:
    case param::kSessionSaverIndicator: sendIfChanged(global, static_cast<int>(code)); return;
    default: return;  // 8, 9, 13 and anything else carry nothing to send
    }
}

void PipeServer::sendMeter(int global) {
    const int unit = global / kChannelsPerUnit;
    const int channel = global % kChannelsPerUnit;
    units::UnitController* c = addressable(unit);
    if (c == nullptr) return;
    // The poll keeps the unit's own 0-127 level; the plug-in's meter runs
    // 0-64. Sending only levels up to 64 as they are would freeze the
    // plug-in's meter at half scale whenever the signal is loud, so the
    // level is scaled onto the plug-in's range, fraction cut off.
    const double level = std::trunc(c->indicators(channel).meter * 64.0 / 127.0);
    if (!(level >= 0.0 && level <= 64.0)) return;
    if (const std::optional<int> wire = encodeToPlugin(param::kMeter, static_cast<int>(level)))
        sendValue(unit, channel, param::kMeter, *wire);
}

std::int32_t PipeServer::readDecoded(int unit, int channel, int parameter) {
    units::UnitController* c = addressable(unit);
    if (c == nullptr) return LastSentTable::kUnknown;
    const units::ParameterImage image = c->current();
    const std::uint32_t w = image.channelWord(channel);
    switch (parameter) {
    case param::kEmulationPage: return state(unit, *c).page;
    case param::kEmulation: {
        const std::optional<int> at = positionOf(namesOf(unit, *c), listedModelName(image, channel));
        return at ? *at : LastSentTable::kUnknown;
    }
    case param::kGain: return gainToWire(cw::usesMicGain(w), static_cast<int>(cw::activeCode(w)));
    case param::kInput: return static_cast<std::int32_t>(cw::input(w));
    case param::kHarmonics: return static_cast<std::int32_t>(cw::harmonics(w));
    case param::kSwitches: return switchBits(w);
    case param::kPhantom: return cw::flag(w, units::bit::kPhantom) ? 1 : 0;
    case param::kLinkBus: return context_.linking.busOf(unit * kChannelsPerUnit + channel);
    case param::kSessionSaver: return cw::flag(w, units::bit::kSessionSaver) ? 1 : 0;
    case param::kClipIndicator:
        switch (c->indicators(channel).clip) {
        case units::ClipState::Red: return 1;
        case units::ClipState::Held: return 2;
        default: return 0;
        }
    case param::kSessionSaverIndicator:
        return image.sessionSaverByte(channel) != 0 || c->indicators(channel).sessionSaverLit ? 1 : 0;
    default: return LastSentTable::kUnknown;
    }
}

void PipeServer::sendIfChanged(int global, int parameter) {
    const int unit = global / kChannelsPerUnit;
    const int channel = global % kChannelsPerUnit;
    if (addressable(unit) == nullptr) return;
    const std::int32_t value = readDecoded(unit, channel, parameter);
    if (!lastSent_.record(global, parameter, value)) return;
    // Out of range: nothing goes out, and the value stays recorded.
    const std::optional<int> wire = encodeToPlugin(parameter, value);
    if (!wire) return;
    sendValue(unit, channel, parameter, *wire);
    if (parameter == param::kInput)
        sendSwitchesFollowUp(unit, channel, addressable(unit)->current());
}

void PipeServer::modelListRequest(std::int64_t unit, std::int64_t channel) {
    if (!started_ || !presence_) return;
    if (unit < 0 || unit >= kMaxUnits || channel < 0 || channel >= kChannelsPerUnit) return;
    const int u = static_cast<int>(unit);
    units::UnitController* c = addressable(u);
    if (c == nullptr) return;
    UnitState& s = state(u, *c);
    // Built anew with the models the channels have now: the binding that
    // asked goes on to ask for the channel's state, and its emulation must
    // be in the list to be named.
    buildNames(s, *c);
    if (s.names.empty() || !context_.endpoint.connected()) return;
    const std::vector<std::uint8_t> message =
        encodeListMessage(u, static_cast<int>(channel), listPayload(s.names));
    context_.endpoint.write(message);
}

}  // namespace quadrel::bridge
