// Merging a word both sides changed, setting by setting, under the edit rules.
#include <gtest/gtest.h>

#include "units/parameter_image.h"
#include "units/setting_merge.h"

namespace quadrel::test {
namespace {

using units::Prefer;
namespace cw = units::channel_word;

constexpr std::uint32_t kBase = 0x80500;  // Mic, gain code 0, switches off
// Switch bits: phantom at 31, phase at 30 and high-pass at 29, the same positions the switch test
// checks.
constexpr std::uint32_t kPhantom = 1u << 31, kHighPass = 1u << 29, kPhase = 1u << 30;
constexpr std::uint32_t gain(std::uint32_t code) { return code; }
// The input field is bits 13–14. digi writes 2 and line writes 1 there, and kBase holds 0 (Mic).
constexpr std::uint32_t digi(std::uint32_t w) { return (w & ~(3u << 13)) | (2u << 13); }
constexpr std::uint32_t line(std::uint32_t w) { return (w & ~(3u << 13)) | (1u << 13); }
// The harmonics value starts at bit 20.
constexpr std::uint32_t harmonics(std::uint32_t v) { return v << 20; }

TEST(SettingMerge, EachSettingTakesTheSideThatChangedIt) {
    const std::size_t channelWord = units::word::channel(1);
    struct Case {
        const char* what;
        std::uint32_t ours, theirs;
        Prefer prefer;
        std::uint32_t merged;
    };
    // Each case is a three-way merge against kBase. A setting only one side changed takes that
    // side's value, a setting both changed takes the preferred side's, and a change both sides
    // made alike is kept.
    for (const Case k : {
             Case{"our gain, their +48 V", kBase | gain(22), kBase | kPhantom, Prefer::Theirs, kBase | gain(22) | kPhantom},
             Case{"the same, the other preference", kBase | gain(22), kBase | kPhantom, Prefer::Ours, kBase | gain(22) | kPhantom},
             Case{"both the gain: theirs preferred", kBase | gain(22), kBase | gain(30), Prefer::Theirs, kBase | gain(30)},
             Case{"both the gain: ours preferred", kBase | gain(22), kBase | gain(30), Prefer::Ours, kBase | gain(22)},
             Case{"only ours changed", kBase | kPhase, kBase, Prefer::Theirs, kBase | kPhase},
             Case{"only theirs changed", kBase, kBase | kPhase, Prefer::Ours, kBase | kPhase},
             Case{"both the same change", kBase | kPhase, kBase | kPhase, Prefer::Theirs, kBase | kPhase},
             // The rules: no high-pass on Digi, no harmonics on Line; the
             // setting gives way to the side that chose the input.
             Case{"their Digi, our high-pass", kBase | kHighPass, digi(kBase), Prefer::Ours, digi(kBase)},
             Case{"our Digi, their high-pass", digi(kBase), kBase | kHighPass, Prefer::Theirs, digi(kBase)},
             Case{"their Line, our harmonics", kBase | harmonics(5), line(kBase), Prefer::Ours, line(kBase)},
             Case{"our Line and gain, their phase", line(kBase) | gain(3), kBase | kPhase, Prefer::Theirs,
                  line(kBase) | gain(3) | kPhase},
         }) {
        // In the rule cases the side that chose the input wins over the other side's conflicting
        // switch or harmonics, even against the preference, while unrelated settings still merge.
        EXPECT_EQ(units::mergeBySetting(channelWord, kBase, k.ours, k.theirs, k.prefer), k.merged) << k.what;
    }
}

TEST(SettingMerge, TheUnitWordMergesClockAndRateOtherWordsWhole) {
    // Ours sets the external clock with source 3 (0x0B) and theirs sets rate field 3 at bit 4
    // (0x30), so merged setting by setting the word is 0x3B.
    const std::uint32_t base = 0x00;
    const std::uint32_t externalWord = 0x0B;  // external clock, source 3
    const std::uint32_t rate96 = 3u << 4;
    EXPECT_EQ(units::mergeBySetting(units::word::kUnit, base, externalWord, rate96, Prefer::Theirs),
              externalWord | rate96);
    EXPECT_TRUE(units::mergesBySetting(units::word::channel(3)));
    EXPECT_FALSE(units::mergesBySetting(units::word::kUnitLink));
    // The unit-link word is not split into settings, so the preferred side's whole word wins, even
    // though the two sides changed different bits.
    EXPECT_EQ(units::mergeBySetting(units::word::kUnitLink, 0, 0x0100, 0x0001, Prefer::Theirs), 0x0001u);
    EXPECT_EQ(units::mergeBySetting(units::word::kUnitLink, 0, 0x0100, 0x0001, Prefer::Ours), 0x0100u);
    // Ties the test's digi() encoding to the library's reading of the input field.
    EXPECT_EQ(cw::input(digi(kBase)), units::Input::Digi);
}

}  // namespace
}  // namespace quadrel::test
