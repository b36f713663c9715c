// The per-user folders the program uses, found from the environment the
// way the XDG base directory rules say: the data folder ($XDG_DATA_HOME,
// else ~/.local/share) and the configuration folder ($XDG_CONFIG_HOME, else
// ~/.config). A relative or empty XDG value is ignored, as those rules ask.
// Nothing here creates a folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quadrel::platform {

// The program's own folder name inside the data folder.
inline constexpr std::string_view kDataFolderName = "Orvalink";

// Looks up one environment variable; nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;
// The process's environment.
Environment processEnvironment();

// $HOME, or empty when it is not set.
std::string homeFolder(const Environment& env);
// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither can be told.
std::string dataFolder(const Environment& env);
// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither can be told.
std::string configFolder(const Environment& env);

// Where the settings and emulation file dialogs start: <data>/Orvalink when
// that folder exists, else the data folder itself when it exists, else the
// home folder, else "/".
std::string defaultFileFolder(const Environment& env);

}  // namespace quadrel::platform
