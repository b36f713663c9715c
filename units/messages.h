// Numbers of the main window's private messages, the plug-in event codes that
// travel with 40006, and the poll timer's id. Fixed: the pipe, the panels and
// the jobs all speak them.
#pragma once

#include <cstdint>

namespace quadrel::units {

namespace msg {
inline constexpr std::uint32_t kButtonPressed = 40000;
inline constexpr std::uint32_t kKnobTurned = 40001;
inline constexpr std::uint32_t kKnobReleased = 40002;
inline constexpr std::uint32_t kLinkAssigned = 40004;     // (global channel, bus)
inline constexpr std::uint32_t kAbsoluteLinkChange = 40005;  // (global channel, bus 1-8)
inline constexpr std::uint32_t kChannelChanged = 40006;   // (event code, global channel)
inline constexpr std::uint32_t kRelativeLinkChange = 40007;  // (global channel, bus 9-16)
inline constexpr std::uint32_t kPipeInput = 40009;
inline constexpr std::uint32_t kModelListRequest = 40011;
inline constexpr std::uint32_t kLoadSingleEmulation = 33052;
inline constexpr std::uint32_t kRemoveSingleEmulation = 33053;
inline constexpr std::uint32_t kRestoreAllEmulations = 32781;
inline constexpr std::uint32_t kBackupAllEmulations = 40016;
}  // namespace msg

// Event codes of 40006.
namespace event {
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
}  // namespace event

inline constexpr int kPollTimerId = 116;
inline constexpr int kPollPeriodMs = 100;

}  // namespace quadrel::units
