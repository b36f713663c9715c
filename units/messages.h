// The main window's private messages, by name: every one any layer posts or
// handles is here, with what its two parameters carry. Then the plug-in event
// codes that travel with kChannelChanged (the pipe parameter numbers, which
// the pipe server ties to bridge::param) and the poll timer's id. The numbers
// are fixed: the pipe, the panels and the jobs all speak them.
#pragma once

#include <cstdint>

namespace quadrel::units {

namespace msg {
inline constexpr std::uint32_t kButtonPressed = 40000;  // (control id, control tag)
inline constexpr std::uint32_t kKnobTurned = 40001;     // (knob id, packed KnobTurned: tag, delta)
inline constexpr std::uint32_t kKnobReleased = 40002;   // (knob id, control tag)
inline constexpr std::uint32_t kLinkAssigned = 40004;     // (global channel, bus)
inline constexpr std::uint32_t kAbsoluteLinkChange = 40005;  // (global channel, bus 1-8)
inline constexpr std::uint32_t kChannelChanged = 40006;   // (event code, global channel)
inline constexpr std::uint32_t kRelativeLinkChange = 40007;  // (global channel, bus 9-16)
inline constexpr std::uint32_t kPipeInput = 40009;         // (the three bytes received, packed)
inline constexpr std::uint32_t kModelListRequest = 40011;  // (global channel that asked)
// The emulation jobs of a unit panel (unit index).
inline constexpr std::uint32_t kLoadSingleEmulation = 33052;
inline constexpr std::uint32_t kRemoveSingleEmulation = 33053;
inline constexpr std::uint32_t kRestoreAllEmulations = 32781;
inline constexpr std::uint32_t kBackupAllEmulations = 40016;
// The firmware update with auto-start (1), from the version check's Yes.
// The same number as the menu command "Update Quadrel firmware...".
inline constexpr std::uint32_t kUpdateFirmwareRequest = 32782;
// A unit's set-up ended while the window went on (unit index): its firmware
// version notice, given from the queue rather than inside the poll tick.
inline constexpr std::uint32_t kFirmwareVersionNotice = 32783;
// The remote control's server thread has a request waiting.
inline constexpr std::uint32_t kOscInput = 40120;
}  // namespace msg

// Event codes of kChannelChanged: the pipe parameter a change goes out as,
// and kForgetChannel (the bridge forgets what it last sent for the channel).
namespace event {
inline constexpr std::int64_t kEmulationPage = 0;
inline constexpr std::int64_t kModel = 1;
inline constexpr std::int64_t kGain = 2;
inline constexpr std::int64_t kInput = 3;
inline constexpr std::int64_t kHarmonics = 4;
inline constexpr std::int64_t kSwitches = 5;
inline constexpr std::int64_t kPhantom = 6;
inline constexpr std::int64_t kLinkChanged = 10;
inline constexpr std::int64_t kSessionSaver = 11;
inline constexpr std::int64_t kMeter = 12;
inline constexpr std::int64_t kClip = 14;
inline constexpr std::int64_t kSessionSaverIndicator = 15;
inline constexpr std::int64_t kForgetChannel = 100;
}  // namespace event

inline constexpr int kPollTimerId = 116;
inline constexpr int kPollPeriodMs = 100;

}  // namespace quadrel::units
