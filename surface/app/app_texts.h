// The texts and captions of the program's own boxes (start-up, closing, the
// Firmware and Help menus), the version the program reports, the home pages
// of the Help menu, and the texts of the wait window.
#pragma once

namespace quadrel::app {

namespace text {
inline constexpr const char* kAlreadyOpen = "Multiple instances of Orvalink not permitted. ";
inline constexpr const char* kAlreadyOpenCaption = "Orvalink Already Open";

inline constexpr const char* kSaveBeforeQuit = "Do you want to save your settings before quiting ?";
inline constexpr const char* kSaveBeforeQuitCaption = "Quadrel Control";
// A save asked for when quitting that failed: "... saved: <why>.\n<stays open>"
inline constexpr const char* kSaveFailed = "Your settings could not be saved: ";
inline constexpr const char* kSaveFailedStaysOpen =
    "Orvalink stays open, so that you can save them with \"Save All...\" elsewhere.";

inline constexpr const char* kAboutFormat = "Orvalink Version %d.%d (build %d)";
inline constexpr const char* kAboutSecondLine =
    "Control for Quadrel four-channel microphone pre-amplifiers.";
inline constexpr const char* kAboutCaption = "About Orvalink";

inline constexpr const char* kHardwareVersionsHeader = "Quadrel Firmware Versions:\n";
inline constexpr const char* kHardwareVersionLine = "Unit %i: %d.%d.%d\n";
inline constexpr const char* kHardwareVersionUnknownLine = "Unit %i: not known\n";
inline constexpr const char* kDemoUnitLine = "Unit %i: Demo Unit\n";
inline constexpr const char* kHardwareVersionsCaption = "Firmware Version";

inline constexpr const char* kEmbeddedFirmwareFormat =
    "This Version of Software can upgrade the Hardware to Version: %d.%d (build %d)";
inline constexpr const char* kEmbeddedFirmwareCaption = "Embedded Firmware Version";


// The wait window: what it is asked to show decides its picture.
inline constexpr const char* kLoading = "Loading...";
}  // namespace text

// The program's version (the About box) and the firmware it carries.
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 1;
inline constexpr int kVersionBuild = 0;
inline constexpr int kEmbeddedFirmwareMajor = 1;
inline constexpr int kEmbeddedFirmwareMinor = 1;
inline constexpr int kEmbeddedFirmwareBuild = 0;

inline constexpr const char* kMakerHomePage = "https://www.brightholt.example/";
inline constexpr const char* kProductHomePage = "https://www.brightholt.example/quadrel/";

}  // namespace quadrel::app
