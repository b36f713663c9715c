// The folder that file dialogs for emulation backups open in: the program's
// data folder ($XDG_DATA_HOME/Orvalink, ~/.local/share/Orvalink by default)
// when it exists, else the data folder itself when that exists, else the
// home folder, else "/". Nothing is ever created.
#pragma once

#include <functional>
#include <string>

namespace quadrel::maintenance {

struct FolderEnvironment {
    std::string xdgDataHome;  // $XDG_DATA_HOME, empty when unset
    std::string home;         // $HOME, empty when unset
    std::function<bool(const std::string&)> isFolder;
};

// The folder under `environment`; pure apart from `isFolder`.
[[nodiscard]] std::string defaultEmulationFolder(const FolderEnvironment& environment);

// The folder under this process's environment and file system.
[[nodiscard]] std::string defaultEmulationFolder();

}  // namespace quadrel::maintenance
