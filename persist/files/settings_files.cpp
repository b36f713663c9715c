/*
 * Drives the file commands of the menus. Each command builds a FileDialog through dialog(), lets
 * the shell choose a path, and hands that path to the load and save functions of settings_file_io.
 * units_, linking_, shell_ and folder_ are shared by every command. projectPath_ remembers the
 * last successful project save so that a quick save can skip the dialog. Unit and channel indices
 * are checked before any dialog opens, so a bad index never shows one.
 */
#include "persist/files/settings_files.h"

#include <utility>

namespace quadrel::persist {
namespace {

using units::FileDialog;
using units::Owner;

inline constexpr std::size_t kInitialNameLength = 12;

FileDialog dialog(bool save, const char* title, const char* filter, const char* extension,
                  const std::string& folder, Owner owner, std::string initialName = {}) {
    FileDialog d;
    d.save = save;
    d.title = title;
    d.filter = filter;
    d.defaultExtension = extension;
    d.initialFolder = folder;
    d.initialName = std::move(initialName);
    d.owner = owner;
    return d;
}

}  // namespace

std::string wrongExtensionText(std::string_view extension) {
    std::string text = kWrongExtensionFormat;
    // Only the first "%s" is replaced; a format without one is returned unchanged.
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, extension);
    return text;
}

FileDialog projectSaveDialog(const std::string& folder) {
    return dialog(true, "Quadrel Project Save", "*.vrp", "vrp", folder, Owner::MainWindow);
}
FileDialog projectLoadDialog(const std::string& folder) {
    return dialog(false, "Quadrel Project Load", "*.vrp", "vrp", folder, Owner::MainWindow);
}
FileDialog unitLoadDialog(const std::string& folder) {
    return dialog(false, "Quadrel Unit Load", "*.vru", "vru", folder, Owner::UnitWindow);
}
FileDialog channelLoadDialog(const std::string& folder) {
    return dialog(false, "Quadrel Channel Load", "*.vrc", "vrc", folder, Owner::UnitWindow);
}
FileDialog unitSaveDialog(const std::string& folder, const std::string& initialName) {
    return dialog(true, "Quadrel Unit Save", ".vru", "vru", folder, Owner::UnitWindow,
                  initialName);
}
FileDialog channelSaveDialog(const std::string& folder, const std::string& initialName) {
    return dialog(true, "Quadrel Channel Save", ".vrc", "vrc", folder, Owner::UnitWindow,
                  initialName);
}

std::string initialFileName(std::string_view name) {
    // Keeps at most 12 characters, cuts at the first NUL, drops trailing blanks and turns '/' into
    // '_'. Example: "BASS A/B    " becomes "BASS A_B". A name of only blanks gives an empty
    // string.
    std::string out(name.substr(0, kInitialNameLength));
    if (const std::size_t nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    for (char& ch : out)
        if (ch == '/') ch = '_';
    return out;
}

SettingsFiles::SettingsFiles(SettingsUnits& units, units::Linking& linking, units::Shell& shell,
                             std::string folder)
    : units_(units), linking_(linking), shell_(shell), folder_(std::move(folder)) {}

// A cancelled dialog gives Cancelled. A different extension shows a message owned by messageOwner
// and gives WrongExtension. `path` is set only when the result is Ok.
FileResult SettingsFiles::chooseToLoad(const FileDialog& d, Owner messageOwner,
                                       std::string& path) {
    const units::FileChoice choice = shell_.chooseFile(d);
    if (!choice.chosen) return FileResult::Cancelled;
    if (choice.extensionDiffers) {
        (void)shell_.ask(units::MessageBox{wrongExtensionText(d.defaultExtension),
                                           kWrongExtensionCaption, units::Icon::Information,
                                           units::Buttons::Ok, false, messageOwner});
        return FileResult::WrongExtension;
    }
    path = choice.path;
    return FileResult::Ok;
}

FileResult SettingsFiles::projectSave(bool quick) {
    // A quick save first tries the remembered path. If there is none yet, or that write fails, it
    // falls through to the dialog and the failed result is dropped.
    if (quick && !projectPath_.empty() &&
        ok(saveProjectFile(projectPath_, units_, linking_)))
        return FileResult::Ok;
    const units::FileChoice choice = shell_.chooseFile(projectSaveDialog(folder_));
    if (!choice.chosen) return FileResult::Cancelled;
    const FileResult r = saveProjectFile(choice.path, units_, linking_);
    // The path is remembered only after a successful write, so a failed save never becomes the
    // quick-save target.
    if (ok(r)) projectPath_ = choice.path;
    return r;
}

FileResult SettingsFiles::projectLoad() {
    std::string path;
    if (const FileResult r = chooseToLoad(projectLoadDialog(folder_), Owner::MainWindow, path);
        !ok(r))
        return r;
    return loadProjectFile(path, units_, linking_, shell_);
}

FileResult SettingsFiles::unitLoad(int unit) {
    if (unit < 0 || unit >= units_.unitCount()) return FileResult::NoSuchUnit;
    std::string path;
    // The wrong-extension message has no owner here, although the dialog itself belongs to the
    // unit window.
    if (const FileResult r = chooseToLoad(unitLoadDialog(folder_), Owner::None, path); !ok(r))
        return r;
    return loadUnitFile(path, unit, units_, linking_, shell_);
}

FileResult SettingsFiles::channelLoad(int unit, int channel) {
    if (unit < 0 || unit >= units_.unitCount() || channel < 0 || channel >= units::kChannels)
        return FileResult::NoSuchUnit;
    std::string path;
    if (const FileResult r = chooseToLoad(channelLoadDialog(folder_), Owner::None, path); !ok(r))
        return r;
    return loadChannelFile(path, unit, channel, units_, linking_, shell_);
}

FileResult SettingsFiles::unitSave(int unit) {
    if (unit < 0 || unit >= units_.unitCount()) return FileResult::NoSuchUnit;
    const units::FileChoice choice =
        shell_.chooseFile(unitSaveDialog(folder_, initialFileName(units_.unitName(unit))));
    if (!choice.chosen) {
        // Cancelling still clears the edited indicator, as saveUnitFile does on any outcome;
        // channelSave leaves it alone on cancel.
        units_.clearEditedIndicator(unit);
        return FileResult::Cancelled;
    }
    return saveUnitFile(choice.path, unit, units_, linking_);
}

FileResult SettingsFiles::channelSave(int unit, int channel) {
    if (unit < 0 || unit >= units_.unitCount() || channel < 0 || channel >= units::kChannels)
        return FileResult::NoSuchUnit;
    // The suggested name comes from the current image, so edits not yet saved are reflected in it.
    const std::string name = units_.current(unit).channelName(channel);
    const units::FileChoice choice =
        shell_.chooseFile(channelSaveDialog(folder_, initialFileName(name)));
    if (!choice.chosen) return FileResult::Cancelled;
    return saveChannelFile(choice.path, unit, channel, units_, linking_);
}

}  // namespace quadrel::persist
