// The edit rules: every change the interface, a plug-in or a settings file
// makes to a channel or the unit goes through these, on a unit's current
// image. Values out of range are clamped, not refused; an edit the rules
// forbid (harmonics on Line, high-pass on Digi) changes nothing and returns
// false. The caller sets the unit's dirty flag (UnitController::edit does).
#pragma once

#include <cstdint>
#include <string_view>

#include "units/parameter_image.h"

namespace quadrel::units {

enum class Switch { HiZ, HighPass, Phase, Phantom, SessionSaver };

// Where a gain change came from: the knob and plug-ins clear the channel's
// session-saver indicator, a value typed into the gain box does not.
enum class GainSource { Knob, Plugin, Typed };

// Mic clears bits 13-14; Line sets 13 (the digital source stays); Digi sets 14
// and stores the source (0-17).
bool setInput(ParameterImage& image, int channel, Input input, std::uint32_t digitalSource = 0);
// Clamps to 14..80 dB (Mic) or -10..+32 dB (Line, Digi) and stores the code in
// the field of the current input.
bool setGain(ParameterImage& image, int channel, int db, GainSource source);
// 0..15; refused while the input is Line.
bool setHarmonics(ParameterImage& image, int channel, int value);
// High-pass is refused while the input is Digi; switching the session saver
// off clears the channel's indicator byte.
bool toggleSwitch(ParameterImage& image, int channel, Switch which);
// A catalogue model (name blank-padded to 12, id) or, with id 0, FLAT (four
// zero words).
bool setModel(ParameterImage& image, int channel, std::string_view name, std::uint32_t id);
bool setChannelName(ParameterImage& image, int channel, std::string_view name);
bool setUnitText(ParameterImage& image, std::string_view text);
// nullopt-like: `external` false chooses INTERNAL (bit 3 cleared, the last
// source kept); true sets bit 3 and the source (0-7).
bool setClock(ParameterImage& image, bool external, std::uint32_t source = 0);
bool setSampleRate(ParameterImage& image, std::uint32_t rateIndex);
// Clears session saver and its indicator, both gain codes, harmonics and bits
// 28-31, and the model slot; input, source and bits 24-26 stay.
bool resetChannel(ParameterImage& image, int channel);

}  // namespace quadrel::units
