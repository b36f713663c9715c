// Settings files over real unit controllers (a scripted unit, no sockets):
// a load is pushed to the unit, the edited indicator follows the saved
// image, and a unit save turns it off even when cancelled.
#include <gtest/gtest.h>

#include "persist/files/active_settings_units.h"
#include "persist/files/settings_files.h"
#include "tests/persist/persist_fixtures.h"
#include "tests/units/controller_fixture.h"
#include "units/active_units.h"

namespace quadrel::test {
namespace {

using units::ParameterImage;

class ActiveSettingsUnitsTest : public ControllerTest {
protected:
    ActiveSettingsUnitsTest() {
        units::UnitRecord r = record;
        (void)roster.persistent().active.append(r);
        roster.resetWorking();
        EXPECT_TRUE(active.applyActiveList(roster));
        controller = active.controller(0);
        controller->attachViews(&views);
        (void)takeMessages();
    }

    // One push round, as the unit's worker would run it.
    void push() { controller->syncRound(); }

    TempDir dir;
    units::ManualTimers timers;
    units::Roster roster;
    units::ActiveUnits active{context, timers, [] {}};
    units::UnitController* controller = nullptr;
    units::Linking linking{active, messages};
    persist::ActiveSettingsUnits settingsUnits{active};
    persist::SettingsFiles files{settingsUnits, linking, shell, dir.path()};
};

TEST_F(ActiveSettingsUnitsTest, LoadedUnitFileReachesTheUnitAndLightsTheIndicatorOnNo) {
    ASSERT_EQ(controller->status(), units::UnitStatus::Available);
    ParameterImage fileRecord = units::ParameterImage::defaultImage();
    fileRecord.channelWord(1) |= 1u << 31;
    fileRecord.channelWord(2) = 0x00123456;
    fileRecord[units::word::kUnitLink] = 0x00000003;
    const std::string path = dir.file("unit.vru");
    writeBytes(path, handBuilt(HandFile{{fileRecord}, 0}));

    const int panelRedraws = views.panelRedraws;
    shell.answers.push_back(units::Answer::No);  // keep +48 V off
    shell.fileChoices.push_back(units::FileChoice{true, path, false});
    ASSERT_EQ(files.unitLoad(0), persist::FileResult::Ok);

    EXPECT_TRUE(controller->dirty());
    EXPECT_GT(views.panelRedraws, panelRedraws);
    EXPECT_EQ(controller->current().channelWord(2), 0x00123456u);
    EXPECT_EQ(controller->current().channelWord(1) >> 31, 0u);
    EXPECT_EQ(controller->saved().channelWord(1) >> 31, 1u);  // saved as the file has it
    EXPECT_EQ(linking.busOf(0), 3);

    push();
    EXPECT_FALSE(controller->dirty());
    EXPECT_EQ(unit.params[units::word::channel(2)], 0x00123456u);
    EXPECT_TRUE(controller->editedIndicator());  // +48 V differs from the file

    // Cancelling a unit save still turns the indicator off; the saved image stays.
    const ParameterImage saved = controller->saved();
    EXPECT_EQ(files.unitSave(0), persist::FileResult::Cancelled);
    EXPECT_FALSE(controller->editedIndicator());
    EXPECT_EQ(controller->saved(), saved);
    EXPECT_EQ(shell.fileDialogs.back().initialName, "QUADREL 7");  // as the unit names itself
}

TEST_F(ActiveSettingsUnitsTest, SavesDoNotMakeTheUnitDirty) {
    push();
    ASSERT_FALSE(controller->dirty());
    shell.fileChoices.push_back(units::FileChoice{true, dir.file("c.vrc"), false});
    ASSERT_EQ(files.channelSave(0, 2), persist::FileResult::Ok);
    EXPECT_EQ((controller->current()[units::word::kScope] >> 16) & 0xFF, 2u);
    EXPECT_FALSE(controller->dirty());

    (void)controller->edit([](ParameterImage& image) {
        image[20] ^= 1;
        return true;
    });
    push();
    ASSERT_TRUE(controller->editedIndicator());
    shell.fileChoices.push_back(units::FileChoice{true, dir.file("all.vrp"), false});
    ASSERT_EQ(files.projectSave(false), persist::FileResult::Ok);
    EXPECT_FALSE(controller->editedIndicator());
    EXPECT_EQ(controller->saved(), controller->current());
    EXPECT_EQ((controller->current()[units::word::kScope] >> 16) & 0xFF, 0xFFu);
    EXPECT_FALSE(controller->dirty());
}

}  // namespace
}  // namespace quadrel::test
