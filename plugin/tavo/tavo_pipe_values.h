// Control values of a Tavo instance as pipe wire values, and back.
#pragma once

#include "plugin/tavo/tavo_controls.h"

namespace quadrel::plugin::tavo {

// Gain: mic decibels + 24 (38-104), line and digital decibels + 64 (54-96).
constexpr int gainOffset(int mode) { return mode == kMic ? 24 : 64; }
constexpr int gainToWire(int decibels, int mode) { return decibels + gainOffset(mode); }
constexpr int gainFromWire(int wire, int mode) { return wire - gainOffset(mode); }

constexpr int phantomToWire(int on) { return 64 + on; }
// Link Buss index 0-16 as 1-17 (17: no link).
constexpr int linkToWire(int index) { return index + 1; }
constexpr int linkFromWire(int wire) { return wire - 1; }
// Session Saver off/on as 1/2.
constexpr int sessionSaverToWire(int on) { return on + 1; }
constexpr int sessionSaverFromWire(int wire) { return wire - 1; }

}  // namespace quadrel::plugin::tavo
