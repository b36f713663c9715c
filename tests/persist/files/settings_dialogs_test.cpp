// The file commands as the menus run them: the dialogs they show, the wrong
// extension message, cancelling, the remembered project file and the quick
// save of the quit question, and the folder every dialog starts in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "persist/files/settings_files.h"
#include "platform/user_folders.h"
#include "tests/persist/persist_fixtures.h"
#include "tests/support/scripted_shell.h"
#include "units/edits.h"
#include "units/message_queue.h"

namespace quadrel::persist {
namespace {

using test::HandFile;
using test::handBuilt;
using test::patternImage;
using units::FileChoice;
using units::Owner;
using units::ParameterImage;

// Every choice built here counts as a picked file; with no choice queued, the scripted shell
// cancels the dialog, which is what the cancel test relies on. Pass extensionDiffers to have the
// shell report that the chosen name does not carry the dialog's extension.
FileChoice chosen(const std::string& path, bool extensionDiffers = false) {
    return FileChoice{true, path, extensionDiffers};
}

// Two plain units, a linking table over them, and a scripted shell that records every dialog and
// message box. SettingsFiles is given "/start/here" as the folder each dialog must open in.
class SettingsFilesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::PlainUnits units{2};
    units::MessageQueue queue;
    units::Linking linking{units, queue};
    test::ScriptedShell shell;
    SettingsFiles files{units, linking, shell, "/start/here"};
};

// Each row names a command, runs it, and states the dialog it must show. The expected save dialogs
// have a filter without the asterisk, while load dialogs and both project dialogs use one.
struct DialogCase {
    const char* what;
    std::function<FileResult(SettingsFiles&)> run;
    bool save;
    const char* title;
    const char* filter;
    const char* extension;
    Owner owner;
    const char* initialName;
};

// Each command runs with nothing queued, so its dialog is cancelled; the test checks the one
// recorded dialog and that no unit changed. Unit 1's name has trailing spaces, which the unit-save
// initial name drops, and channel 3's name becomes the channel-save initial name.
TEST_F(SettingsFilesTest, EachCommandShowsItsDialogAndCancellingChangesNothing) {
    units.at(1).name = "STAGE LEFT  ";
    ASSERT_TRUE(units::setChannelName(units.at(1).current, 3, "Kick In"));
    const DialogCase cases[] = {
        {"project save", [](SettingsFiles& f) { return f.projectSave(false); }, true,
         "Quadrel Project Save", "*.vrp", "vrp", Owner::MainWindow, ""},
        {"quick save", [](SettingsFiles& f) { return f.projectSave(true); }, true,
         "Quadrel Project Save", "*.vrp", "vrp", Owner::MainWindow, ""},
        {"project load", [](SettingsFiles& f) { return f.projectLoad(); }, false,
         "Quadrel Project Load", "*.vrp", "vrp", Owner::MainWindow, ""},
        {"unit load", [](SettingsFiles& f) { return f.unitLoad(1); }, false, "Quadrel Unit Load",
         "*.vru", "vru", Owner::UnitWindow, ""},
        {"channel load", [](SettingsFiles& f) { return f.channelLoad(1, 3); }, false,
         "Quadrel Channel Load", "*.vrc", "vrc", Owner::UnitWindow, ""},
        {"unit save", [](SettingsFiles& f) { return f.unitSave(1); }, true, "Quadrel Unit Save",
         ".vru", "vru", Owner::UnitWindow, "STAGE LEFT"},
        {"channel save", [](SettingsFiles& f) { return f.channelSave(1, 3); }, true,
         "Quadrel Channel Save", ".vrc", "vrc", Owner::UnitWindow, "Kick In"},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        shell.fileDialogs.clear();
        // Every unit's current, saved and edited state is taken before the command, so a cancel
        // must leave all of them as they were.
        const std::vector<test::PlainUnit> before = units.list;
        EXPECT_EQ(c.run(files), FileResult::Cancelled);
        ASSERT_EQ(shell.fileDialogs.size(), 1u);
        const units::FileDialog& d = shell.fileDialogs[0];
        EXPECT_EQ(d.save, c.save);
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.filter, c.filter);
        EXPECT_EQ(d.defaultExtension, c.extension);
        EXPECT_EQ(d.owner, c.owner);
        EXPECT_EQ(d.initialFolder, "/start/here");
        EXPECT_EQ(d.initialName, c.initialName);
        EXPECT_TRUE(shell.shown.empty());
        // A cancelled unit save still clears unit 1's edited flag. Setting it back makes the list
        // equal to the snapshot again for the comparison below and for the next row.
        if (std::string(c.what) == "unit save") {  // the indicator goes off even so
            EXPECT_FALSE(units.at(1).edited);
            units.at(1).edited = true;
        }
        EXPECT_EQ(units.list, before);
    }
    // No command here succeeded, so nothing is remembered, not even by the cancelled quick save.
    EXPECT_TRUE(files.rememberedProjectPath().empty());
}

// The shell reports a differing extension for each file. Each load must show the information box
// naming its own extension and leave the units as they were. The files are valid and have +48 V
// on, so a load that went on to read them would also ask a question; the single box shows it
// stopped first.
TEST_F(SettingsFilesTest, WrongExtensionIsReportedAndNothingIsLoaded) {
    ParameterImage record = patternImage(5);
    record.channelWord(0) |= 1u << 31;
    const std::string project = dir.file("p.vrp");
    const std::string single = dir.file("u.vru");
    test::writeBytes(project, handBuilt(HandFile{{record, record}, 2}));
    test::writeBytes(single, handBuilt(HandFile{{record}, 0}));
    const struct {
        const char* extension;
        std::string path;
        std::function<FileResult(SettingsFiles&)> run;
        // The message box is owned by the main window for the project load and by no window for
        // unit and channel loads, although their dialogs belong to the unit window.
        Owner owner;
    } cases[] = {
        {"vrp", project, [](SettingsFiles& f) { return f.projectLoad(); }, Owner::MainWindow},
        {"vru", single, [](SettingsFiles& f) { return f.unitLoad(0); }, Owner::None},
        {"vrc", single, [](SettingsFiles& f) { return f.channelLoad(0, 0); }, Owner::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        shell.shown.clear();
        shell.fileChoices.push_back(chosen(c.path, true));
        const std::vector<test::PlainUnit> before = units.list;
        EXPECT_EQ(c.run(files), FileResult::WrongExtension);
        ASSERT_EQ(shell.shown.size(), 1u);
        const units::MessageBox& box = shell.shown[0];
        EXPECT_EQ(box.text,
                  "The File type you specified is incorrect.\nPlease make sure the file you are "
                  "loading has the extension " + std::string(c.extension) + ".");
        EXPECT_EQ(box.caption, "Quadrel Control");
        EXPECT_EQ(box.icon, units::Icon::Information);
        EXPECT_EQ(box.buttons, units::Buttons::Ok);
        EXPECT_EQ(box.owner, c.owner);
        EXPECT_EQ(units.list, before);
    }
}

// A chosen one-record project file loads into unit 0, and a load does not set the remembered path.
// A 768-byte file of repeated bytes has the size of a unit file but does not decode, so it gives
// NotASettingsFile without any message box.
TEST_F(SettingsFilesTest, ChosenFilesAreLoaded) {
    const std::string project = dir.file("p.vrp");
    test::writeBytes(project, handBuilt(HandFile{{patternImage(7)}, 1}));
    shell.fileChoices.push_back(chosen(project));
    EXPECT_EQ(files.projectLoad(), FileResult::Ok);
    EXPECT_EQ(units.at(0).current[20], patternImage(7)[20]);
    EXPECT_TRUE(files.rememberedProjectPath().empty());  // loads do not remember

    const std::string garbage = dir.file("g.vru");
    test::writeBytes(garbage, std::vector<std::uint8_t>(768, 0x11));
    shell.fileChoices.push_back(chosen(garbage));
    EXPECT_EQ(files.unitLoad(1), FileResult::NotASettingsFile);
    EXPECT_TRUE(shell.shown.empty());  // a bad file fails silently
}

// The quick save shows a dialog only while no path is remembered or the remembered file cannot be
// written. Any save that succeeds through a dialog, quick or not, remembers the chosen path.
TEST_F(SettingsFilesTest, QuickSaveUsesTheRememberedFileOnceThereIsOne) {
    // Nothing remembered yet: the quit question's save asks for a file.
    const std::string first = dir.file("first.vrp");
    shell.fileChoices.push_back(chosen(first));
    ASSERT_EQ(files.projectSave(true), FileResult::Ok);
    EXPECT_EQ(shell.fileDialogs.size(), 1u);
    EXPECT_EQ(files.rememberedProjectPath(), first);

    // Remembered: written again without a dialog, with the settings of now.
    units.at(1).current[20] = 0xCAFEF00D;
    units.at(1).edited = true;
    ASSERT_EQ(files.projectSave(true), FileResult::Ok);
    EXPECT_EQ(shell.fileDialogs.size(), 1u);
    // Unit 1's record follows the 512-byte header and unit 0's 256-byte record, and word 20 lies
    // 80 bytes into it. That puts the new value at byte 848 of the file.
    EXPECT_EQ(test::getWord(test::readBytes(first), 512 + 256 + 4 * 20), 0xCAFEF00Du);
    // A successful project save clears the edited flag of the units it wrote.
    EXPECT_FALSE(units.at(1).edited);

    // Not quick: the dialog every time; the new file is remembered.
    const std::string second = dir.file("second.vrp");
    shell.fileChoices.push_back(chosen(second));
    ASSERT_EQ(files.projectSave(false), FileResult::Ok);
    EXPECT_EQ(shell.fileDialogs.size(), 2u);
    EXPECT_EQ(files.rememberedProjectPath(), second);

    // The remembered file can no longer be written: the dialog again.
    std::filesystem::remove(second);
    std::filesystem::create_directory(second);
    const std::string third = dir.file("third.vrp");
    shell.fileChoices.push_back(chosen(third));
    ASSERT_EQ(files.projectSave(true), FileResult::Ok);
    EXPECT_EQ(shell.fileDialogs.size(), 3u);
    EXPECT_EQ(files.rememberedProjectPath(), third);
    EXPECT_TRUE(std::filesystem::exists(third));
}

// Saving into a folder that does not exist returns CannotWrite. The path is not remembered and
// unit 0 keeps its edited flag.
TEST_F(SettingsFilesTest, AProjectFileThatCannotBeWrittenIsNotRemembered) {
    shell.fileChoices.push_back(chosen(dir.file("no-such-folder/p.vrp")));
    EXPECT_EQ(files.projectSave(false), FileResult::CannotWrite);
    EXPECT_TRUE(files.rememberedProjectPath().empty());
    EXPECT_TRUE(units.at(0).edited);
}

// With two units, indexes -1, 2 and 5 and channel 4 all return NoSuchUnit before any dialog is
// opened.
TEST_F(SettingsFilesTest, OutOfRangeUnitsShowNoDialog) {
    EXPECT_EQ(files.unitLoad(2), FileResult::NoSuchUnit);
    EXPECT_EQ(files.unitSave(-1), FileResult::NoSuchUnit);
    EXPECT_EQ(files.channelLoad(0, 4), FileResult::NoSuchUnit);
    EXPECT_EQ(files.channelSave(5, 0), FileResult::NoSuchUnit);
    EXPECT_TRUE(shell.fileDialogs.empty());
}

// initialFileName drops trailing spaces, keeps at most 12 characters and turns '/' into '_'. It
// stops at an embedded NUL and gives an empty name for an empty or all-space input.
TEST(InitialFileName, IsTheNameCutAndMadeSafe) {
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"QUADREL 7   ", "QUADREL 7"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
        {"Vox/Room", "Vox_Room"},
        {"", ""},
        {"   ", ""},
        {std::string("AB\0CD", 5), "AB"},
    };
    // The name is streamed on failure so the failing row can be identified.
    for (const auto& c : cases) EXPECT_EQ(initialFileName(c.name), c.file) << c.name;
}

using platform::configFolder;
using platform::dataFolder;
using platform::defaultFileFolder;
using platform::Environment;

// env() gives the folder functions a lookup over vars, returning nullopt for any unset name.
// make() creates a folder, with its parents, under the temporary directory.
class UserFoldersTest : public ::testing::Test {
protected:
    Environment env() {
        return [this](const char* name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    }
    std::string make(const std::string& relative) {
        const std::string path = dir.file(relative);
        std::filesystem::create_directories(path);
        return path;
    }

    test::TempDir dir;
    std::map<std::string, std::string> vars;
};

// The dialog folder is the program's own subfolder of the data folder if it exists, else the data
// folder if that exists, else HOME, else "/". Nothing is created along the way. The data folder is
// XDG_DATA_HOME when absolute, otherwise HOME/.local/share.
TEST_F(UserFoldersTest, DialogsStartInTheProgramsDataFolderOrTheNextBest) {
    const std::string home = make("home");
    vars["HOME"] = home;
    vars["XDG_DATA_HOME"] = dir.file("data");
    EXPECT_EQ(defaultFileFolder(env()), home);  // no data folder

    make("data");
    EXPECT_EQ(defaultFileFolder(env()), dir.file("data"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("data/Orvalink")));  // never created

    make("data/Orvalink");
    EXPECT_EQ(defaultFileFolder(env()), dir.file("data/Orvalink"));

    vars.erase("XDG_DATA_HOME");
    EXPECT_EQ(defaultFileFolder(env()), home);
    make("home/.local/share/Orvalink");
    EXPECT_EQ(defaultFileFolder(env()), home + "/.local/share/Orvalink");

    // A relative XDG_DATA_HOME is ignored, and so is an empty one, leaving HOME/.local/share as
    // the data folder.
    vars["XDG_DATA_HOME"] = "relative/data";  // not absolute: ignored
    EXPECT_EQ(defaultFileFolder(env()), home + "/.local/share/Orvalink");
    vars["XDG_DATA_HOME"] = "";
    EXPECT_EQ(dataFolder(env()), home + "/.local/share");

    // With neither variable set there is no data folder and the dialogs start at the root.
    vars.clear();
    EXPECT_EQ(dataFolder(env()), "");
    EXPECT_EQ(defaultFileFolder(env()), "/");
}

// configFolder is an absolute XDG_CONFIG_HOME, else HOME/.config, else empty when HOME is unset.
// Unlike the dialog folder, these paths are returned without checking that they exist.
TEST_F(UserFoldersTest, ConfigFolderFollowsTheSameRules) {
    vars["HOME"] = "/home/someone";
    EXPECT_EQ(configFolder(env()), "/home/someone/.config");
    vars["XDG_CONFIG_HOME"] = "/elsewhere/config";
    EXPECT_EQ(configFolder(env()), "/elsewhere/config");
    vars["XDG_CONFIG_HOME"] = "config";
    EXPECT_EQ(configFolder(env()), "/home/someone/.config");
    vars.clear();
    EXPECT_EQ(configFolder(env()), "");
}

}  // namespace
}  // namespace quadrel::persist
