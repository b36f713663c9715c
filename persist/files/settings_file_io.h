// Loading and saving settings files by path: the part of each file
// operation that comes after the dialog, for the application and for
// command-line use. A load reads the whole file, refuses it before touching
// any unit, then applies it; a save builds the whole file and replaces the
// old one atomically, and marks units saved only when the file was written.
// UI thread only.
#pragma once

#include <string>

#include "persist/files/settings_units.h"
#include "units/linking.h"
#include "units/shell.h"

namespace quadrel::persist {

enum class FileResult {
    Ok,
    Cancelled,         // the dialog was cancelled
    WrongExtension,    // a load dialog reported another extension; the message was shown
    CannotRead,        // missing, unreadable, or larger than kMaxSettingsFileSize
    NotASettingsFile,  // wrong size, version, marker, checksum or channel number
    CannotWrite,
    NoSuchUnit,        // unit or channel out of range
};

constexpr bool ok(FileResult r) { return r == FileResult::Ok; }
const char* resultText(FileResult r);

// Reads min(records in the file, units) records into the units in order;
// units without a record are left alone.
[[nodiscard]] FileResult loadProjectFile(const std::string& path, SettingsUnits& units,
                                         units::Linking& linking, units::Shell& shell);
[[nodiscard]] FileResult loadUnitFile(const std::string& path, int unit, SettingsUnits& units,
                                      units::Linking& linking, units::Shell& shell);
// Into channel `channel` of `unit`, from whichever channel the file was
// saved from.
[[nodiscard]] FileResult loadChannelFile(const std::string& path, int unit, int channel,
                                         SettingsUnits& units, units::Linking& linking,
                                         units::Shell& shell);

// Every unit on screen; once written, each unit's scope word carries 0xFF in
// byte 2 and the unit is marked saved.
[[nodiscard]] FileResult saveProjectFile(const std::string& path, SettingsUnits& units,
                                         const units::Linking& linking);
// Once written, the unit's scope word carries 0xFF in byte 2 and words 0-41
// become its saved image. The edited indicator goes off whatever happens.
[[nodiscard]] FileResult saveUnitFile(const std::string& path, int unit, SettingsUnits& units,
                                      const units::Linking& linking);
// Once written, the unit's scope word is the one the file holds; the saved
// image and the edited indicator stay.
[[nodiscard]] FileResult saveChannelFile(const std::string& path, int unit, int channel,
                                         SettingsUnits& units, const units::Linking& linking);

}  // namespace quadrel::persist
