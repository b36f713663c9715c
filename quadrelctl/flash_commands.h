// quadrelctl's flash commands: the emulation jobs ("emulations list, backup,
// restore, load, remove") and the firmware update and versions ("firmware
// update, version"), run as Orvalink runs them, with a progress bar on a
// terminal (plain lines otherwise) and the same messages on the terminal.
//
// Ctrl-C is the dialog's Cancel: the job stops where Orvalink's would (a
// firmware update before its next unit, an emulation job before its flash
// link opens), so a unit is never left half written by the interruption,
// and every link it opened leaves programming mode and releases the unit
// before the program ends. Exit status: 0 done, 1 something failed,
// 130 stopped by Ctrl-C, kFlashWrongUsage for wrong arguments.
#pragma once

#include <string>
#include <vector>

#include "link/udp_transport.h"

namespace quadrel::ctl {

inline constexpr int kFlashWrongUsage = -1;

inline constexpr const char* kEmulationsUsage =
    "emulations list ADDRESS\n"
    "emulations backup ADDRESS FILE.vrb\n"
    "emulations restore ADDRESS FILE.vrb\n"
    "emulations load ADDRESS FILE.vrm\n"
    "emulations remove ADDRESS NAME";
inline constexpr const char* kEmulationsHelp =
    "the unit's emulations as Orvalink moves them:\n"
    "list decodes the directory (slot, name, rate,\n"
    "the rates it is played at, deleted); backup\n"
    "writes every emulation to a file; restore\n"
    "erases the area and writes a backup back;\n"
    "load adds one emulation (replacing one of\n"
    "the same name); remove deletes one by name.\n"
    "Ctrl-C stops before the next flash session";

inline constexpr const char* kFirmwareUsage =
    "firmware update ADDRESS...\n"
    "firmware version [ADDRESS...]";
inline constexpr const char* kFirmwareHelp =
    "update writes the firmware this program\n"
    "carries (1.1.0) into each unit in turn, as\n"
    "Orvalink's Update Firmware dialog does (a\n"
    "unit runs it after its next power-up); Ctrl-C\n"
    "finishes the unit in hand and stops; version\n"
    "shows each unit's firmware (all units found\n"
    "when none is named) and the carried version";

// The arguments after the command's name.
int emulationsCommand(const std::vector<std::string>& args, link::UdpTransport& transport);
int firmwareCommand(const std::vector<std::string>& args, link::UdpTransport& transport);

}  // namespace quadrel::ctl
