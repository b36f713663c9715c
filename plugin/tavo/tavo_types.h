// The plug-in types the Tavo module offers: for each of the 11 stem formats
// and each channel Orvalink reported, an offline and a real-time type (22 per
// channel), formats outer, channels inner. A type ID is 'A' (offline) or 'B'
// (real-time), 'A' + format, then the global channel index as two letters:
// 'A' + index / 16 and 'A' + index % 16.
#pragma once

#include <optional>
#include <string>

#include "plugin/framework/plugin_type.h"

namespace quadrel::plugin {

inline constexpr framework::FourCharCode kTavoProductId = framework::fourCharCode("zqkm");
inline constexpr int kTavoDspTemplate = 105;

framework::FourCharCode tavoTypeId(framework::ProcessForm form, int stemFormat, int globalChannel);
// The global channel index a type ID carries (its last two characters), or
// nothing when they are not letters of a channel 0-127.
std::optional<int> globalChannelOfType(framework::FourCharCode typeId);
// The type's names, longest first: "Quadrel Unit 1 Chn 2" ... "Qdr1/2".
std::string tavoTypeNames(int unit, int channel);

struct TavoInstanceFactories {
    framework::InstanceFactory offline;
    framework::InstanceFactory realtime;
};

// Registers the types of channels 0 to channels - 1 (22 each).
void registerTavoTypes(framework::TypeRegistry& registry, int channels,
                       const TavoInstanceFactories& factories);

}  // namespace quadrel::plugin
