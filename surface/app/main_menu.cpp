/*
 * Builds the main window's menu bar and accelerators as plain data. Small helpers make a command
 * entry, a separator and a titled submenu. mainMenu nests them into five menus and checks one View
 * item from the view number.
 */
#include "surface/app/main_menu.h"

#include "surface/app/view_geometry.h"

namespace quadrel::app {

namespace {
// Every command entry starts unchecked and enabled, with no submenu.
units::MenuItem item(const char* text, int id) { return units::MenuItem{text, id, false, true, false, {}}; }
units::MenuItem separator() { return units::MenuItem{"", 0, false, true, true, {}}; }
// A submenu's own id is 0; only its items carry commands.
units::MenuItem menu(const char* title, std::vector<units::MenuItem> items) {
    return units::MenuItem{title, 0, false, true, false, std::move(items)};
}
}  // namespace

std::vector<units::MenuItem> mainMenu(int view) {
    units::MenuItem expand = item("Expand View", command::kExpandView);
    units::MenuItem shrink = item("Shrink View", command::kShrinkView);
    // Exactly one of the two View items is checked, chosen by isShrunk(view).
    expand.checked = !isShrunk(view);
    shrink.checked = isShrunk(view);
    return {
        menu("&File", {item("Save All...", command::kSaveAll), item("Load All...", command::kLoadAll),
                       separator(), item("Exit", command::kExit)}),
        menu("Quadrel", {item("Device Setup...", command::kDeviceSetup),
                         item("Remote Control...", command::kRemoteControl)}),
        menu("&Firmware", {item("Show Hardware Versions", command::kShowHardwareVersions),
                           item("Show Embedded Firmware Version", command::kShowEmbeddedFirmwareVersion),
                           separator(), item("Update Quadrel firmware...", command::kUpdateFirmware)}),
        menu("&View", {expand, shrink}),
        menu("&Help", {item("Brightholt Home Page", command::kMakerHomePage),
                       item("Quadrel Home Page", command::kProductHomePage), separator(),
                       item("&About ...", command::kAbout)}),
    };
}

std::vector<Accelerator> accelerators() {
    // Two characters map to the same command, so either opens About.
    return {Accelerator{'?', command::kAbout}, Accelerator{'/', command::kAbout}};
}

}  // namespace quadrel::app
