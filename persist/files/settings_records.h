// What loading a settings record does to a unit, and the record a save
// writes: the scope word, the per-channel words cleared on load, the +48 V
// question, the saved image and the link bytes applied through the linking
// logic. These run after a file was read and accepted, so they never fail
// part-way; everything that can refuse a file happens before them.
// UI thread only.
#pragma once

#include <cstdint>

#include "persist/files/settings_units.h"
#include "units/linking.h"
#include "units/parameter_image.h"
#include "units/shell.h"

namespace quadrel::persist {

inline constexpr const char* kPhantomCaption = "Phantom Power";
// Project and unit loads ask without the final " ?", channel loads with it.
inline constexpr const char* kPhantomQuestion =
    "One or more of the channels you are trying to load was saved with the 48V setting "
    "ON.\nWould you like to load the channels with the new 48V settings";
inline constexpr const char* kPhantomChannelQuestion =
    "One or more of the channels you are trying to load was saved with the 48V setting "
    "ON.\nWould you like to load the channels with the new 48V settings ?";

inline constexpr std::uint32_t kPhantomBit = 1u << units::bit::kPhantom;
inline constexpr std::uint32_t kUnitScope = 0x00FF0000;        // byte 2 of the scope word
inline constexpr std::uint32_t kChannelScopeKeep = 0x11001111;  // kept by a channel save

// The byte-2 scope value of a channel file's record: the saved channel.
constexpr int scopeChannel(std::uint32_t scopeWord) {
    return static_cast<int>((scopeWord >> 16) & 0xFFu);
}

// A project record into unit `unit` (the project load's steps for one
// unit): byte 1 of the scope word and the per-channel words cleared, the
// +48 V question asked once when a channel of the record has it on (owner
// the main window), the record taken as the current and the whole saved
// image, phantom power put back on No, the record's link bytes applied to
// the four channels, the unit redrawn.
void applyProjectRecord(units::ParameterImage record, int unit, SettingsUnits& units,
                        units::Linking& linking, units::Shell& shell);

// A unit file's record into `unit`: as a project record, but the question
// has no owner window and only words 0-41 become the saved image.
void applyUnitRecord(units::ParameterImage record, int unit, SettingsUnits& units,
                     units::Linking& linking, units::Shell& shell);

// A channel file's record into channel `target` of `unit`: the saved
// channel's word (+48 V asked about, with " ?"), name and model slot, the
// unit words 9 and 43 and the scope word; the target's own per-channel word
// cleared; a linked target's bus re-applied from it so the others follow.
// False (nothing changed) when the record names no channel 0-3 or the
// target is out of range.
[[nodiscard]] bool applyChannelRecord(const units::ParameterImage& record, int unit, int target,
                                      SettingsUnits& units, units::Linking& linking,
                                      units::Shell& shell);

// Words 0-41 of the current image become words 0-41 of the saved image
// (what a unit file load or save takes as saved; the rest stays).
void markUnitWordsSaved(SettingsUnits& units, int unit);

// The record a project or unit file holds for `unit`: the current image
// with 0xFF in byte 2 of the scope word and the current link bytes.
units::ParameterImage unitRecordToSave(const SettingsUnits& units, const units::Linking& linking,
                                       int unit);
// The record a channel file of `channel` holds: the current image, its
// scope word cut to 0x11001111 with the channel number in byte 2, and the
// current link bytes of all four channels.
units::ParameterImage channelRecordToSave(const SettingsUnits& units,
                                          const units::Linking& linking, int unit, int channel);

}  // namespace quadrel::persist
