/*
 * Picks the folder that emulation file dialogs open in by trying candidates in order. The
 * environment is passed in as data, so the choice can be driven without touching the process. The
 * overload without arguments fills that environment from XDG_DATA_HOME, HOME and the real file
 * system, then delegates.
 */
#include "maintenance/emulation_file_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quadrel::maintenance {
namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

std::string defaultEmulationFolder(const FolderEnvironment& environment) {
    // A relative $XDG_DATA_HOME is invalid and ignored, as the base
    // directory rules ask.
    std::string dataHome;
    if (!environment.xdgDataHome.empty() && environment.xdgDataHome.front() == '/')
        dataHome = environment.xdgDataHome;
    else if (!environment.home.empty())
        dataHome = environment.home + "/.local/share";

    if (!dataHome.empty()) {
        const std::string own = dataHome + "/Orvalink";
        // Example: with XDG_DATA_HOME unset and HOME=/home/u, own is
        // /home/u/.local/share/Orvalink. If only /home/u/.local/share exists, that folder is
        // returned.
        if (environment.isFolder(own)) return own;
        if (environment.isFolder(dataHome)) return dataHome;
    }
    if (!environment.home.empty()) return environment.home;
    return "/";
}

std::string defaultEmulationFolder() {
    FolderEnvironment environment;
    environment.xdgDataHome = fromEnvironment("XDG_DATA_HOME");
    environment.home = fromEnvironment("HOME");
    environment.isFolder = [](const std::string& path) {
        std::error_code error;
        // The error_code form keeps a missing or unreadable path from throwing; such a path counts
        // as not a folder.
        return std::filesystem::is_directory(path, error);
    };
    return defaultEmulationFolder(environment);
}

}  // namespace quadrel::maintenance
