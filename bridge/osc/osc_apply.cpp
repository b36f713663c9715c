// Applying a setting received by OSC: the value turned into the words of the
// edit grammar (units/edit_by_name.h), applied on the unit's current image
// through the edit rules, then what an edit on the panel does after it: the
// redraw, the plug-in pipe's channel events, and the link messages that
// carry the change to the channel's bus.
#include <cmath>

#include "bridge/osc/osc_remote.h"
#include "units/channel_events.h"
#include "units/edit_by_name.h"
#include "units/link_labels.h"
#include "units/messages.h"
#include "units/unit_record.h"

namespace quadrel::osc {

namespace cw = units::channel_word;

namespace {

// Gains are clamped by the edit rules; this only keeps the number whole.
constexpr double kLargestNumber = 1000.0;

// Only ints and finite floats count as numbers; NaN, infinities, strings and T/F give nothing.
std::optional<double> number(const OscArg& a) {
    if (a.tag == 'i') return a.i;
    if (a.tag == 'f' && std::isfinite(a.f)) return a.f;
    return std::nullopt;
}

// 0 | 1 as int or float, or true | false.
std::optional<bool> onOff(const OscArg& a) {
    // Any other number is refused, for example int 2 or float 0.5; float 1.0 gives true.
    if (a.tag == 'T' || a.tag == 'F') return a.tag == 'T';
    const auto n = number(a);
    if (!n || (*n != 0.0 && *n != 1.0)) return std::nullopt;
    return *n == 1.0;
}

// Splits on single spaces only; a run of spaces yields no empty words because end == at is
// skipped. For example, "digi  adat3" gives {"digi", "adat3"}, while tabs stay inside a word.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(' ', at);
        if (end != at) out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// Maps 0-7 to ether1-8, 8-15 to adat1-8, 16 to aes-left and anything above to aes-right. The
// caller keeps the source at most 17.
std::string sourceName(std::uint32_t source) {
    if (source < 8) return "ether" + std::to_string(source + 1);
    if (source < 16) return "adat" + std::to_string(source - 7);
    return source == 16 ? "aes-left" : "aes-right";
}

constexpr std::uint32_t kMaxDigitalSource = 17;

}  // namespace

// Runs the edit grammar inside the controller's edit callback. Returning result.changed tells edit
// whether the image was altered. The unit must have a controller, which apply checks first.
std::optional<std::string> OscRemote::applyEdit(int unit, std::vector<std::string> args) {
    units::UnitController& c = *context_.units.controller(static_cast<std::size_t>(unit));
    units::EditResult result;
    (void)c.edit([&](units::ParameterImage& im) {
        result = units::applyEdit(im, args, c.catalogue());
        return result.changed;
    });
    if (!result.ok) return result.message;
    return std::nullopt;
}

std::optional<std::string> OscRemote::apply(const Target& t, const OscArg& value) {
    units::UnitController* controller = context_.units.controller(static_cast<std::size_t>(t.unit));
    // A unit without a controller is refused before its value is looked at.
    if (controller == nullptr) return "unit " + std::to_string(t.unit + 1) + " cannot be changed";
    units::UnitController& c = *controller;
    // The channel's index across all units, used by the link table and the queue: unit 2, channel
    // 3 (both 0-based) gives 11.
    const int global = t.unit * kOscChannels + t.channel;
    const std::string channel = std::to_string(t.channel + 1);
    const bool text = value.tag == 's';
    std::optional<std::string> error;
    switch (t.setting) {
    case Setting::Gain: {
        const auto db = number(value);
        // A float that is not finite gets its own message; any other type is told the expected
        // one.
        if (!db) return std::string(value.tag == 'f' ? "the gain is not a number" : "the gain is a float or an int (dB)");
        // Clamping to ±1000 before rounding keeps lround in range for huge floats, and the edit
        // rules clamp further. For example, -12.6 becomes -13.
        const long whole = std::lround(std::clamp(*db, -kLargestNumber, kLargestNumber));
        if ((error = applyEdit(t.unit, {channel, "gain", std::to_string(whole)}))) return error;
        context_.surface.redrawGainKnob(t.unit, t.channel);
        refresh(t.unit, false);
        // Gain is the only setting here that also tells a relative bus, through postLink; the
        // others post only to absolute buses.
        postLink(global);
        return std::nullopt;
    }
    case Setting::Input: {
        if (!text) return std::string("the input is a string: mic, line or digi");
        std::vector<std::string> args = words(value.s);
        if (args.empty()) return std::string("the input is mic, line or digi");
        // Digi alone keeps the source the channel had.
        if (args.size() == 1 && (args[0] == "digi" || args[0] == "DIGI")) {
            // Reads the channel's current source from its channel word; anything past the last
            // digital source falls back to 0, which is ether1.
            std::uint32_t source = cw::source(c.current().channelWord(t.channel));
            if (source > kMaxDigitalSource) source = 0;
            args.push_back(sourceName(source));
        }
        // The grammar takes the 1-based channel first, for example {"2", "input", "digi",
        // "ether1"}.
        args.insert(args.begin(), {channel, "input"});
        if ((error = applyEdit(t.unit, args))) return error;
        refresh(t.unit, false);
        // On a relative bus the group is formed again, as the input menu does.
        if (const int bus = context_.linking.busOf(global); units::isRelativeBus(bus))
            context_.queue.post(units::msg::kLinkAssigned, global, bus);
        postAbsoluteLink(global);
        return std::nullopt;
    }
    case Setting::Phantom:
    case Setting::Phase:
    case Setting::HighPass:
    case Setting::HiZ:
    case Setting::Saver: {
        const auto on = onOff(value);
        if (!on) return std::string("a switch is 0 or 1 (int), or true or false");
        // The setting's own address word is used as the edit word, with on or off after it.
        if ((error = applyEdit(t.unit, {channel, std::string(settingName(t.setting)), *on ? "on" : "off"})))
            return error;
        refresh(t.unit, false);
        // +48 V is not linked.
        if (t.setting != Setting::Phantom) postAbsoluteLink(global);
        return std::nullopt;
    }
    case Setting::Harmonics: {
        const auto n = number(value);
        if (!n) return std::string("harmonics are an int");
        // For example, 17.4 becomes 15 and -3 becomes 0.
        const long clamped = std::lround(std::clamp(*n, 0.0, 15.0));
        if ((error = applyEdit(t.unit, {channel, "harmonics", std::to_string(clamped)}))) return error;
        refresh(t.unit, false);
        postAbsoluteLink(global);
        return std::nullopt;
    }
    case Setting::Model:
        if (!text) return std::string("the model is a string: a catalogue name or flat");
        if ((error = applyEdit(t.unit, {channel, "model", value.s}))) return error;
        refresh(t.unit, false);
        postAbsoluteLink(global);
        return std::nullopt;
    case Setting::ChannelName:
        if (!text) return std::string("the name is a string");
        if ((error = applyEdit(t.unit, {channel, "name", value.s}))) return error;
        refresh(t.unit, false);
        return std::nullopt;
    case Setting::Link: {
        if (!text) return std::string("the link is a string: none, 1-8 or R1-R8");
        const auto bus = busFromText(value.s);
        if (!bus) return std::string("the link is none, 1-8 or R1-R8");
        // As the link menu does: the box first, then the link table, which
        // announces the new bus in turn.
        context_.surface.showLinkLabel(t.unit, t.channel, *bus);
        context_.queue.post(units::msg::kLinkAssigned, global, *bus);
        return std::nullopt;
    }
    case Setting::Reset:
        if ((error = applyEdit(t.unit, {channel, "reset"}))) return error;
        refresh(t.unit, true);
        postAbsoluteLink(global);
        return std::nullopt;
    case Setting::Identify:
        // The value is ignored; handle only reaches this on a press.
        c.identifyChannel(t.channel);
        return std::nullopt;
    case Setting::Clock:
        if (!text) return std::string("the clock is a string: internal, word, adat, aes, ethernet or word75");
        // Clock is a unit setting, so the grammar gets "unit" where a channel number would go; the
        // channel string is not used.
        if ((error = applyEdit(t.unit, {"unit", "clock", value.s}))) return error;
        refresh(t.unit, false);
        return std::nullopt;
    case Setting::UnitName: {
        if (!text) return std::string("the name is a string");
        // A name is only sent to a unit that is available and has a link.
        if (c.status() != units::UnitStatus::Available || !c.hasLink())
            return "unit " + std::to_string(t.unit + 1) + " is not connected";
        // The name is cut to the fixed length and padded with spaces; it is sent only when it
        // differs from the recorded name by sameUnitName.
        std::string name = value.s.substr(0, units::kUnitNameLength);
        name.resize(units::kUnitNameLength, ' ');
        if (!units::sameUnitName(name, c.record().nameText())) (void)c.changeUnitName(name);
        return std::nullopt;
    }
    // Reached by the read-only settings, such as meter, clip and status, and by the server's own
    // settings.
    default: return std::string("read-only");
    }
}

// Redraws the unit's master and all four strips, and posts each channel's state by global index. A
// reset passes forget = true.
void OscRemote::refresh(int unit, bool forget) {
    context_.surface.redrawMaster(unit);
    for (int ch = 0; ch < kOscChannels; ++ch) {
        units::postChannelState(context_.queue, unit * kOscChannels + ch, forget);
        context_.surface.redrawStrip(unit, ch);
    }
}

// Only absolute buses follow these settings; postLink below also covers relative buses.
void OscRemote::postAbsoluteLink(int global) {
    const int bus = context_.linking.busOf(global);
    if (units::isAbsoluteBus(bus)) context_.queue.post(units::msg::kAbsoluteLinkChange, global, bus);
}

void OscRemote::postLink(int global) {
    const int bus = context_.linking.busOf(global);
    if (units::isAbsoluteBus(bus))
        context_.queue.post(units::msg::kAbsoluteLinkChange, global, bus);
    else if (units::isRelativeBus(bus))
        context_.queue.post(units::msg::kRelativeLinkChange, global, bus);
}

}  // namespace quadrel::osc
