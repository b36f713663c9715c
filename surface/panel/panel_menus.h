// The unit panel's popup menus — input, sample rate, clock source, Channel
// Setup and System Setup — with the commands their items return and what a
// command means. (The Link Bus and MODELS menus live with linking and the
// model catalogue.)
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "units/parameter_image.h"
#include "units/shell.h"

namespace quadrel::surface::menu {

inline constexpr int kLoadChannelSettings = 32850;
inline constexpr int kSaveChannelSettings = 32851;
inline constexpr int kLoadUnitSettings = 32852;
inline constexpr int kSaveUnitSettings = 32853;
inline constexpr int kFirstSampleRate = 32860;   // + rate index 0-5
inline constexpr int kClockInternal = 32870;
inline constexpr int kClockUnterminated = 32871;
inline constexpr int kClockTerminated = 32872;
inline constexpr int kClockAes = 32873;
inline constexpr int kClockAdat = 32874;
inline constexpr int kClockEthersound = 32875;
inline constexpr int kInputMic = 32880;
inline constexpr int kInputLine = 32881;
inline constexpr int kFirstDigitalSource = 32900;  // + source 0-17

// "Load Channel Settings...", "Save Channel Settings...".
std::vector<units::MenuItem> channelSetupItems();
// "44.1 kHz" ... "192  kHz", the current rate checked.
std::vector<units::MenuItem> sampleRateItems(std::uint32_t rateIndex);
// "INTERNAL", "Unterminated", "75 Ohm terminated", "AES", "ADAT",
// "ETHERSOUND", the current choice checked.
std::vector<units::MenuItem> clockSourceItems(std::uint32_t unitWord);
// Load/Save Unit Settings, Sample Rate, Clock Source and Emulations.
std::vector<units::MenuItem> systemSetupItems(std::uint32_t unitWord);

// The input menu for a channel word at a sample-rate index 0-5: "Mic",
// "Line" and "Digi" with "Ethersound", "ADAT" and "AES" submenus; 8, 4 or 2
// Ethernet and ADAT sources by rate. nullopt above index 5 (no menu then).
std::optional<std::vector<units::MenuItem>> inputItems(std::uint32_t channelWord,
                                                       std::uint32_t rateIndex);

// What an input command chooses.
struct InputChoice {
    units::Input input = units::Input::Mic;
    std::uint32_t source = 0;
};
std::optional<InputChoice> inputOfCommand(int command);
// The rate index of a sample-rate command.
std::optional<std::uint32_t> rateOfCommand(int command);
// A clock command: external or not, and the source.
struct ClockChoice {
    bool external = false;
    std::uint32_t source = 0;
};
std::optional<ClockChoice> clockOfCommand(int command);

}  // namespace quadrel::surface::menu
