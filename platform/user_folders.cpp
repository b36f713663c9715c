/*
 * Resolves per-user folders through an injected lookup, so callers can pass a fixed environment
 * instead of the process's. An XDG variable wins only when it is absolute; otherwise the folder is
 * $HOME plus a fixed suffix, and no home gives an empty path. defaultFileFolder tries the
 * program's data subfolder, then the data folder, each only if it is an existing directory, then
 * home, then "/".
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quadrel::platform {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> absoluteVariable(const Environment& env, const char* name) {
    std::optional<std::string> value = env(name);
    // Empty and relative values, such as "share", are treated as if unset.
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return value;
}

std::string xdgFolder(const Environment& env, const char* variable, const char* fallback) {
    if (auto value = absoluteVariable(env, variable)) return *value;
    const std::string home = homeFolder(env);
    return home.empty() ? std::string() : home + "/" + fallback;
}

bool isFolder(const std::string& path) {
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into false rather than an
    // exception.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

Environment processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::string homeFolder(const Environment& env) {
    std::optional<std::string> home = env("HOME");
    return home ? *home : std::string();
}

std::string dataFolder(const Environment& env) {
    return xdgFolder(env, "XDG_DATA_HOME", ".local/share");
}

std::string configFolder(const Environment& env) {
    return xdgFolder(env, "XDG_CONFIG_HOME", ".config");
}

std::string defaultFileFolder(const Environment& env) {
    const std::string data = dataFolder(env);
    if (!data.empty()) {
        const std::string own = data + "/" + std::string(kDataFolderName);
        if (isFolder(own)) return own;
        if (isFolder(data)) return data;
    }
    const std::string home = homeFolder(env);
    return home.empty() ? std::string("/") : home;
}

}  // namespace quadrel::platform
