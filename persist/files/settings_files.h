// The settings-file commands of the menus: project save and load ("Save
// All...", "Load All..."), unit and channel save and load. Each shows its
// file dialog, then loads or saves through settings_file_io. Failures are
// silent except a load dialog's wrong extension, which is reported in a
// message box. The project save remembers the file it wrote, so the quit
// question can save again without a dialog (projectSave(true)).
//
// UI thread only. After a successful project load the caller repaints the
// main window; the units themselves are redrawn here.
#pragma once

#include <string>
#include <string_view>

#include "persist/files/settings_file_format.h"
#include "persist/files/settings_file_io.h"
#include "persist/files/settings_units.h"
#include "units/linking.h"
#include "units/shell.h"

namespace quadrel::persist {

inline constexpr const char* kWrongExtensionCaption = "Quadrel Control";
// %s is the dialog's default extension.
inline constexpr const char* kWrongExtensionFormat =
    "The File type you specified is incorrect.\nPlease make sure the file you are loading has "
    "the extension %s.";
std::string wrongExtensionText(std::string_view extension);

// The dialog of each operation (title, filter, default extension, owner),
// starting in `folder` with `initialName`.
units::FileDialog projectSaveDialog(const std::string& folder);
units::FileDialog projectLoadDialog(const std::string& folder);
units::FileDialog unitLoadDialog(const std::string& folder);
units::FileDialog channelLoadDialog(const std::string& folder);
units::FileDialog unitSaveDialog(const std::string& folder, const std::string& initialName);
units::FileDialog channelSaveDialog(const std::string& folder, const std::string& initialName);

// A unit or channel name as a file name to start a save dialog with: at
// most 12 characters, trailing blanks dropped, '/' replaced by '_'.
std::string initialFileName(std::string_view name);

class SettingsFiles {
public:
    // All three outlive this object. `folder` is where every dialog starts
    // (platform::defaultFileFolder()).
    SettingsFiles(SettingsUnits& units, units::Linking& linking, units::Shell& shell,
                  std::string folder);

    // Quick: writes to the remembered project file without a dialog when
    // there is one and it can be written; otherwise (and when not quick)
    // asks for a file through the dialog and remembers it once written.
    [[nodiscard]] FileResult projectSave(bool quick);
    [[nodiscard]] FileResult projectLoad();
    [[nodiscard]] FileResult unitLoad(int unit);
    [[nodiscard]] FileResult channelLoad(int unit, int channel);
    // The unit's edited indicator goes off whatever happens, even when the
    // dialog is cancelled.
    [[nodiscard]] FileResult unitSave(int unit);
    [[nodiscard]] FileResult channelSave(int unit, int channel);

    // The project file last written through the project save dialog in this
    // run; empty until then. Loads never set it.
    const std::string& rememberedProjectPath() const { return projectPath_; }
    const std::string& folder() const { return folder_; }

private:
    // The chosen path of a load dialog, or why there is none (the wrong
    // extension message is shown here).
    FileResult chooseToLoad(const units::FileDialog& dialog, units::Owner messageOwner,
                            std::string& path);

    SettingsUnits& units_;
    units::Linking& linking_;
    units::Shell& shell_;
    std::string folder_;
    std::string projectPath_;
};

}  // namespace quadrel::persist
