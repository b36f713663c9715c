// The Remote Control dialog: it shows the stored choice, stores what OK
// takes, and refuses an allowed list it cannot read.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "surface/qt/remote_control_dialog.h"
#include "tests/surface/app/app_fakes.h"

namespace quadrel::test {
namespace {

class RemoteControlDialogTest : public ::testing::Test {
protected:
    // The same maker and program names as the program's own store, so the dialog and
    // readRemoteControl use the same values.
    RemoteControlDialogTest() {
        store.setMakerName(persist::kMakerName);
        store.setProgramName(persist::kProgramName);
    }
    TempFolder folder;
    // Declared after folder, so the folder exists before the store is built under its path.
    persist::SettingsStore store{folder.path() + "/config"};
};

TEST_F(RemoteControlDialogTest, ShowsTheStoredChoiceAndStoresTheNewOne) {
    {
        qt::RemoteControlDialog off(store, "no OSC");
        EXPECT_FALSE(off.onBox().isChecked());
        // With nothing stored, the port shows 9000 and both fields stay disabled until the box is
        // checked.
        EXPECT_EQ(off.portBox().value(), 9000);
        EXPECT_FALSE(off.portBox().isEnabled());
        EXPECT_FALSE(off.allowedField().isEnabled());
        off.onBox().setChecked(true);
        EXPECT_TRUE(off.portBox().isEnabled());
        // The allowed field stays off until all interfaces are chosen, since loopback-only needs
        // no sender list.
        EXPECT_FALSE(off.allowedField().isEnabled());  // loopback only
        off.allInterfacesButton().setChecked(true);
        EXPECT_TRUE(off.allowedField().isEnabled());
        off.portBox().setValue(9300);
        off.allowedField().setText(" local, 10.77.0.0/24 ");
        off.accept();
        EXPECT_EQ(off.result(), QDialog::Accepted);
    }
    const persist::RemoteControlChoice stored{true, 9300, true, "local, 10.77.0.0/24"};
    EXPECT_EQ(persist::readRemoteControl(store), stored);
    // The status text does not change the fields: they come from the store alone.
    qt::RemoteControlDialog again(store, "serving OSC on 127.0.0.1:9300");
    EXPECT_EQ(again.choice(), stored);
    // Cancel stores nothing.
    again.portBox().setValue(9400);
    again.reject();
    EXPECT_EQ(persist::readRemoteControl(store), stored);
}

TEST_F(RemoteControlDialogTest, AnAllowedListItCannotReadKeepsItOpen) {
    qt::RemoteControlDialog dialog(store, "no OSC");
    dialog.onBox().setChecked(true);
    dialog.allInterfacesButton().setChecked(true);
    dialog.allowedField().setText("local, 10.0.0.0/40");
    dialog.accept();
    // A /40 prefix is over 32, so accept refuses, sets error() and leaves the dialog open.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.error().toStdString(), "Allowed senders: '10.0.0.0/40': the prefix is 0 to 32.");
    // Nothing was written, so the store reads back as a default choice.
    EXPECT_EQ(persist::readRemoteControl(store), persist::RemoteControlChoice{});
}

}  // namespace
}  // namespace quadrel::test
