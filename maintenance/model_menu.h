// The MODELS menu of a channel and what choosing from it does, built from the
// unit's emulation model catalogue, and the unit panel's Emulations submenu,
// which turns into requests for the emulation jobs.
//
// Catalogue names and descriptions write " Ohms" as "|o"; menus show the
// long form and a chosen name is stored in the short form again.
// UI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/commands.h"
#include "units/message_queue.h"
#include "units/parameter_image.h"
#include "units/shell.h"

namespace quadrel::maintenance {

inline constexpr int kFlatModelCommand = 32960;
inline constexpr int kLineInputNoticeCommand = 32961;
// Catalogue entry k is kFirstModelCommand + k.
inline constexpr int kFirstModelCommand = 33000;
inline constexpr std::size_t kMaxCatalogueEntries = 191;
inline constexpr std::size_t kModelNameLength = 12;

inline constexpr const char* kFlatModelText = "FLAT : CLEAN SOUND 10 k Ohms";
inline constexpr const char* kLineInputNoticeText = "Emulations not available on LINE in";
inline constexpr std::size_t kModelItemTextLength = 51;

// "|o" shown as " Ohms", and back.
std::string showOhms(std::string_view text);
std::string writeBackOhms(std::string_view text);

// The MODELS menu for `channel` of a unit with `image` and `catalogue`:
// FLAT first (checked when the channel's model name is empty), then on the
// Line input only the notice, otherwise every entry available at the unit's
// sample rate as "name: description" (checked when it is the channel's
// model).
std::vector<units::MenuItem> buildModelsMenu(const units::ParameterImage& image, int channel,
                                             std::span<const link::ModelEntry> catalogue);

// Applies a command of the MODELS menu to the channel's model slot: FLAT
// clears name and id, entry k stores its name (blank-padded to 12) and id.
// True when a model was chosen (even the one already set); the caller then
// treats it as an edit: sets the unit's dirty flag and calls
// announceModelChange. The notice, 0 and unknown commands change nothing.
bool chooseModel(units::ParameterImage& image, int channel, int command,
                 std::span<const link::ModelEntry> catalogue);

// After a model choice: tells the channel's observers (msg::kChannelChanged,
// event::kModel) and, on an absolute bus, has the link re-applied
// (msg::kAbsoluteLinkChange).
void announceModelChange(units::MessageQueue& queue, int globalChannel, int bus);

// ---- Emulations submenu -------------------------------------------------------

enum class EmulationsCommand : int {
    LoadSingle = 32970,
    RemoveSingle = 32971,
    RestoreAll = 32972,
    BackupAll = 32973,
};

// "Load Single Emulation...", "Remove Single Emulation...", "Restore All
// Emulations From Backup...", "Backup All Emulations To Disk...".
std::vector<units::MenuItem> emulationsMenuItems();

struct EmulationRequest {
    bool requested = false;     // a job message was posted
    std::string modelToRemove;  // for the remove-single job: the unit's model to remove
};

inline constexpr const char* kModelDeleteCaption = "Model Delete";

// Runs an Emulations submenu command for unit `unitIndex`: posts the job's
// message (msg::kLoadSingleEmulation, msg::kRemoveSingleEmulation,
// msg::kRestoreAllEmulations or msg::kBackupAllEmulations) with the unit
// index. Removing first
// lets the user pick the model from channel 0's MODELS menu and confirm;
// the caller keeps the returned name as the unit's model to remove.
EmulationRequest requestEmulationJob(int command, int unitIndex,
                                     const units::ParameterImage& image,
                                     std::span<const link::ModelEntry> catalogue,
                                     units::Shell& shell, units::MessageQueue& queue);

}  // namespace quadrel::maintenance
