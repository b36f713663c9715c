// Control ids of the panel widgets, and the button behaviours. A control's
// tag is its unit index x 4 + channel (0-3); the notifications carry both.
#pragma once

namespace quadrel::surface::control {

inline constexpr int kSetup = 1;
inline constexpr int kHiZ = 2;
inline constexpr int kPhase = 3;
inline constexpr int kHighPass = 4;
inline constexpr int kSessionSaver = 5;
inline constexpr int kClipLed = 6;
inline constexpr int kPhantom = 7;
inline constexpr int kSessionSaverLed = 8;
inline constexpr int kSampleRateLeds = 9;
inline constexpr int kSystemSetup = 10;
inline constexpr int kExternal = 11;
inline constexpr int kLockLed = 12;
inline constexpr int kEdited = 13;
inline constexpr int kMultiUnitSetup = 16;
inline constexpr int kInputLed = 20;
inline constexpr int kGainKnob = 30;
inline constexpr int kHarmonicsKnob = 31;
// Text boxes. The master section's boxes share numbers with the knobs; they
// are told apart by where they live.
inline constexpr int kUnitNameBox = 30;
inline constexpr int kProgramNameBox = 31;
inline constexpr int kClockSourceBox = 32;
inline constexpr int kLinkBox = 40;
inline constexpr int kChannelNameBox = 41;
inline constexpr int kModelBox = 42;
inline constexpr int kGainValueBox = 43;
inline constexpr int kHarmonicsValueBox = 44;
inline constexpr int kLoadingSpinner = 80;

}  // namespace quadrel::surface::control

namespace quadrel::surface::behaviour {
inline constexpr int kNotSetUp = 400;     // acts as self-stepping
inline constexpr int kSelfStepping = 401;
inline constexpr int kNotifyOnly = 402;
}  // namespace quadrel::surface::behaviour
