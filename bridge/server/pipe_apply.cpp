// Applying a plug-in value to a channel: the same edit rules the surface
// uses, then the refresh that redraws the unit and announces its channels
// (through the change suppression, so only what really changed goes back),
// and the link messages that carry the change to the channel's bus.
#include <algorithm>

#include "bridge/pipe_protocol.h"
#include "bridge/server/emulation_names.h"
#include "bridge/server/pipe_server.h"
#include "units/channel_events.h"
#include "units/edits.h"
#include "units/link_labels.h"
#include "units/messages.h"

namespace quadrel::bridge {

namespace cw = units::channel_word;
using units::ParameterImage;

namespace {

// Names per page of the emulation list: the full position is page * 127 + value, so page 1, value
// 10 is entry 137.
constexpr int kPageSize = 127;
// Highest position reachable; page 2, value 5 gives 259 and is clamped to 190.
constexpr int kLastListEntry = 190;
// A digital source above this is replaced by 0 when the input changes.
constexpr std::uint32_t kMaxDigitalSource = 17;

// The emulation a plug-in value asks for; id 0 with an empty name is FLAT.
struct Model {
    std::string name;
    std::uint32_t id = 0;
};

// Both without an emulation, or the same name (blank-padded) and id.
bool sameModel(const ParameterImage& image, int channel, const Model& model) {
    // If either id is 0 the two match only when both are 0, whatever the names.
    if (model.id == 0 || image.modelId(channel) == 0) return model.id == image.modelId(channel);
    std::string have = image.modelName(channel);
    std::string want = model.name;
    // Padding to 12 with blanks makes a name and the same name with trailing blanks match, and
    // cuts off anything past the 12th character before comparing.
    have.resize(12, ' ');
    want.resize(12, ' ');
    return have == want && model.id == image.modelId(channel);
}

bool setFlag(ParameterImage& image, int channel, units::Switch which, int bitIndex, bool on) {
    // Already as asked: nothing is toggled and false is returned; otherwise the result is what
    // toggleSwitch returns.
    if (cw::flag(image.channelWord(channel), bitIndex) == on) return false;
    return units::toggleSwitch(image, channel, which);
}

}  // namespace

// Dispatches on the pipe parameter; gain alone uses the raw wire value, since what it means
// depends on the channel's input.
void PipeServer::apply(int unit, int channel, int parameter, int decoded, int wire) {
    units::UnitController& c = *context_.units.controller(static_cast<std::size_t>(unit));
    // Global channel index, e.g. unit 3, channel 2 gives 14.
    const int global = unit * kChannelsPerUnit + channel;
    switch (parameter) {
    // The page is only stored; it takes effect when the next emulation value arrives.
    case param::kEmulationPage: state(unit, c).page = decoded; return;
    case param::kEmulation: applyModel(unit, channel, decoded); return;
    case param::kGain: applyGain(unit, channel, wire); return;
    case param::kInput: applyInput(unit, channel, decoded); return;
    case param::kHarmonics:
        // Harmonics from the plug-in are dropped while the channel is on the line input.
        if (cw::input(c.current().channelWord(channel)) == units::Input::Line) return;
        (void)c.edit([&](ParameterImage& im) { return units::setHarmonics(im, channel, decoded); });
        refresh(unit, false);
        postAbsoluteLink(global);
        return;
    case param::kSwitches: applySwitches(unit, channel, decoded); return;
    case param::kPhantom:
        (void)c.edit([&](ParameterImage& im) {
            (void)setFlag(im, channel, units::Switch::Phantom, units::bit::kPhantom, decoded != 0);
            return true;
        });
        refresh(unit, false);
        return;
    case param::kRequest:
        // A list request goes to the model list handler; a state request instead queues a change
        // notice for every parameter the server sends except the meter, eleven in all.
        if (decoded == request::kList) {
            context_.queue.post(units::msg::kModelListRequest, unit, channel);
        } else {
            for (int p : {0, 1, 2, 3, 4, 5, 6, 10, 11, 14, 15})
                context_.queue.post(units::msg::kChannelChanged, p, global);
        }
        return;
    case param::kReset:
        (void)c.edit([&](ParameterImage& im) {
            (void)units::resetChannel(im, channel);
            return true;
        });
        // The only refresh here that passes forget as true, on to each channel's state post.
        refresh(unit, true);
        postAbsoluteLink(global);
        return;
    case param::kLinkBus:
        // As the link menu does: the box first, then the link table, which
        // announces the new bus in turn.
        context_.surface.showLinkLabel(unit, channel, decoded);
        context_.queue.post(units::msg::kLinkAssigned, global, decoded);
        return;
    case param::kSessionSaver: applySessionSaver(unit, channel, decoded != 0); return;
    case param::kClipIndicator:
        // Clearing the clip indicator acknowledges and redraws the clip without a full refresh,
        // then runs an edit that changes nothing but returns true.
        c.acknowledgeClip(channel);
        context_.surface.redrawClip(unit, channel);
        (void)c.edit([](ParameterImage&) { return true; });
        return;
    case param::kSessionSaverIndicator:
        (void)c.edit([&](ParameterImage& im) {
            (void)setFlag(im, channel, units::Switch::SessionSaver, units::bit::kSessionSaver, false);
            // Clearing the indicator also zeroes the session saver byte, as turning the session
            // saver off does.
            im.setSessionSaverByte(channel, 0);
            return true;
        });
        refresh(unit, false);
        return;
    default: return;
    }
}

void PipeServer::applyModel(int unit, int channel, int value) {
    units::UnitController& c = *context_.units.controller(static_cast<std::size_t>(unit));
    const ParameterImage image = c.current();
    Model model;  // FLAT unless a catalogue entry is found
    if (value != 0) {
        const std::vector<std::string>& names = namesOf(unit, c);
        const int entry = std::min(state(unit, c).page * kPageSize + value, kLastListEntry);
        // A position past the names, or no catalogue entry of that name available at the current
        // sample rate, leaves the model FLAT.
        if (static_cast<std::size_t>(entry) < names.size()) {
            const std::string& wanted = names[static_cast<std::size_t>(entry)];
            const auto& catalogue = c.catalogue();
            const int rate = static_cast<int>(image.sampleRateIndex());
            const std::size_t n = std::min(catalogue.size(), kMaxNamedEntries);
            for (std::size_t k = 0; k < n; ++k) {
                // The first matching entry within the first 191 wins.
                if (catalogue[k].name == wanted && catalogue[k].availableAt(rate)) {
                    model = Model{catalogue[k].name, catalogue[k].id};
                    break;
                }
            }
        }
    }
    // Nothing is edited, refreshed or linked when the channel already has this model.
    if (sameModel(image, channel, model)) return;
    (void)c.edit([&](ParameterImage& im) {
        (void)units::setModel(im, channel, model.name, model.id);
        return true;
    });
    refresh(unit, false);
    postAbsoluteLink(unit * kChannelsPerUnit + channel);
}

void PipeServer::applyGain(int unit, int channel, int wire) {
    units::UnitController& c = *context_.units.controller(static_cast<std::size_t>(unit));
    const std::uint32_t w = c.current().channelWord(channel);
    // The wire value is read against the gain kind the channel uses now, so the same wire value
    // gives different codes on mic and line.
    const bool mic = cw::usesMicGain(w);
    const std::optional<int> code = gainFromWire(mic, wire);
    if (!code) return;  // outside what the line and digital inputs take
    // The code is an offset from the input's minimum gain.
    const int db = mic ? *code + units::kMicGainMin : *code + units::kLineGainMin;
    (void)c.edit([&](ParameterImage& im) {
        (void)units::setGain(im, channel, db, units::GainSource::Plugin);
        return true;
    });
    context_.surface.redrawGainKnob(unit, channel);
    refresh(unit, false);
    // Gain is the one value posted to relative buses as well as absolute ones.
    postLink(unit * kChannelsPerUnit + channel);
}

void PipeServer::applyInput(int unit, int channel, int value) {
    units::UnitController& c = *context_.units.controller(static_cast<std::size_t>(unit));
    const auto input = static_cast<units::Input>(value);
    (void)c.edit([&](ParameterImage& im) {
        // Only the input changes: a digital input keeps the source it had.
        std::uint32_t source = cw::source(im.channelWord(channel));
        if (source > kMaxDigitalSource) source = 0;
        (void)units::setInput(im, channel, input, source);
        return true;
    });
    refresh(unit, false);
    if (input == units::Input::Line) refresh(unit, false);
    // On a relative bus the group is formed again (its bases and bounds
    // follow the new input's gain), as the strip's input menu does.
    const int global = unit * kChannelsPerUnit + channel;
    if (const int bus = context_.linking.busOf(global); units::isRelativeBus(bus))
        context_.queue.post(units::msg::kLinkAssigned, global, bus);
    postAbsoluteLink(global);
    // Runs after the link posts, with the image the edit left.
    sendSwitchesFollowUp(unit, channel, c.current());
}

// Each bit is set on its own: bits 5 turn high impedance and phase invert on and the high-pass
// filter off.
void PipeServer::applySwitches(int unit, int channel, int bits) {
    units::UnitController& c = *context_.units.controller(static_cast<std::size_t>(unit));
    (void)c.edit([&](ParameterImage& im) {
        // The edit rules decide: no high-pass filter on the digital input.
        (void)setFlag(im, channel, units::Switch::HiZ, units::bit::kHiZ,
                      (bits & switches::kHighImpedance) != 0);
        (void)setFlag(im, channel, units::Switch::HighPass, units::bit::kHighPass,
                      (bits & switches::kHighPass) != 0);
        (void)setFlag(im, channel, units::Switch::Phase, units::bit::kPhase,
                      (bits & switches::kPhaseInvert) != 0);
        return true;
    });
    postAbsoluteLink(unit * kChannelsPerUnit + channel);
    refresh(unit, false);
}

void PipeServer::applySessionSaver(int unit, int channel, bool on) {
    units::UnitController& c = *context_.units.controller(static_cast<std::size_t>(unit));
    (void)c.edit([&](ParameterImage& im) {
        (void)setFlag(im, channel, units::Switch::SessionSaver, units::bit::kSessionSaver, on);
        // Turning the session saver off also zeroes its byte; turning it on leaves the byte as it
        // was.
        if (!on) im.setSessionSaverByte(channel, 0);
        return true;
    });
    refresh(unit, false);
    postAbsoluteLink(unit * kChannelsPerUnit + channel);
}

// Called after most edits: an edit that changes nothing but returns true, a master redraw, then
// for each of the four channels a state post and a strip redraw.
void PipeServer::refresh(int unit, bool forget) {
    units::UnitController& c = *context_.units.controller(static_cast<std::size_t>(unit));
    (void)c.edit([](ParameterImage&) { return true; });
    context_.surface.redrawMaster(unit);
    for (int ch = 0; ch < kChannelsPerUnit; ++ch) {
        units::postChannelState(context_.queue, unit * kChannelsPerUnit + ch, forget);
        context_.surface.redrawStrip(unit, ch);
    }
}

// Posts only for a channel on an absolute bus; otherwise nothing goes out.
void PipeServer::postAbsoluteLink(int global) {
    const int bus = context_.linking.busOf(global);
    if (units::isAbsoluteBus(bus)) context_.queue.post(units::msg::kAbsoluteLinkChange, global, bus);
}

// Absolute and relative buses each get their own message; a channel on neither posts nothing.
void PipeServer::postLink(int global) {
    const int bus = context_.linking.busOf(global);
    if (units::isAbsoluteBus(bus))
        context_.queue.post(units::msg::kAbsoluteLinkChange, global, bus);
    else if (units::isRelativeBus(bus))
        context_.queue.post(units::msg::kRelativeLinkChange, global, bus);
}

}  // namespace quadrel::bridge
