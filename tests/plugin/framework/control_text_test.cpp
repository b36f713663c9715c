// Texts of controls: names and values for narrow displays, and typed text
// back to control values.
#include <gtest/gtest.h>

#include <optional>

#include "plugin/framework/control.h"
#include "plugin/framework/value_text.h"

namespace quadrel::plugin::framework {
namespace {

TEST(ControlNames, TheLongestNameThatFits) {
    // The name holds newline-separated alternatives, longest first. name(width) takes the first
    // one that fits. Below the shortest (4 characters), it cuts that one, so width 2 gives "Se"
    // and width 0 gives "".
    OnOffControl sess(fourCharCode("sess"), "Session Saver\nSess Saver\nSesSvr\nSesS", false);
    const std::pair<int, std::string> cases[] = {
        {31, "Session Saver"}, {13, "Session Saver"}, {12, "Sess Saver"}, {6, "SesSvr"},
        {5, "SesS"},           {4, "SesS"},           {2, "Se"},          {0, ""},
    };
    for (const auto& [width, name] : cases) EXPECT_EQ(sess.name(width), name) << width;
    // At width 10 the 15-character first entry is too long, so "Quadrel" (7) is taken. The empty
    // entries after it are never reached.
    EXPECT_EQ(nameForWidth("Quadrel Plug-In\nQuadrel\nQuadrel\n\n", 10), "Quadrel");
}

TEST(DiscreteText, ValueTextsCutToTheWidth) {
    DiscreteControl input(fourCharCode("ipty"), "Input", "Mic\nLine\nDigi", 0);
    // valueOf(1) is the control value for the second entry. At width 2, "Line" is cut to "Li"
    // rather than replaced.
    EXPECT_EQ(input.displayText(input.valueOf(1), 8), "Line");
    EXPECT_EQ(input.displayText(input.valueOf(1), 2), "Li");
    EXPECT_EQ(input.displayText(input.valueOf(2), 0), "");
    // valueText takes an index, not a control value. Indices outside 0..2 show "?".
    EXPECT_EQ(input.valueText(3, 8), "?");
    EXPECT_EQ(input.valueText(-1, 8), "?");
    EXPECT_EQ(input.numberOfSteps(), 3);
}

TEST(DiscreteText, TypedTextFindsTheFirstEntryWithoutRegardToCase) {
    // The lookup ignores case and takes the first match, so "r1" finds "R1" at index 2 ahead of
    // the exact "r1" at index 4. "R" matches nothing, so prefixes are not accepted.
    DiscreteControl link(fourCharCode("link"), "Link", "F1\nF2\nR1\n--\nr1", 3);
    EXPECT_EQ(link.valueFromText("r1"), link.valueOf(2));
    EXPECT_EQ(link.valueFromText("--"), link.valueOf(3));
    EXPECT_EQ(link.valueFromText("R"), std::nullopt);
    EXPECT_EQ(link.valueFromText(""), std::nullopt);
}

TEST(DiscreteText, TheControlKeepsItsValuesInOneForm) {
    DiscreteControl harm(fourCharCode("harm"), "Harmonics", "0\n1\n2\n3", 0);
    // A value 12345 above step 2 of four is stored as step 2's exact control value.
    harm.setValue(discreteToControl(2, 4) + 12345);
    EXPECT_EQ(harm.value(), discreteToControl(2, 4));
    OnOffControl phan(fourCharCode("phan"), "+48V", false);
    EXPECT_EQ(phan.value(), kControlMin);
    // Off is kControlMin, and inverting it bit for bit gives kControlMax, which reads as on.
    phan.setValue(~phan.value());
    EXPECT_TRUE(phan.isOn());
    EXPECT_EQ(phan.displayText(phan.value(), 4), "On");
}

TEST(ContinuousText, DisplayFallsBackToTheBareNumberThenAStar) {
    // Bipolar -10..32 dB. "-10 dB" needs 6 characters. At 5 and 3 the unit is dropped, leaving
    // "-10". Below 3 a "*" shows that no number fits, and width 0 gives "".
    ContinuousControl gain(fourCharCode("gain"), "Gain", {-10, 32}, 0, "dB");
    const ControlValue minus10 = gain.valueOfUnits(-10);
    const std::pair<int, std::string> cases[] = {
        {10, "-10 dB"}, {6, "-10 dB"}, {5, "-10"}, {3, "-10"}, {2, "*"}, {0, ""},
    };
    for (const auto& [width, text] : cases) EXPECT_EQ(gain.displayText(minus10, width), text) << width;
    // "16 dB" is 5 characters, so at width 4 only the bare "16" is shown.
    EXPECT_EQ(gain.displayText(gain.valueOfUnits(16), 4), "16");
}

TEST(ContinuousText, TypedNumbersAreClampedAndRoundedToWholeUnits) {
    // Typed values are clamped to 14..80 (200→80, -3→14) and rounded to whole units (40.5→41). The
    // unit may be attached or spaced, in any case, with outer spaces and a plus sign. Another
    // unit, an inner space or a doubled sign is refused.
    ContinuousControl gain(fourCharCode("gain"), "Gain", {14, 80}, 14, "dB");
    struct Case {
        const char* text;
        std::optional<int> units;
    } cases[] = {
        {"40", 40},    {"40 dB", 40}, {"40dB", 40},     {" +40 db ", 40}, {"40.5", 41},
        {"200", 80},   {"-3", 14},    {".5e", std::nullopt}, {"dB", std::nullopt},
        {"", std::nullopt}, {"40 Hz", std::nullopt}, {"4 0", std::nullopt}, {"--4", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = gain.valueFromText(c.text);
        if (!c.units) {
            EXPECT_EQ(value, std::nullopt) << c.text;
        } else {
            ASSERT_TRUE(value) << c.text;
            EXPECT_EQ(gain.unitsOf(*value), *c.units) << c.text;
        }
    }
}

// Control value 0 is 47 dB, the middle of the linear 14..80 range. After setRange the stored value
// stays 0, which in the bipolar -10..32 range reads as 0 units, with 43 whole steps from -10 to
// 32.
TEST(ContinuousText, ARangeChangeKeepsTheControlValue) {
    ContinuousControl gain(fourCharCode("gain"), "Gain", {14, 80}, 14, "dB");
    gain.setValue(0);
    EXPECT_EQ(gain.units(), 47);
    gain.setRange({-10, 32});
    EXPECT_EQ(gain.value(), 0);
    EXPECT_EQ(gain.units(), 0);
    EXPECT_EQ(gain.numberOfSteps(), 43);
}

// parseNumberText accepts a plus sign, surrounding spaces and a trailing dot ("7."), but no
// exponent, so "1e3" is refused.
TEST(NumberParser, Forms) {
    struct Case {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"12", 12.0},  {"-3.5", -3.5}, {"+6", 6.0},      {".25", 0.25}, {"7.", 7.0},
        {"  9  ", 9.0}, {"1.2.3", std::nullopt}, {"+", std::nullopt}, {"x1", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseNumberText(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace quadrel::plugin::framework
