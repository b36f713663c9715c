// The address space: every name, and the paths that are not in it.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "bridge/osc/osc_address.h"
#include "bridge/osc/osc_allowed.h"
#include "bridge/osc/osc_values.h"
#include "tests/bridge/osc/read_file.h"

namespace quadrel::osc {
namespace {

// Each path must parse to a target whose unit and channel are zero-based (path unit 32, channel 4
// gives 31 and 3), with -1 where the path has no such segment, and addressOf must print the target
// back as exactly the same text. Together the cases check that parsing and printing are inverses
// over every setting name.
TEST(OscAddress, EveryNameParsesAndPrintsBack) {
    const struct {
        const char* path;
        Setting setting;
        int unit, channel;
    } cases[] = {
        {"/quadrel/1/1/gain", Setting::Gain, 0, 0},         {"/quadrel/32/4/input", Setting::Input, 31, 3},
        {"/quadrel/2/3/phantom", Setting::Phantom, 1, 2},   {"/quadrel/2/3/phase", Setting::Phase, 1, 2},
        {"/quadrel/2/3/highpass", Setting::HighPass, 1, 2}, {"/quadrel/2/3/hiz", Setting::HiZ, 1, 2},
        {"/quadrel/2/3/saver", Setting::Saver, 1, 2},       {"/quadrel/2/3/harmonics", Setting::Harmonics, 1, 2},
        {"/quadrel/2/3/model", Setting::Model, 1, 2},       {"/quadrel/2/3/name", Setting::ChannelName, 1, 2},
        {"/quadrel/2/3/link", Setting::Link, 1, 2},         {"/quadrel/2/3/reset", Setting::Reset, 1, 2},
        {"/quadrel/2/3/identify", Setting::Identify, 1, 2}, {"/quadrel/2/3/meter", Setting::Meter, 1, 2},
        {"/quadrel/2/3/clip", Setting::Clip, 1, 2},         {"/quadrel/10/clock", Setting::Clock, 9, -1},
        {"/quadrel/10/name", Setting::UnitName, 9, -1},     {"/quadrel/10/status", Setting::Status, 9, -1},
        {"/quadrel/units", Setting::Units, -1, -1},         {"/quadrel/subscribe", Setting::Subscribe, -1, -1},
    };
    for (const auto& c : cases) {
        const ParsedAddress p = parseAddress(c.path);
        // ASSERT rather than EXPECT, because the checks below dereference the target; the parser's
        // error text is printed to show why the path failed.
        ASSERT_TRUE(p.target) << c.path << ": " << p.error;
        EXPECT_EQ(p.target->setting, c.setting) << c.path;
        EXPECT_EQ(p.target->unit, c.unit) << c.path;
        EXPECT_EQ(p.target->channel, c.channel) << c.path;
        EXPECT_EQ(addressOf(*p.target), c.path);
    }
}

// Every refused path yields no target and one exact reason. Unit numbers must be plain decimal
// ("01", "+1" and an empty segment are refused as units). Setting names are case-sensitive
// ("Gain"). A trailing slash or an extra segment makes the whole address unknown.
TEST(OscAddress, PathsOutsideTheSpaceSayWhy) {
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"", "an address starts with /"},       {"quadrel/1/1/gain", "an address starts with /"},
        {"/other/1/1/gain", "unknown address"}, {"/quadrel", "unknown address"},
        {"/quadrel/", "unknown address"},       {"/quadrel/error", "unknown address"},
        {"/quadrel/0/1/gain", "the unit is 1 to 32"}, {"/quadrel/33/1/gain", "the unit is 1 to 32"},
        {"/quadrel/01/1/gain", "the unit is 1 to 32"}, {"/quadrel/+1/1/gain", "the unit is 1 to 32"},
        {"/quadrel/x/gain", "the unit is 1 to 32"},   {"/quadrel/1/5/gain", "the channel is 1 to 4"},
        {"/quadrel/1/0/gain", "the channel is 1 to 4"}, {"/quadrel/1/1/volume", "unknown channel setting"},
        {"/quadrel/1/1/Gain", "unknown channel setting"}, {"/quadrel/1/gain", "unknown unit setting"},
        {"/quadrel/1/1/gain/", "unknown address"},    {"/quadrel/1/1/1/gain", "unknown address"},
        {"/quadrel//1/gain", "the unit is 1 to 32"},
    };
    for (const auto& c : cases) {
        const ParsedAddress p = parseAddress(c.path);
        // The reason is compared as exact text, so changing a parser message means changing this
        // table too.
        EXPECT_FALSE(p.target) << c.path;
        EXPECT_EQ(p.error, c.why) << c.path;
    }
}

// Buses 0 to 16 round-trip through text. Per the expectations, buses 1 to 8 print as their digit
// and 9 to 16 as R1 to R8 (11 gives "R3"), and a lower-case "r" is read too ("r8" gives 16).
TEST(OscAddress, LinkTextsAndBuses) {
    for (int bus = 0; bus <= 16; ++bus) EXPECT_EQ(busFromText(linkText(bus)), bus) << bus;
    EXPECT_EQ(linkText(3), "3");
    EXPECT_EQ(linkText(11), "R3");
    EXPECT_EQ(busFromText("r8"), 16);
    // "9", "R0" and "R9" fall outside 1-8 and R1-R8. "11" is not a bus text even though bus 11
    // exists, because that bus prints as "R3".
    for (const char* bad : {"", "9", "R0", "R9", "R", "11", "abs1", "none "})
        EXPECT_FALSE(busFromText(bad)) << bad;
}

TEST(OscAllowed, LoopbackAlwaysTheListOtherwise) {
    const Subnet local[] = {subnetOf(platform::Ipv4Address::fromOctets(192, 168, 7, 20), 24)};
    const auto at = [](int a, int b, int c, int d) {
        return platform::Ipv4Address::fromOctets(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                                 static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d));
    };
    const ParsedAllowed p = parseAllowed("local, 10.77.0.0/24 172.16.0.9", local);
    ASSERT_TRUE(p.allowed) << p.error;
    const struct {
        platform::Ipv4Address sender;
        bool served;
    } cases[] = {{at(127, 0, 0, 1), true},   {at(127, 9, 9, 9), true},    {at(192, 168, 7, 1), true},
                 {at(192, 168, 8, 1), false}, {at(10, 77, 0, 200), true}, {at(10, 77, 1, 1), false},
                 {at(172, 16, 0, 9), true},   {at(172, 16, 0, 10), false}, {at(8, 8, 8, 8), false}};
    for (const auto& c : cases) EXPECT_EQ(p.allowed->allows(c.sender), c.served) << c.sender.toString();

    const ParsedAllowed none = parseAllowed("", local);
    ASSERT_TRUE(none.allowed);
    EXPECT_FALSE(none.allowed->allows(at(192, 168, 7, 1)));
    // A /0 prefix matches every address.
    EXPECT_TRUE(parseAllowed("0.0.0.0/0", local).allowed->allows(at(8, 8, 8, 8)));
    // Each of these fails parsing as a whole: a prefix over 32, three octets, a host name, an
    // empty prefix and a non-numeric prefix.
    for (const char* bad : {"10.0.0.0/33", "10.0.0/24", "localhost", "10.0.0.1/", "10.0.0.1/x"})
        EXPECT_FALSE(parseAllowed(bad, local).allowed) << bad;
}

// The Open Stage Control session in docs/ speaks only addresses the server has.
TEST(OscAddress, TheSessionInDocsUsesOnlyAddressesOfTheSpace) {
    // The file is read from the source tree the build names, and the non-empty check keeps a
    // missing file from passing with no addresses checked.
    const std::string text = test::readWholeFile(std::string(QUADREL_SOURCE_DIR) + "/docs/osc/quadrel-unit1.json");
    ASSERT_FALSE(text.empty());
    // The pattern only sees addresses written as "address": "..." with one space after the colon,
    // so entries formatted any other way would go unchecked.
    const std::regex address("\"address\": \"([^\"]*)\"");
    std::set<std::string> seen;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), address); it != std::sregex_iterator(); ++it) {
        const std::string path = (*it)[1];
        EXPECT_TRUE(parseAddress(path).target) << path;
        seen.insert(path);
    }
    // The set counts each path once, so 1 means the session uses that address at least once.
    for (const char* wanted : {"/quadrel/1/1/gain", "/quadrel/1/4/gain", "/quadrel/1/2/phantom", "/quadrel/1/3/meter"})
        EXPECT_EQ(seen.count(wanted), 1u) << wanted;
}

}  // namespace
}  // namespace quadrel::osc
