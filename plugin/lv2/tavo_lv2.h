// What the LV2 build knows of Tavo: the plugin of each unit channel (its URI
// and the plug-in type behind it), the port hints the control table cannot
// give, and where an instance's clip and session-saver lights come from.
//
// Each unit channel is one LV2 plugin: the real-time type of stem format 0
// (one channel in, one out) for that global channel index.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/framework/four_char_code.h"
#include "plugin/framework/instance.h"
#include "plugin/lv2/adapted_instance.h"
#include "plugin/lv2/port_layout.h"

namespace quadrel::plugin::lv2 {

// Every plugin URI is this base followed by the plug-in type's ID.
inline constexpr std::string_view kPluginUriBase = "https://www.brightholt.example/quadrel/tavo/";
inline constexpr const char* kProjectUri = "https://www.brightholt.example/quadrel/tavo";
inline constexpr const char* kUiUri = "https://www.brightholt.example/quadrel/tavo/ui";
// The state property holding the "Complete Controls State" chunk.
inline constexpr const char* kControlsStateUri = "https://www.brightholt.example/quadrel/tavo#controlsState";

// The type of the plugin of a global channel (0-127).
fw::FourCharCode channelTypeId(int globalChannel);
std::string pluginUri(int globalChannel);
// The type ID a plugin URI names, or nothing for a URI that is not ours.
std::optional<fw::FourCharCode> typeOfPluginUri(std::string_view uri);

std::vector<ControlPortHint> tavoPortHints();
// The ports every Tavo plugin has (built from the plug-in's own controls).
PortLayout tavoPortLayout();
// The clip and session-saver lights of a Tavo instance.
IndicatorState tavoIndicators(const fw::Instance& instance);

}  // namespace quadrel::plugin::lv2
