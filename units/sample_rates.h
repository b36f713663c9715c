// The unit's six sample rates, by the index that bits 4-6 of the unit word
// and the models' availability bytes use: the number as people type and read
// it, and the item of the Sample Rate popup.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quadrel::units {

struct SampleRate {
    const char* number;    // kHz: "44.1"
    const char* menuText;  // the popup's item: "44.1 kHz"
};

inline constexpr std::array<SampleRate, 6> kSampleRates = {{
    {"44.1", "44.1 kHz"},
    {"48", "48 kHz"},
    {"88.2", "88.2 kHz"},
    {"96", "96 kHz"},
    {"176.4", "176.4 kHz"},
    {"192", "192  kHz"},
}};

// The index of a rate typed as its number ("96"); nullopt for anything else.
constexpr std::optional<std::uint32_t> sampleRateIndexOf(std::string_view number) {
    for (std::uint32_t i = 0; i < kSampleRates.size(); ++i)
        if (number == kSampleRates[i].number) return i;
    return std::nullopt;
}

// "96 kHz"; an index beyond the six as "rate index 7".
inline std::string sampleRateText(std::uint32_t index) {
    if (index < kSampleRates.size()) return std::string(kSampleRates[index].number) + " kHz";
    return "rate index " + std::to_string(index);
}

}  // namespace quadrel::units
