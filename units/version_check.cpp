/*
 * Compares a unit's firmware number with the supported one and, on a mismatch, gives the matching
 * notice through the shell at most once, with the shared VersionNotices flags suppressing repeats.
 */
#include "units/version_check.h"

#include <string>

namespace quadrel::units {

VersionVerdict classifyFirmware(std::uint32_t versionNumber) {
    if (versionNumber == kSupportedFirmware) return VersionVerdict::Supported;
    // A plain numeric comparison, so any number above the supported one is Newer and any below it
    // is Older.
    return versionNumber > kSupportedFirmware ? VersionVerdict::Newer : VersionVerdict::Older;
}

void noticeFirmwareVersion(std::uint32_t versionNumber, VersionNotices& notices, Shell& shell,
                           const std::function<void()>& startFirmwareUpdate) {
    switch (classifyFirmware(versionNumber)) {
    case VersionVerdict::Supported: return;
    case VersionVerdict::Newer: {
        if (notices.newerFirmwareShown) return;
        // The flag is set before the box appears, so the notice counts as given however it is
        // closed.
        notices.newerFirmwareShown = true;
        (void)shell.ask(MessageBox{std::string(kNewerFirmwareText),
                                   std::string(kNewerFirmwareCaption), Icon::Warning, Buttons::Ok,
                                   true});
        return;
    }
    case VersionVerdict::Older: {
        if (notices.olderFirmwareAsked) return;
        // Set before asking, so a No also counts as asked.
        notices.olderFirmwareAsked = true;
        const Answer a = shell.ask(MessageBox{std::string(kOlderFirmwareText),
                                              std::string(kOlderFirmwareCaption), Icon::Warning,
                                              Buttons::YesNo, true});
        // An empty callback turns a Yes into a no-op.
        if (a == Answer::Yes && startFirmwareUpdate) startFirmwareUpdate();
        return;
    }
    }
}

}  // namespace quadrel::units
