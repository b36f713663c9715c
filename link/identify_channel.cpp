// The identify-channel sequence: flash one channel's front-panel indicators.
#include "link/commands.h"

namespace quadrel::link {

// Channels 0 to 3 pair up in 32-bit words. For example, channel 3 gives word 1 and shift 16, so
// the high halves of words 1 and 3 are set. Any other channel returns an all-zero pattern.
IndicatorPattern identifyPattern(int channel) {
    IndicatorPattern p{};
    if (channel < 0 || channel > 3) return p;
    const std::size_t word = static_cast<std::size_t>(channel / 2);
    const int shift = (channel % 2) * 16;
    p[word] = 0x7FFFu << shift;
    p[word + 2] = 0x1FFFu << shift;
    return p;
}

void identifyChannel(UnitLink& link, platform::Clock& clock, int channel) {
    const IndicatorPattern lit = identifyPattern(channel);
    const IndicatorPattern dark{};
    // Four lit and dark cycles of 200 ms each take 1.6 s in all. Send failures are ignored, and
    // the normal display is restored last.
    for (int i = 0; i < 4; ++i) {
        (void)setIndicators(link, kIndicatorsShowPattern, &lit);
        clock.sleepMicros(200'000);
        (void)setIndicators(link, kIndicatorsShowPattern, &dark);
        clock.sleepMicros(200'000);
    }
    (void)setIndicators(link, kIndicatorsNormal, nullptr);
}

}  // namespace quadrel::link
