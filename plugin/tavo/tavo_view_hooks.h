// What a Tavo instance tells its editor's views beyond redrawing them. The
// editor's view classes implement these next to framework::View; the
// instance finds its views by ID and talks to those that do.
#pragma once

#include <cstdint>

#include "plugin/framework/meter.h"

namespace quadrel::plugin {

// The meter view 'mtr1'.
class LevelIndicator {
public:
    virtual ~LevelIndicator() = default;
    virtual void showReading(const framework::MeterReading& reading) = 0;
};

// The clip view 'clp1': 0 dark, 1 held, 2 lit.
class ClipIndicator {
public:
    virtual ~ClipIndicator() = default;
    // Whether the user clicked it since the last call (and forgets the click).
    virtual bool takeClick() = 0;
    virtual void showClipState(int state) = 0;
};

// The session-saver view 'ssv1': 0 dark, 1 triggered.
class SessionSaverIndicator {
public:
    virtual ~SessionSaverIndicator() = default;
    virtual void showSessionSaverState(int state) = 0;
};

// A view whose text colour the instance sets (16-bit components).
class TextColourTarget {
public:
    virtual ~TextColourTarget() = default;
    virtual void setTextColour(std::uint16_t red, std::uint16_t green, std::uint16_t blue) = 0;
};

// The gain dial 'Gain': told its mode (0 microphone, 1 line or digital) so
// it shows the right scale.
class GainModeTarget {
public:
    virtual ~GainModeTarget() = default;
    virtual void setGainMode(int mode) = 0;
};

}  // namespace quadrel::plugin
