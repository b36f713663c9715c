// The per-parameter wire values: what the server sends for each setting and
// what it accepts from the plug-in. Both tables live in the shared protocol so
// the two ends agree by construction.
#include <gtest/gtest.h>

#include <optional>

#include "bridge/pipe_protocol.h"

namespace quadrel::bridge {
namespace {

// One table row: the parameter, the value handed in, and the expected result, where `no` means the
// function refuses the value.
struct WireCase {
    int parameter;
    int in;
    std::optional<int> out;
};

// Lets the tables below write a refusal as `no` instead of `std::nullopt`.
constexpr std::optional<int> no = std::nullopt;

// Each parameter has its own accepted range, and some are shifted on the wire: phantom 0 and 1 go
// out as 64 and 65, link bus 0 goes out as 17 while 1 to 16 pass unchanged, and the session saver
// and both indicators go out one higher than given.
TEST(PipeWireValues, ServerEncodesWithinEachRange) {
    const WireCase cases[] = {
        {param::kEmulationPage, 0, 0}, {param::kEmulationPage, 127, 127}, {param::kEmulationPage, 128, no},
        {param::kEmulation, -1, no}, {param::kEmulation, 127, 127}, {param::kEmulation, 128, no},
        {param::kGain, 37, no}, {param::kGain, 38, 38}, {param::kGain, 104, 104}, {param::kGain, 105, no},
        {param::kInput, 2, 2}, {param::kInput, 3, no},
        {param::kHarmonics, 15, 15}, {param::kHarmonics, 16, no},
        {param::kSwitches, 7, 7}, {param::kSwitches, 8, no},
        {param::kPhantom, 0, 64}, {param::kPhantom, 1, 65}, {param::kPhantom, 2, no},
        {param::kLinkBus, 0, 17}, {param::kLinkBus, 1, 1}, {param::kLinkBus, 16, 16},
        {param::kLinkBus, 17, no}, {param::kLinkBus, -1, no},
        {param::kSessionSaver, 0, 1}, {param::kSessionSaver, 1, 2}, {param::kSessionSaver, 2, no},
        {param::kMeter, -1, no}, {param::kMeter, 0, 0}, {param::kMeter, 64, 64}, {param::kMeter, 65, no},
        {param::kClipIndicator, 0, 1}, {param::kClipIndicator, 1, 2}, {param::kClipIndicator, 2, 3},
        {param::kClipIndicator, 3, no},
        {param::kSessionSaverIndicator, 0, 1}, {param::kSessionSaverIndicator, 1, 2},
        {param::kSessionSaverIndicator, 2, no},
        // Never sent this way.
        {param::kRequest, 0, no}, {param::kReset, 1, no}, {param::kPresence, 2, no}, {param::kClaim, 1, no},
        {16, 0, no}, {-1, 0, no},
    };
    // Each optional is compared whole, so a refusal where a value was expected fails, and the
    // reverse fails too.
    for (const WireCase& c : cases)
        EXPECT_EQ(encodeToPlugin(c.parameter, c.in), c.out) << "parameter " << c.parameter << " value " << c.in;
}

// Decoding is not the mirror of encoding: request, reset, presence and claim are taken only from
// the plug-in, any meter value is refused, and each indicator accepts only 1, which decodes to 0.
TEST(PipeWireValues, ServerDecodesOnlyValidValuesFromThePlugin) {
    const WireCase cases[] = {
        {param::kEmulationPage, 127, 127}, {param::kEmulation, 0, 0}, {param::kEmulation, 127, 127},
        {param::kGain, 37, no}, {param::kGain, 38, 38}, {param::kGain, 104, 104}, {param::kGain, 105, no},
        {param::kInput, 0, 0}, {param::kInput, 2, 2}, {param::kInput, 3, no},
        {param::kHarmonics, 15, 15}, {param::kHarmonics, 16, no},
        {param::kSwitches, 7, 7}, {param::kSwitches, 8, no},
        {param::kPhantom, 63, no}, {param::kPhantom, 64, 0}, {param::kPhantom, 65, 1}, {param::kPhantom, 66, no},
        {param::kPhantom, 1, no},
        {param::kRequest, 0, 0}, {param::kRequest, 1, 1}, {param::kRequest, 2, no},
        {param::kReset, 0, no}, {param::kReset, 1, 1}, {param::kReset, 2, no},
        {param::kPresence, 0, no}, {param::kPresence, 1, 1}, {param::kPresence, 2, 2},
        {param::kPresence, 63, 63}, {param::kPresence, 64, 64}, {param::kPresence, 65, no},
        {param::kLinkBus, 0, no}, {param::kLinkBus, 1, 1}, {param::kLinkBus, 16, 16},
        {param::kLinkBus, 17, 0},  // no link: clears the link
        {param::kLinkBus, 18, no},
        {param::kSessionSaver, 0, no}, {param::kSessionSaver, 1, 0}, {param::kSessionSaver, 2, 1},
        {param::kSessionSaver, 3, no},
        {param::kMeter, 0, no}, {param::kMeter, 64, no},  // a meter from the plug-in changes nothing
        {param::kClaim, claim::kClaim, claim::kClaim}, {param::kClaim, claim::kRelease, claim::kRelease},
        {param::kClipIndicator, 1, 0}, {param::kClipIndicator, 2, no}, {param::kClipIndicator, 0, no},
        {param::kSessionSaverIndicator, 1, 0}, {param::kSessionSaverIndicator, 2, no},
        {16, 0, no},
    };
    for (const WireCase& c : cases)
        EXPECT_EQ(decodeFromPlugin(c.parameter, c.in), c.out) << "parameter " << c.parameter << " value " << c.in;
}

TEST(PipeWireValues, WhatTheServerSendsComesBackAsTheSameSetting) {
    // The settings both ends change: every value the server may send is
    // accepted from the plug-in as the same decoded value.
    for (int parameter : {param::kEmulationPage, param::kEmulation, param::kGain, param::kInput, param::kHarmonics,
                          param::kSwitches, param::kPhantom, param::kLinkBus, param::kSessionSaver}) {
        // From -2 to 130 covers every range these parameters have and reaches past both ends, so
        // the values the encoder refuses are skipped rather than checked.
        for (int decoded = -2; decoded <= 130; ++decoded) {
            const auto wire = encodeToPlugin(parameter, decoded);
            if (!wire) continue;
            // The value field of a value message holds 7 bits, so any wire value outside 0 to 127
            // could not be sent intact.
            ASSERT_GE(*wire, 0);
            ASSERT_LE(*wire, 127);
            // Phantom shows the shift undone: decoded 1 is sent as 65, and 65 from the plug-in
            // decodes back to 1.
            EXPECT_EQ(decodeFromPlugin(parameter, *wire), decoded) << "parameter " << parameter;
        }
    }
}

// The wire gain is turned into a code counted from the bottom of the input's range. For mic, 38 to
// 104 gives codes 0 to 66. For line, 54 to 96 gives codes 0 to 42. Wire 53 is therefore code 15
// for mic but is refused for line.
TEST(PipeWireValues, GainFollowsTheInput) {
    struct GainCase {
        bool mic;
        int wire;
        std::optional<int> code;
    };
    const GainCase cases[] = {
        {true, 37, no}, {true, 38, 0}, {true, 53, 15}, {true, 104, 66}, {true, 105, no},
        {false, 38, no}, {false, 53, no}, {false, 54, 0}, {false, 96, 42}, {false, 97, no}, {false, 104, no},
    };
    for (const GainCase& c : cases)
        EXPECT_EQ(gainFromWire(c.mic, c.wire), c.code) << (c.mic ? "mic " : "line ") << c.wire;
    // Every code from 0 to the input's maximum must survive going to the wire and back, so
    // gainToWire and gainFromWire stay inverse over the whole range.
    for (int code = 0; code <= kMaxMicGainCode; ++code) EXPECT_EQ(gainFromWire(true, gainToWire(true, code)), code);
    for (int code = 0; code <= kMaxLineGainCode; ++code)
        EXPECT_EQ(gainFromWire(false, gainToWire(false, code)), code);
}

}  // namespace
}  // namespace quadrel::bridge
