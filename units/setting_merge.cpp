/*
 * Merges a 32-bit word that two sides changed, field by field. kChannelSettings splits a channel
 * word into ten bit fields, and kUnitSettings splits the unit word into three; both tables cover
 * all 32 bits. Any other word has no fields and is treated as one value. mergeBySetting builds the
 * result one field at a time, then applies the input rules on channel words. writeArrived uses the
 * same tables to judge whether a write reached the unit.
 */
#include "units/setting_merge.h"

#include <array>
#include <span>

#include "units/parameter_image.h"

namespace quadrel::units {

namespace {

// A bit field given as its lowest bit and its width, read and written through channel_word::field
// and withField.
struct Setting {
    int first;
    int count;
};

// One entry per setting; the input and its digital source are one setting
// (an input change sets both).
constexpr std::array<Setting, 10> kChannelSettings = {{
    {0, 7}, {7, 6}, {13, 7}, {20, 4}, {24, 3}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1},
}};
// Indices into kChannelSettings: entry 2 is the input (bits 13-19), entry 3 is harmonics (bits
// 20-23) and entry 7 is the high-pass switch (bit 29).
constexpr int kInputSetting = 2, kHarmonicsSetting = 3, kHighPassSetting = 7;
constexpr std::array<Setting, 3> kUnitSettings = {{{0, 4}, {4, 3}, {7, 25}}};

bool isChannelWord(std::size_t w) { return w >= word::channel(0) && w <= word::channel(kChannels - 1); }

// An empty span means the word is merged or compared whole.
std::span<const Setting> settingsOf(std::size_t w) {
    if (isChannelWord(w)) return kChannelSettings;
    if (w == word::kUnit) return kUnitSettings;
    return {};
}

std::uint32_t field(std::uint32_t w, Setting s) { return channel_word::field(w, s.first, s.count); }
std::uint32_t withField(std::uint32_t w, Setting s, std::uint32_t v) {
    return channel_word::withField(w, s.first, s.count, v);
}

}  // namespace

bool mergesBySetting(std::size_t w) { return !settingsOf(w).empty(); }

std::uint32_t mergeBySetting(std::size_t w, std::uint32_t base, std::uint32_t ours,
                             std::uint32_t theirs, Prefer prefer) {
    // For example, if the unit still holds base, ours wins; if only the unit moved, its word is
    // taken as it is.
    if (ours == theirs || theirs == base) return ours;
    if (ours == base) return theirs;
    const std::span<const Setting> settings = settingsOf(w);
    if (settings.empty()) return prefer == Prefer::Ours ? ours : theirs;

    // fromOurs is sized for the larger table, so the unit word uses only its first three entries.
    std::uint32_t merged = base;
    // Which side each setting came from: true when ours.
    std::array<bool, kChannelSettings.size()> fromOurs{};
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const Setting s = settings[i];
        const bool oursChanged = field(ours, s) != field(base, s);
        const bool theirsChanged = field(theirs, s) != field(base, s);
        // When neither side changed a field, theirs is taken, which equals base. For example, with
        // base gain 5, ours 6 and theirs 5, ours is taken; when both changed it, prefer decides.
        const bool takeOurs =
            oursChanged && (!theirsChanged || prefer == Prefer::Ours);
        fromOurs[i] = takeOurs;
        merged = withField(merged, s, field(takeOurs ? ours : theirs, s));
    }
    if (!isChannelWord(w)) return merged;

    // The edit rules: no high-pass filter on Digi, no harmonics on Line. A
    // setting the rule forbids gives way to the side that chose the input.
    const Setting input = kChannelSettings[kInputSetting];
    // When neither side changed the input, fromOurs is false, so theirs is used, and its input
    // equals base.
    const std::uint32_t inputSide = fromOurs[kInputSetting] ? ours : theirs;
    auto giveWay = [&](int setting) {
        const Setting s = kChannelSettings[static_cast<std::size_t>(setting)];
        // A forbidden field is replaced only when it came from the other side than the input. It
        // then takes the input side's value for that field.
        if (fromOurs[static_cast<std::size_t>(setting)] != fromOurs[kInputSetting])
            merged = withField(merged, s, field(inputSide, s));
    };
    // Only the low two bits of the input field are read as the Input.
    const auto in = static_cast<Input>(channel_word::field(merged, input.first, 2));
    if (in == Input::Digi) giveWay(kHighPassSetting);
    if (in == Input::Line) giveWay(kHarmonicsSetting);
    return merged;
}

// For example, a write that moved gain from 3 to 4 counts as arrived if gain is now 4, even when
// another field differs from tried.
bool writeArrived(std::size_t w, std::uint32_t before, std::uint32_t tried, std::uint32_t now) {
    const std::span<const Setting> settings = settingsOf(w);
    if (settings.empty()) return now == tried;
    for (const Setting s : settings)
        if (field(tried, s) != field(before, s) && field(now, s) == field(tried, s)) return true;
    return false;
}

}  // namespace quadrel::units
