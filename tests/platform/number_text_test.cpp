/*
 * Checks parseNumber: a value comes back only when the entire text is one number in range for the
 * requested type. Leading or trailing space, stray characters, a plus sign or overflow all give
 * nullopt. Unsigned types take decimal or a 0x/0X hex prefix, and signed types take a minus.
 * Floating types take fractions and exponents, but not inf, nan or hex floats.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quadrel::platform {
namespace {

TEST(NumberText, TheWholeTextMustBeTheNumber) {
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0u},          {"12", 12u},        {"0x1F", 31u},      {"0XfF", 255u},
        {"4294967295", 0xFFFFFFFFu},            {"12abc", {}},      {"abc", {}},
        {"", {}},           {" 12", {}},        {"12 ", {}},        {"0x", {}},
        {"-1", {}},         {"+1", {}},         {"4294967296", {}}, {"0x1G", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseNumber<std::uint32_t>(c.text), c.value) << c.text;
}

TEST(NumberText, SignedAndNarrowTypesKeepTheirRange) {
    EXPECT_EQ(parseNumber<int>("-5"), -5);
    EXPECT_EQ(parseNumber<std::uint8_t>("255"), 255);
    // 256 is above uint8_t's maximum of 255, so it is refused rather than wrapped to 0.
    EXPECT_EQ(parseNumber<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(parseNumber<int>("-"), std::nullopt);
}

TEST(NumberText, DecimalFractionsAreWholeTextsToo) {
    struct Case {
        std::string_view text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12", 12.0},    {"-0.5", -0.5},  {".25", 0.25},   {"2.5e1", 25.0}, {"1e+2", 100.0},
        {"12abc", {}},   {"12.5.1", {}},  {"", {}},        {" 1", {}},      {"1 ", {}},
        {"+1", {}},      {"-", {}},       {".", {}},       {"inf", {}},     {"nan", {}},
        {"0x1p3", {}},   {"1e999", {}},   {"1,5", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseNumber<double>(c.text), c.value) << c.text;
    // 1e39 is beyond float's largest finite value (about 3.4e38), so it is out of range for float
    // even though a double could hold it.
    EXPECT_EQ(parseNumber<float>("1e39"), std::nullopt);
}

}  // namespace
}  // namespace quadrel::platform
