/*
 * Builds the open and backup-save dialog descriptions for the shell and wraps file reading and
 * backup writing with the user's messages. Each chooser shows its dialog through the shell and
 * stops quietly when nothing is chosen. Otherwise it hands the path to the reader or writer. A
 * read's error goes through showEmulationReadError, which stays silent when the error's message is
 * empty. Every dialog and message box carries the caller's owner.
 */
#include "maintenance/emulation_file_dialogs.h"

#include "maintenance/emulation_file_writer.h"

namespace quadrel::maintenance {

units::FileDialog emulationOpenDialog(EmulationFileKind kind, units::Owner owner) {
    units::FileDialog dialog;
    dialog.save = false;
    dialog.filter = kind == EmulationFileKind::Backup ? kBackupOpenFilter : kSingleOpenFilter;
    dialog.initialName = kEmulationOpenInitialName;
    dialog.owner = owner;
    return dialog;
}

units::FileDialog emulationBackupSaveDialog(const std::string& initialFolder, units::Owner owner) {
    units::FileDialog dialog;
    dialog.save = true;
    dialog.title = kBackupSaveTitle;
    dialog.filter = kBackupSaveFilter;
    dialog.defaultExtension = kBackupExtension;
    dialog.initialFolder = initialFolder;
    dialog.owner = owner;
    return dialog;
}

void showEmulationReadError(units::Shell& shell, EmulationReadError error, units::Owner owner) {
    const std::string_view text = emulationReadMessage(error);
    // None, Cancelled and NotOpened map to an empty message, so they return here without a box.
    if (text.empty()) return;
    units::MessageBox box;
    box.text = std::string(text);
    box.caption = kEmulationErrorCaption;
    box.icon = units::Icon::None;
    box.buttons = units::Buttons::Ok;
    box.owner = owner;
    (void)shell.ask(box);
}

EmulationReadResult loadEmulationFile(units::Shell& shell, const std::string& path,
                                      EmulationFileKind kind, units::Owner owner) {
    EmulationReadResult result = readEmulationFile(path, kind);
    // The box is shown before the result returns, so a ChecksumMismatch shows its message and
    // still hands back the listed blocks.
    showEmulationReadError(shell, result.error, owner);
    return result;
}

EmulationReadResult chooseEmulationFile(units::Shell& shell, EmulationFileKind kind,
                                        units::Owner owner) {
    const units::FileChoice choice = shell.chooseFile(emulationOpenDialog(kind, owner));
    // Cancelled has no message, so a cancelled dialog ends with no box and with empty content.
    if (!choice.chosen) {
        EmulationReadResult cancelled;
        cancelled.error = EmulationReadError::Cancelled;
        return cancelled;
    }
    return loadEmulationFile(shell, choice.path, kind, owner);
}

bool saveEmulationBackup(units::Shell& shell, std::span<const std::uint8_t> payload,
                         units::Owner owner, const std::string& initialFolder) {
    const units::FileChoice choice =
        shell.chooseFile(emulationBackupSaveDialog(initialFolder, owner));
    if (!choice.chosen) return false;
    if (writeEmulationBackup(choice.path, payload)) return true;
    // After "Uploaded Emulations..." the user must not take a file that is
    // not there for a backup.
    units::MessageBox box;
    // The chosen path is appended after the text's line break, so the user sees which file was not
    // written.
    box.text = std::string(kBackupNotWrittenText) + choice.path;
    box.caption = kBackupNotWrittenCaption;
    box.icon = units::Icon::Error;
    box.buttons = units::Buttons::Ok;
    box.owner = owner;
    (void)shell.ask(box);
    return false;
}

}  // namespace quadrel::maintenance
