/*
 * Turns a UnitSnapshot into OSC arguments through valueOf, which reads the channel word, the image
 * or the snapshot's own fields and formats each setting as its address takes it. unitState lists
 * every setting of a unit. appendChanges compares two snapshots setting by setting and emits only
 * the values that differ. appendMeters emits each channel's meter and clip without comparing.
 * linkText and busFromText convert between bus numbers and their text.
 */
#include "bridge/osc/osc_values.h"

#include <algorithm>

#include "units/link_labels.h"
#include "units/unit_record.h"

namespace quadrel::osc {

namespace cw = units::channel_word;

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

OscArg flag(std::uint32_t word, int bitIndex) { return OscArg::integer(cw::flag(word, bitIndex) ? 1 : 0); }

std::string inputText(units::Input input) {
    switch (input) {
    case units::Input::Mic: return "mic";
    case units::Input::Line: return "line";
    default: return "digi";
    }
}

std::string clockText(const units::ParameterImage& image) {
    static const char* const kSources[] = {"word", "adat", "aes", "ethernet", "word75"};
    // An internal clock, or a source index outside the five names, reads "internal"; an external
    // clock with source 2 gives "aes".
    if (!image.externalClock() || image.clockSource() >= 5) return "internal";
    return kSources[image.clockSource()];
}

std::string modelText(const units::ParameterImage& image, int channel) {
    const std::string name = trimmed(image.modelName(channel));
    // A model id of 0 and a blank name both read "flat".
    if (image.modelId(channel) == 0 || name.empty()) return "flat";
    return name;
}

int clipNumber(units::ClipState clip) {
    switch (clip) {
    case units::ClipState::Red: return 1;
    case units::ClipState::Held: return 2;
    default: return 0;
    }
}

}  // namespace

std::string linkText(int bus) {
    if (units::isAbsoluteBus(bus)) return std::to_string(bus);
    // Buses 9-16 are relative, so bus 12 becomes "R4".
    if (units::isRelativeBus(bus)) return "R" + std::to_string(bus - 8);
    return "none";
}

std::optional<int> busFromText(std::string_view text) {
    // Both "none" and "0" map to bus 0.
    if (text == "none" || text == "0") return 0;
    bool relative = false;
    if (!text.empty() && (text[0] == 'R' || text[0] == 'r')) {
        relative = true;
        text.remove_prefix(1);
    }
    // After an optional R or r, exactly one digit 1-8 must remain: "R3" gives 11 and "3" gives 3,
    // while "10" and a bare "R" give nullopt.
    if (text.size() != 1 || text[0] < '1' || text[0] > '8') return std::nullopt;
    return (text[0] - '0') + (relative ? 8 : 0);
}

std::string statusText(units::UnitStatus unitStatus, bool hasLink) {
    switch (unitStatus) {
    // An available unit reads "connected" only when it has a link; otherwise it reads
    // "disconnected".
    case units::UnitStatus::Available: return hasLink ? "connected" : "disconnected";
    case units::UnitStatus::NotResponding:
    case units::UnitStatus::NoIdentify: return "not responding";
    case units::UnitStatus::Reserved: return "reserved";
    default: return "disconnected";
    }
}

OscArg valueOf(const UnitSnapshot& u, Setting setting, int channel) {
    // Unit settings pass channel 0, and the clamp turns any channel past the range into the
    // nearest one, so the array reads below stay in bounds.
    const int c = std::clamp(channel, 0, kOscChannels - 1);
    const std::uint32_t w = u.image.channelWord(c);
    switch (setting) {
    case Setting::Gain: return OscArg::real(static_cast<float>(cw::gainDb(w)));
    case Setting::Input: return OscArg::text(inputText(cw::input(w)));
    case Setting::Phantom: return flag(w, units::bit::kPhantom);
    case Setting::Phase: return flag(w, units::bit::kPhase);
    case Setting::HighPass: return flag(w, units::bit::kHighPass);
    case Setting::HiZ: return flag(w, units::bit::kHiZ);
    case Setting::Saver: return flag(w, units::bit::kSessionSaver);
    case Setting::Harmonics: return OscArg::integer(static_cast<std::int32_t>(cw::harmonics(w)));
    case Setting::Model: return OscArg::text(modelText(u.image, c));
    case Setting::ChannelName: return OscArg::text(trimmed(u.image.channelName(c)));
    case Setting::Link: return OscArg::text(linkText(u.bus[static_cast<std::size_t>(c)]));
    case Setting::Meter: return OscArg::real(u.meter[static_cast<std::size_t>(c)]);
    case Setting::Clip: return OscArg::integer(clipNumber(u.clip[static_cast<std::size_t>(c)]));
    case Setting::Clock: return OscArg::text(clockText(u.image));
    case Setting::UnitName: return OscArg::text(u.name);
    case Setting::Status: return OscArg::text(u.status);
    default: return OscArg::integer(0);
    }
}

std::vector<OscMessage> unitState(int unit, const UnitSnapshot& s) {
    std::vector<OscMessage> out;
    // Unit-wide settings use address channel -1 and read channel 0, which their values ignore.
    for (Setting setting : {Setting::UnitName, Setting::Clock, Setting::Status})
        out.push_back({addressOf({setting, unit, -1}), {valueOf(s, setting, 0)}});
    // Channel settings follow in channel order, each channel listing kChannelValues in their
    // order.
    for (int c = 0; c < kOscChannels; ++c)
        for (Setting setting : kChannelValues)
            out.push_back({addressOf({setting, unit, c}), {valueOf(s, setting, c)}});
    return out;
}

void appendChanges(int unit, const UnitSnapshot& before, const UnitSnapshot& now,
                   std::vector<OscMessage>& out) {
    for (Setting setting : {Setting::UnitName, Setting::Clock, Setting::Status}) {
        OscArg v = valueOf(now, setting, 0);
        if (!(v == valueOf(before, setting, 0))) out.push_back({addressOf({setting, unit, -1}), {std::move(v)}});
    }
    for (int c = 0; c < kOscChannels; ++c) {
        // Most polls change nothing: a channel whose word, names and bus are
        // the same is skipped without building its values.
        const auto i = static_cast<std::size_t>(c);
        if (before.image.channelWord(c) == now.image.channelWord(c) && before.bus[i] == now.bus[i] &&
            !units::wordsDiffer(before.image, now.image, units::word::modelName(c), 4) &&
            !units::wordsDiffer(before.image, now.image, units::word::channelName(c), 3))
            continue;
        // Old and new values are both built and compared, and only the differing ones are sent,
        // with the new value.
        for (Setting setting : kChannelValues) {
            OscArg v = valueOf(now, setting, c);
            if (!(v == valueOf(before, setting, c))) out.push_back({addressOf({setting, unit, c}), {std::move(v)}});
        }
    }
}

void appendMeters(int unit, const UnitSnapshot& s, std::vector<OscMessage>& out) {
    for (int c = 0; c < kOscChannels; ++c) {
        // Sent for every channel on every call, changed or not, as a meter message followed by a
        // clip message.
        out.push_back({addressOf({Setting::Meter, unit, c}), {valueOf(s, Setting::Meter, c)}});
        out.push_back({addressOf({Setting::Clip, unit, c}), {valueOf(s, Setting::Clip, c)}});
    }
}

}  // namespace quadrel::osc
