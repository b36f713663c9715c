/*
 * Parses and builds the OSC bridge's text addresses: "/quadrel/units", "/quadrel/subscribe",
 * "/quadrel/<unit>/<setting>" and "/quadrel/<unit>/<channel>/<setting>". parseAddress splits the
 * path at slashes, checks the root, turns the 1-based unit and channel positions into 0-based
 * indices in a Target and looks the last word up in one of two name tables; a refusal carries a
 * reason text instead of a Target. addressOf goes the other way through settingName and the same
 * tables, so each name is spelled in one place.
 */
#include "bridge/osc/osc_address.h"

#include <vector>

#include "platform/number_text.h"

namespace quadrel::osc {

namespace {

constexpr std::string_view kRoot = "quadrel";

struct Name {
    std::string_view text;
    Setting setting;
};

constexpr Name kChannelNames[] = {
    {"gain", Setting::Gain},           {"input", Setting::Input},     {"phantom", Setting::Phantom},
    {"phase", Setting::Phase},         {"highpass", Setting::HighPass}, {"hiz", Setting::HiZ},
    {"saver", Setting::Saver},         {"harmonics", Setting::Harmonics}, {"model", Setting::Model},
    {"name", Setting::ChannelName},    {"link", Setting::Link},       {"reset", Setting::Reset},
    {"identify", Setting::Identify},   {"meter", Setting::Meter},     {"clip", Setting::Clip}};

constexpr Name kUnitNames[] = {
    {"clock", Setting::Clock}, {"name", Setting::UnitName}, {"status", Setting::Status}};

// Empty segments are kept, so "quadrel//gain" yields three parts with an empty middle one, and a
// trailing slash yields an empty last part; "quadrel/2/gain" yields {"quadrel", "2", "gain"}.
std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        path.remove_prefix(slash + 1);
    }
}

// 1..max as plain decimal digits ("01" and "+1" are not positions).
std::optional<int> position(std::string_view text, int max) {
    // The first-digit check rejects "0", "01" and "+1" before parsing; "33" with max 32 passes it
    // and is refused by the range check.
    if (text.empty() || text[0] < '1' || text[0] > '9') return std::nullopt;
    const auto v = platform::parseNumber<int>(text);
    if (!v || *v < 1 || *v > max) return std::nullopt;
    return *v;
}

ParsedAddress refused(std::string why) { return ParsedAddress{std::nullopt, std::move(why)}; }

}  // namespace

ParsedAddress parseAddress(std::string_view path) {
    if (path.empty() || path[0] != '/') return refused("an address starts with /");
    const std::vector<std::string_view> parts = split(path.substr(1));
    if (parts.empty() || parts[0] != kRoot) return refused("unknown address");
    // Two parts are the root and one word, so only the address-wide settings fit here and carry -1
    // for both unit and channel.
    if (parts.size() == 2) {
        if (parts[1] == "units") return ParsedAddress{Target{Setting::Units, -1, -1}, {}};
        if (parts[1] == "subscribe") return ParsedAddress{Target{Setting::Subscribe, -1, -1}, {}};
        return refused("unknown address");
    }
    if (parts.size() != 3 && parts.size() != 4) return refused("unknown address");
    // A position of 2 is stored as unit index 1.
    const auto unit = position(parts[1], kMaxOscUnits);
    if (!unit) return refused("the unit is 1 to 32");
    if (parts.size() == 3) {
        for (const Name& n : kUnitNames)
            if (parts[2] == n.text) return ParsedAddress{Target{n.setting, *unit - 1, -1}, {}};
        return refused("unknown unit setting");
    }
    const auto channel = position(parts[2], kOscChannels);
    if (!channel) return refused("the channel is 1 to 4");
    for (const Name& n : kChannelNames)
        if (parts[3] == n.text) return ParsedAddress{Target{n.setting, *unit - 1, *channel - 1}, {}};
    return refused("unknown channel setting");
}

std::string_view settingName(Setting setting) {
    for (const Name& n : kChannelNames)
        if (n.setting == setting) return n.text;
    for (const Name& n : kUnitNames)
        if (n.setting == setting) return n.text;
    return setting == Setting::Subscribe ? "subscribe" : "units";
}

std::string addressOf(const Target& t) {
    std::string path = "/quadrel/";
    // Indices of -1 are left out: Target{Gain, 1, 0} gives "/quadrel/2/1/gain", and Target{Units,
    // -1, -1} gives "/quadrel/units".
    if (t.unit >= 0) path += std::to_string(t.unit + 1) + "/";
    if (t.channel >= 0) path += std::to_string(t.channel + 1) + "/";
    return path += settingName(t.setting);
}

// Counts on every channel setting being declared at or before Clip in Setting, and every other
// setting after it.
bool isChannelSetting(Setting s) { return s <= Setting::Clip; }

bool isReadOnly(Setting s) {
    return s == Setting::Meter || s == Setting::Clip || s == Setting::Status || s == Setting::Units;
}

bool isAction(Setting s) { return s == Setting::Reset || s == Setting::Identify; }

}  // namespace quadrel::osc
