/*
 * Maps value names to files under root/maker/program/RemoteUnits and reads or writes them whole.
 * The maker, program and value names must each be a single path component; an unset or invalid one
 * makes valuePath empty, which every read and write treats as failure. A write first creates the
 * missing folders from the root down, then replaces the file atomically.
 */
#include "persist/store/settings_store.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/durable_file.h"

namespace quadrel::persist {
namespace {

namespace fs = std::filesystem;

// Rejects empty names, "." and "..", any '/' and embedded NUL characters, so a name can neither
// leave its folder nor split into several components.
bool isComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Creates `folder` when it is missing, readable and writable by the user only.
bool ensureFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return true;
    // create_directory returns false when the folder already exists; the second is_directory check
    // accepts a folder that another process created in between.
    if (!fs::create_directory(folder, error) && !fs::is_directory(folder, error)) return false;
    // Runs only for a folder just created, since an existing one returned above; a failure to set
    // the mode is ignored.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return true;
}

}  // namespace

void SettingsStore::setMakerName(std::string_view name) {
    // An invalid name clears the previous one, so later reads and writes fail instead of using the
    // old name.
    maker_ = isComponent(name) ? std::string(name) : std::string();
}

void SettingsStore::setProgramName(std::string_view name) {
    program_ = isComponent(name) ? std::string(name) : std::string();
}

std::string SettingsStore::valueFolder() const {
    if (maker_.empty() || program_.empty() || root_.empty()) return {};
    return (fs::path(root_) / maker_ / program_ / kStoreFolderName).string();
}

std::string SettingsStore::valuePath(std::string_view name) const {
    const std::string folder = valueFolder();
    if (folder.empty() || !isComponent(name)) return {};
    return (fs::path(folder) / name).string();
}

bool SettingsStore::read(std::string_view name, std::span<std::uint8_t> buffer,
                         std::size_t& capacity) const {
    // capacity is zeroed before any check, so every failure path reports 0.
    const std::size_t wanted = std::min(capacity, buffer.size());
    capacity = 0;
    const std::string path = valuePath(name);
    if (path.empty()) return false;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    const std::uintmax_t size = fs::file_size(path, error);
    // A file larger than the caller takes is refused by its size before any byte is read.
    if (error || size > wanted) return false;
    std::vector<std::uint8_t> bytes;
    // It may have changed since its size was asked.
    if (!platform::readWholeFile(path, bytes) || bytes.size() > wanted) return false;
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    capacity = bytes.size();
    return true;
}

std::optional<std::vector<std::uint8_t>> SettingsStore::read(std::string_view name,
                                                             std::size_t capacity) const {
    std::vector<std::uint8_t> buffer(capacity);
    std::size_t size = capacity;
    if (!read(name, buffer, size)) return std::nullopt;
    // The buffer shrinks from capacity to the stored size, so an empty stored value gives an empty
    // vector, not nullopt.
    buffer.resize(size);
    return buffer;
}

bool SettingsStore::write(std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::string path = valuePath(name);
    if (path.empty()) return false;
    const fs::path root(root_);
    const fs::path maker = root / maker_;
    const fs::path program = maker / program_;
    // Walked from the root down, so each parent exists before its child is created; the first
    // failure stops the write before any file is touched.
    for (const fs::path& folder : {root, maker, program, program / kStoreFolderName})
        if (!ensureFolder(folder)) return false;
    return platform::writeFileAtomically(path, bytes);
}

}  // namespace quadrel::persist
