/*
 * Connects the byte format to the units. Loads read the bytes through readSettingsFile and decode
 * them. Only after that are the records handed to the apply*Record functions, so a refused file
 * changes nothing. Saves build records with unitRecordToSave or channelRecordToSave, encode them
 * and write them atomically. Only after a successful write do they update the scope word and the
 * saved state through SettingsUnits. Unit and channel indices are checked before any file is
 * touched.
 */
#include "persist/files/settings_file_io.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "persist/files/settings_file_format.h"
#include "persist/files/settings_records.h"
#include "platform/durable_file.h"

namespace quadrel::persist {
namespace {

using units::ParameterImage;

struct ReadResult {
    FileResult result = FileResult::Ok;
    std::vector<std::uint8_t> bytes;
};

// The whole file, unless it is missing, unreadable or too large to be ours.
ReadResult readSettingsFile(const std::string& path) {
    ReadResult out;
    std::error_code error;
    // The size is asked of the filesystem first, so an oversized file is never read into memory.
    // The size is checked again after reading because the file may have grown in between.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxSettingsFileSize || !platform::readWholeFile(path, out.bytes) ||
        out.bytes.size() > kMaxSettingsFileSize) {
        out.result = FileResult::CannotRead;
        // Clearing the bytes means a failed read never passes on partial data.
        out.bytes.clear();
    }
    return out;
}

// The record of a unit or channel file, or why there is none.
FileResult readSingleRecord(const std::string& path, ParameterImage& record) {
    ReadResult file = readSettingsFile(path);
    if (!ok(file.result)) return file.result;
    const std::optional<ParameterImage> decoded = decodeSingleRecordFile(file.bytes);
    // Every decode refusal (size, version, marker, checksum) becomes NotASettingsFile; read
    // failures keep their own result.
    if (!decoded) return FileResult::NotASettingsFile;
    record = *decoded;
    return FileResult::Ok;
}

bool validUnit(const SettingsUnits& units, int unit) {
    return unit >= 0 && unit < units.unitCount();
}

bool validChannel(int channel) { return channel >= 0 && channel < units::kChannels; }

FileResult write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return platform::writeFileAtomically(path, bytes) ? FileResult::Ok : FileResult::CannotWrite;
}

}  // namespace

const char* resultText(FileResult r) {
    switch (r) {
    case FileResult::Ok: return "done";
    case FileResult::Cancelled: return "cancelled";
    case FileResult::WrongExtension: return "wrong file extension";
    case FileResult::CannotRead: return "the file cannot be read";
    case FileResult::NotASettingsFile: return "not a settings file of this kind, or damaged";
    case FileResult::CannotWrite: return "the file cannot be written";
    case FileResult::NoSuchUnit: return "no such unit or channel";
    }
    return "unknown";
}

FileResult loadProjectFile(const std::string& path, SettingsUnits& units,
                           units::Linking& linking, units::Shell& shell) {
    ReadResult file = readSettingsFile(path);
    if (!ok(file.result)) return file.result;
    const auto records = decodeProjectFile(file.bytes);
    if (!records) return FileResult::NotASettingsFile;
    // unitCount is clamped at 0 so that a negative count cannot become a huge size_t. Example: 6
    // records and 4 units apply records 0-3. 2 records and 4 units leave units 2 and 3 untouched.
    const std::size_t count = std::min(records->size(), static_cast<std::size_t>(
                                                            std::max(units.unitCount(), 0)));
    for (std::size_t i = 0; i < count; ++i)
        applyProjectRecord((*records)[i], static_cast<int>(i), units, linking, shell);
    return FileResult::Ok;
}

FileResult loadUnitFile(const std::string& path, int unit, SettingsUnits& units,
                        units::Linking& linking, units::Shell& shell) {
    if (!validUnit(units, unit)) return FileResult::NoSuchUnit;
    ParameterImage record;
    if (const FileResult r = readSingleRecord(path, record); !ok(r)) return r;
    applyUnitRecord(record, unit, units, linking, shell);
    return FileResult::Ok;
}

FileResult loadChannelFile(const std::string& path, int unit, int channel, SettingsUnits& units,
                           units::Linking& linking, units::Shell& shell) {
    if (!validUnit(units, unit) || !validChannel(channel)) return FileResult::NoSuchUnit;
    ParameterImage record;
    if (const FileResult r = readSingleRecord(path, record); !ok(r)) return r;
    // A false from applyChannelRecord is reported as NotASettingsFile, the same as a damaged file.
    return applyChannelRecord(record, unit, channel, units, linking, shell)
               ? FileResult::Ok
               : FileResult::NotASettingsFile;
}

FileResult saveProjectFile(const std::string& path, SettingsUnits& units,
                           const units::Linking& linking) {
    std::vector<ParameterImage> records;
    // Every record is built before writing; no unit is amended unless the write succeeded.
    for (int u = 0; u < units.unitCount(); ++u) records.push_back(unitRecordToSave(units, linking, u));
    if (const FileResult r = write(path, encodeSettingsFile(FileKind::Project, records)); !ok(r))
        return r;
    for (int u = 0; u < units.unitCount(); ++u) {
        // amend is used so that setting kUnitScope does not itself mark the unit edited; markSaved
        // then takes the amended image.
        units.amend(u, [](ParameterImage& image) { image[units::word::kScope] |= kUnitScope; });
        units.markSaved(u);
    }
    return FileResult::Ok;
}

FileResult saveUnitFile(const std::string& path, int unit, SettingsUnits& units,
                        const units::Linking& linking) {
    if (!validUnit(units, unit)) return FileResult::NoSuchUnit;
    const ParameterImage record = unitRecordToSave(units, linking, unit);
    const FileResult r = write(path, encodeSettingsFile(FileKind::Unit, std::span(&record, 1)));
    if (ok(r)) {
        // Only the words that markUnitWordsSaved covers become saved, not the whole image.
        units.amend(unit, [](ParameterImage& image) { image[units::word::kScope] |= kUnitScope; });
        markUnitWordsSaved(units, unit);
    }
    // This runs on failure too, so the indicator goes off even when nothing was written.
    units.clearEditedIndicator(unit);
    return r;
}

FileResult saveChannelFile(const std::string& path, int unit, int channel, SettingsUnits& units,
                           const units::Linking& linking) {
    if (!validUnit(units, unit) || !validChannel(channel)) return FileResult::NoSuchUnit;
    const ParameterImage record = channelRecordToSave(units, linking, unit, channel);
    const FileResult r =
        write(path, encodeSettingsFile(FileKind::Channel, std::span(&record, 1)));
    if (ok(r))
        units.amend(unit, [&](ParameterImage& image) {
            // The scope word is copied from the record that was written, whatever
            // channelRecordToSave put there; the saved image is not touched.
            image[units::word::kScope] = record[units::word::kScope];
        });
    return r;
}

}  // namespace quadrel::persist
