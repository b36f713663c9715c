// The main window's menu bar and accelerators, as data: the window that
// shows them turns each item into a menu entry that sends its command back
// (Application::command). The command numbers are fixed; the View items
// carry the check mark of the view in force.
#pragma once

#include <vector>

#include "units/messages.h"
#include "units/shell.h"

namespace quadrel::app {

namespace command {
inline constexpr int kSaveAll = 32792;
inline constexpr int kLoadAll = 32793;
inline constexpr int kExit = 34023;
inline constexpr int kDeviceSetup = 32777;
// The window opens its own dialog for it; the application does nothing.
inline constexpr int kRemoteControl = 32990;
inline constexpr int kShowHardwareVersions = 32915;
inline constexpr int kShowEmbeddedFirmwareVersion = 32949;
inline constexpr int kUpdateFirmware = 32782;
// The version check's Yes posts the same number as a message.
static_assert(kUpdateFirmware == units::msg::kUpdateFirmwareRequest);
inline constexpr int kExpandView = 32774;
inline constexpr int kShrinkView = 32775;
inline constexpr int kMakerHomePage = 32916;
inline constexpr int kProductHomePage = 32918;
inline constexpr int kAbout = 114;
}  // namespace command

// Menu bar: each entry's text is the menu's title, its submenu the items.
// `view` (10 expanded, 11 shrunk) decides which View item is checked.
std::vector<units::MenuItem> mainMenu(int view);

// A keyboard shortcut: Alt with a character.
struct Accelerator {
    char character = 0;
    int command = 0;
};
// Alt+"?" and Alt+"/" both open the About box.
std::vector<Accelerator> accelerators();

}  // namespace quadrel::app
