// The remote control's command-line options and how they sit over the
// stored choice.
#include <gtest/gtest.h>

#include "surface/app/remote_control.h"

namespace quadrel::app {
namespace {

TEST(RemoteControlOptions, OursAreTakenTheRestLeft) {
    std::vector<std::string> args = {"-x", "--osc-port", "9100", "--osc-listen=0.0.0.0", "file"};
    std::string error;
    const auto o = takeRemoteControlOptions(args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 9100);
    EXPECT_EQ(o->listen, "0.0.0.0");
    EXPECT_EQ(args, (std::vector<std::string>{"-x", "file"}));

    // Each bad case pairs an input with the exact text expected in the error string.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {{{"--osc-port"}, "--osc-port needs a value"},
               {{"--osc-port", "0"}, "--osc-port: '0' is not a port (1-65535)"},
               {{"--osc-port=65536"}, "--osc-port: '65536' is not a port (1-65535)"},
               {{"--osc-port", "90x"}, "--osc-port: '90x' is not a port (1-65535)"},
               {{"--osc-listen", "localhost"}, "--osc-listen: 'localhost' is not an IPv4 address"},
               {{"--osc-listen"}, "--osc-listen needs a value"}};
    // c is a copy, so the call may edit c.args without touching the table; a refused parse must
    // return empty and fill in the reason.
    for (auto c : bad) {
        std::string why;
        EXPECT_FALSE(takeRemoteControlOptions(c.args, why)) << c.error;
        EXPECT_EQ(why, c.error);
    }
}

TEST(RemoteControlOptions, TheCommandLineWinsForTheRun) {
    // at renders a config as on/off plus address:port, so each case is one string comparison.
    const auto at = [](const RemoteControlConfig& c) {
        return std::string(c.on ? "on " : "off ") + c.listen.address.toString() + ":" + std::to_string(c.listen.port);
    };
    const persist::RemoteControlChoice off{};
    const persist::RemoteControlChoice everywhere{true, 8000, true, "local"};
    const persist::RemoteControlChoice loopback{true, 8000, false, "local"};
    const struct {
        persist::RemoteControlChoice stored;
        RemoteControlOptions options;
        const char* expected;
    } cases[] = {
        {off, {}, "off 127.0.0.1:9000"},
        {off, {9100, {}}, "on 127.0.0.1:9100"},
        {off, {{}, "10.0.0.2"}, "on 10.0.0.2:9000"},
        {everywhere, {}, "on 0.0.0.0:8000"},
        {loopback, {}, "on 127.0.0.1:8000"},
        {everywhere, {9100, {}}, "on 127.0.0.1:9100"},
        {everywhere, {9100, "10.0.0.2"}, "on 10.0.0.2:9100"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(resolveRemoteControl(c.stored, c.options)), c.expected);
}

}  // namespace
}  // namespace quadrel::app
