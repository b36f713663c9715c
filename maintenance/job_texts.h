// The texts and captions the flash jobs show: progress texts, questions and
// closing messages of the emulation jobs and the firmware update.
#pragma once

namespace quadrel::maintenance::texts {

// ---- progress ----
inline constexpr const char* kUnitCaption = "Progress for this unit...";
// Caption of the overall bar; the bar's running lines come from the kOverall patterns below.
inline constexpr const char* kOverallCaption = "Overall Progress";
// unitText returns this for an emulation job with no units; the next text is the firmware one.
inline constexpr const char* kNoUnitsEmulation = "No Units Connected!!";
inline constexpr const char* kNoUnitsFirmware = "No Units Connected!";
// unitText shows this only for an emulation job that has not started and has no file loaded.
inline constexpr const char* kChooseFile = "Press \"Select Emulations\" to choose what to download";
// The prompt for a job that has not started and needs nothing more before its start.
inline constexpr const char* kPressUpdate = "Press \"UPDATE UNITS\" to perform update";
// Filled with the roster row plus one, the unit percent and the failure suffix; %% comes out as a
// single percent sign.
inline constexpr const char* kUpdatingUnit = "Updating unit %d... (%d%% done%s)";
// While a stop waits for the unit in hand to end its phases.
inline constexpr const char* kStoppingAfterUnit = "Stopping after this unit... (%d%% done%s)";
// Passed through the %s of the running texts only when the failure count is above zero; its
// leading space separates it from "done".
inline constexpr const char* kFailedSuffix = " %d failed";
// The first %d is the failed unit count and the second the programmed count; unitText picks this
// over the stopped text.
inline constexpr const char* kFinishedFailed = "Failed %d units, programmed %d units";
// The single %d is the programmed unit count, used when the job finished with no failures and no
// stop.
inline constexpr const char* kFinishedOk = "Programmed %d units OK";
// Filled with the programmed units and all units when a finished job was stopped without failures.
inline constexpr const char* kFinishedStopped = "Stopped: programmed %d of %d units";
// overallText fills this with the programmed and the total unit count for a stopped finish.
inline constexpr const char* kOverallStopped = "Overall Progress, stopped after %d units of %d";
// The first %d counts the unit in hand, so once started it reads one past programmed; the last %d
// is overallPercent.
inline constexpr const char* kOverallRunning = "Overall Progress, doing unit %d of %d... (%d%% done)";
// Filled with the programmed units, the total and overallPercent once the job has finished without
// a stop.
inline constexpr const char* kOverallDone = "Overall Progress, done %d units of %d... (%d%% done)";

// The wait window over the main window while backup all reads: the same
// "Loading" picture with its spinner as at start-up.
inline constexpr const char* kLoadingWait = "Loading...";

// ---- buttons ----
inline constexpr const char* kSelectEmulations = "Select Emulations";
// Start button label of emulation jobs; the next line is the firmware one.
inline constexpr const char* kUpdateAllUnits = "Update All Units";
inline constexpr const char* kUpdateUnits = "Update Units";
// closeLabel keeps this until the counters say finished, then switches to kClose.
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kClose = "Close";

// ---- questions ----
inline constexpr const char* kStopQuestion = "Are you sure you want stop?";
inline constexpr const char* kUpdateFirmwareCaption = "Update Firmware";
inline constexpr const char* kReadDirectoryCaption = "Read emulation control";
inline constexpr const char* kFindEmulationsCaption = "Find Emulations";
// Carries its own line breaks, so it shows as several lines in one message box.
inline constexpr const char* kAnalysisBackup =
    "Emulation analysis complete... \n\nClick OK to proceed uploading all Emulations.\n"
    "This may take a few minutes.";
inline constexpr const char* kAnalysisLoad =
    "Emulation analysis complete... \n\nClick OK to proceed load the Emulation.\n";
inline constexpr const char* kBackupQuestion = "Click OK to begin Emulation backup...";
inline constexpr const char* kBackupCaption = "Backup All Emulations";

// ---- closing messages ----
inline constexpr const char* kErrorsDetected =
    "There were some errors detected...\n\nPower Down the unit(s), close Orvalink,\n"
    "Power up the units and reconnect, and try again.";
inline constexpr const char* kEmulationFailedCaption = "Emulation Update Failed";
inline constexpr const char* kEmulationOkCaption = "Emulation Update OK";
inline constexpr const char* kRestoreComplete =
    "Emulation Update Complete... \nPlease restart Orvalink to refresh Emulation List.";
inline constexpr const char* kLoadComplete =
    "Emulation Load Complete... \nPlease restart Orvalink to refresh Emulation List.";
inline constexpr const char* kDeleted =
    "Emulation Deleted...\nPlease restart Orvalink to refresh Emulation List.";
inline constexpr const char* kDeleteOkCaption = "Emulation Delete OK";
inline constexpr const char* kUploaded = "Uploaded Emulations...";
inline constexpr const char* kUploadOkCaption = "Emulation Upload OK";
inline constexpr const char* kMemoryFull =
    "Error loading Emulation. Memory is full. Please restore all Emulations and try again";
inline constexpr const char* kThreadProblem =
    "Problem running update thread, check for software updates";
inline constexpr const char* kThreadProblemCaption = "Remote Update Problem";
inline constexpr const char* kFirmwareComplete =
    "Update Complete...\n\nPower Down the unit(s), close Orvalink,\n"
    "Power up the units and reconnect.";
inline constexpr const char* kFirmwareOkCaption = "Firmware Update OK";
inline constexpr const char* kFirmwareFailedCaption = "Firmware Update Failed";
// Holds two %d conversions: the updated unit count, then the total unit count.
inline constexpr const char* kFirmwareStopped =
    "Update stopped...\n\n%d of %d units were updated; the others were left as they were.\n"
    "Power Down the updated unit(s), close Orvalink,\nPower up the units and reconnect.";
inline constexpr const char* kFirmwareStoppedCaption = "Firmware Update Stopped";

// Where the jobs say more than the plain texts above did.
inline constexpr const char* kNotFound =
    "The emulation \"%s\" was not found on this unit.\nNothing was deleted.";
// Caption used with kNotFound, whose %s takes the emulation name.
inline constexpr const char* kDeleteFailedCaption = "Emulation Delete Failed";
inline constexpr const char* kNothingToBackUp =
    "There are no emulations on this unit to back up.\nNo file was written.";
inline constexpr const char* kBackupNotSaved =
    "The emulations could not all be read, so no backup file was written.\n\n"
    "Power Down the unit(s), close Orvalink,\nPower up the units and reconnect, and try again.";
inline constexpr const char* kSlotsNotErased =
    "The free space on this unit is not empty, so the emulation was not loaded.\n"
    "Nothing was written.\n\nPlease restore all Emulations and try again.";
// The text itself gives the test: exactly one emulation, meaning two blocks of the same name.
inline constexpr const char* kNotOneEmulation =
    "This file does not hold exactly one emulation (two blocks of the same name),\n"
    "so it cannot be loaded.";
// Covers both an empty image and one larger than the firmware area.
inline constexpr const char* kBadFirmwareImage =
    "The firmware image is empty or larger than the firmware area.\nNo unit was updated.";
inline constexpr const char* kNoBlocksInFile =
    "This file does not contain any emulation data.";

}  // namespace quadrel::maintenance::texts
