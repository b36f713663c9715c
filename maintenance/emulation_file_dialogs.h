// The user's side of emulation files: the open dialog of each kind, the
// backup save dialog, and the messages of a read that went wrong (caption
// "Update Emulations Error", OK button, owned by the window the caller names:
// the Update Emulations dialog when there is one). UI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "maintenance/emulation_file_reader.h"
#include "units/shell.h"

namespace quadrel::maintenance {

inline constexpr const char* kEmulationErrorCaption = "Update Emulations Error";
inline constexpr const char* kEmulationOpenInitialName = "my file name";
inline constexpr const char* kBackupOpenFilter = "VRB file (*.vrb)";
inline constexpr const char* kSingleOpenFilter = "VRM file (*.vrm)";
inline constexpr const char* kBackupSaveTitle = "Quadrel Emulation Backup File";
inline constexpr const char* kBackupSaveFilter = "*.vrb";
inline constexpr const char* kBackupExtension = "vrb";

// The open dialog for `kind`: the system's title, the kind's one filter,
// "my file name" in the name field, no initial folder.
[[nodiscard]] units::FileDialog emulationOpenDialog(EmulationFileKind kind, units::Owner owner);

// The save dialog for a backup, opening in `initialFolder`.
[[nodiscard]] units::FileDialog emulationBackupSaveDialog(const std::string& initialFolder,
                                                          units::Owner owner);

// Shows the message of `error`, when it has one.
void showEmulationReadError(units::Shell& shell, EmulationReadError error, units::Owner owner);

// Reads the file at `path` and shows the message of what went wrong.
[[nodiscard]] EmulationReadResult loadEmulationFile(units::Shell& shell, const std::string& path,
                                                    EmulationFileKind kind, units::Owner owner);

// Shows the open dialog for `kind` and reads the chosen file as above;
// Cancelled, without a message, when the dialog is cancelled.
[[nodiscard]] EmulationReadResult chooseEmulationFile(units::Shell& shell, EmulationFileKind kind,
                                                      units::Owner owner);

inline constexpr const char* kBackupNotWrittenText =
    "The emulations were read, but the backup file could not be written:\n";
inline constexpr const char* kBackupNotWrittenCaption = "Emulation Backup Failed";

// Shows the backup save dialog and writes `payload` (plain) to the chosen
// file. False when cancelled (without a message) or when the write fails
// (saying so, with the file's path).
[[nodiscard]] bool saveEmulationBackup(units::Shell& shell, std::span<const std::uint8_t> payload,
                                       units::Owner owner, const std::string& initialFolder);

}  // namespace quadrel::maintenance
