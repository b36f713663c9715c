// The Device Setup dialog: its rows (texts, colours, check boxes), the scan
// made once it is open and on "Rescan", dragging rows into a new order, and
// OK and Cancel.
#include "surface/qt/device_setup_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "surface/app/device_setup_order.h"
#include "tests/support/scripted_shell.h"

namespace quadrel::test {
namespace {

using units::UnitRecord;

// Unit i gets address 10.77.0.(11+i) and its own identifier. Its name is padded with blanks, which
// the expected rows show trimmed.
UnitRecord unit(int i, units::UnitStatus status = units::UnitStatus::Available) {
    UnitRecord r;
    r.address = platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
    r.identifier = 0x51AD0000u + static_cast<std::uint32_t>(i);
    r.setName("UNIT " + std::to_string(i) + "      ");
    r.status = status;
    return r;
}

// Device Setup needs a host only to stop polling when it opens.
class QuietHost final : public units::RosterHost {
public:
    // No units are active. Every action does nothing, and activeRecord returns the same default
    // record for any index.
    std::size_t activeCount() const override { return 0; }
    const UnitRecord& activeRecord(std::size_t) const override { return none_; }
    void setActiveStatus(std::size_t, units::UnitStatus) override {}
    void setActiveAddressUnknown(std::size_t, bool) override {}
    bool applyActiveList() override { return false; }
    void reapplyLinks() override {}
    void stopPolling() override {}
    void disconnectAll() override {}
    void connectAll() override {}
    void storeRosterAfterDeviceSetup() override {}
    void storeRosterAfterFirstRunAdd() override {}
    void resizeWindow() override {}

private:
    UnitRecord none_;
};

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The three units are in the persistent active list before DeviceSetup is built from the
        // roster. The dialog's scan callback only counts scans.
        for (int i = 0; i < 3; ++i) (void)roster.persistent().active.append(unit(i));
        setup = std::make_unique<units::DeviceSetup>(roster, host);
        dialog = std::make_unique<qt::DeviceSetupDialog>(*setup, [this] { ++scans; }, nullptr);
    }
    // Reads column 0 of every top-level row, top to bottom.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < dialog->list().topLevelItemCount(); ++i)
            out.push_back(dialog->list().topLevelItem(i)->text(0).toStdString());
        return out;
    }

    units::Roster roster;
    QuietHost host;
    ScriptedShell shell_;
    std::unique_ptr<units::DeviceSetup> setup;
    std::unique_ptr<qt::DeviceSetupDialog> dialog;
    int scans = 0;
};

TEST_F(DialogFixture, RowsShowNameStateAddressAndColour) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Device Setup"));
    ASSERT_EQ(dialog->list().headerItem()->text(0), QStringLiteral("Name"));
    ASSERT_EQ(dialog->list().headerItem()->text(1), QStringLiteral("IP Address"));
    // What a scan brings: the same unit 1 elsewhere and reserved, and more.
    units::UnitRecord moved = unit(1, units::UnitStatus::Reserved);
    moved.address = platform::Ipv4Address::fromOctets(10, 77, 0, 40);
    // A second DeviceSetup over the same roster is given a scripted scan. The callback replaces
    // the found list and reports Ok.
    units::DeviceSetup scanned(roster, host);
    scanned.rescan([&](std::vector<UnitRecord>& found) {
        found = {moved, unit(3, units::UnitStatus::NotSet), unit(4, units::UnitStatus::NotResponding)};
        return link::Status::Ok;
    }, shell_);
    // This dialog has no scan callback.
    qt::DeviceSetupDialog d(scanned, nullptr, nullptr);
    QTreeWidget& list = d.list();
    // Three units from the roster plus the two new ones.
    ASSERT_EQ(list.topLevelItemCount(), 5);
    struct Row {
        const char* name;
        const char* address;
        Qt::CheckState check;
    };
    // Units already in the roster stay checked, while new units come in unchecked. The status is
    // added to the name in brackets.
    const Row rows[] = {
        {"UNIT 0", "10.77.0.11", Qt::Checked},
        {"UNIT 1 (reserved)", "10.77.0.40", Qt::Checked},  // kept its place and its check
        {"UNIT 2", "10.77.0.13", Qt::Checked},
        {"UNIT 3 (not found)", "10.77.0.14", Qt::Unchecked},
        {"UNIT 4 (not responding)", "10.77.0.15", Qt::Unchecked},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.topLevelItem(i)->text(0).toStdString(), rows[i].name);
        EXPECT_EQ(list.topLevelItem(i)->text(1).toStdString(), rows[i].address);
        EXPECT_EQ(list.topLevelItem(i)->checkState(0), rows[i].check);
    }
    const QColor normal = list.topLevelItem(0)->foreground(0).color();
    // A reserved row uses the palette's disabled text colour. Not found and not responding are
    // red, here checked in column 0 and column 1 respectively.
    EXPECT_EQ(list.topLevelItem(1)->foreground(0).color(), d.palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(list.topLevelItem(3)->foreground(0).color(), QColor(200, 0, 0));
    EXPECT_EQ(list.topLevelItem(4)->foreground(1).color(), QColor(200, 0, 0));
    EXPECT_NE(normal, QColor(200, 0, 0));
}

TEST_F(DialogFixture, DroppingARowMovesItAndItsCheckBox) {
    // Unchecking through the widget updates the DeviceSetup entry straight away.
    dialog->list().topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(setup->entries()[0].checked);
    // The first row on the gap after the third: third.
    dialog->dropRow(0, 2, true);
    EXPECT_EQ(names(), (std::vector<std::string>{"UNIT 1", "UNIT 2", "UNIT 0"}));
    EXPECT_EQ(dialog->list().topLevelItem(2)->checkState(0), Qt::Unchecked);
    // The third row on the gap before the first: first.
    dialog->dropRow(2, 0, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"UNIT 0", "UNIT 1", "UNIT 2"}));
    // Outside every row, or onto its own place: nothing moves.
    dialog->dropRow(1, -1, false);
    dialog->dropRow(1, 1, false);
    // Row 1 dropped after row 0 lands back in its own place.
    dialog->dropRow(1, 0, true);
    EXPECT_EQ(names(), (std::vector<std::string>{"UNIT 0", "UNIT 1", "UNIT 2"}));
    EXPECT_FALSE(setup->entries()[0].checked);
}

// Four rows. From 3 after row 1 lands at 2. From 1 after row 3 lands at 3, since the rows below
// the dragged one move up once it is taken out. From 0 before row 1, and from 1 before row 2, land
// on their own places, giving nullopt. An under of 4 is past the last row.
TEST(DropTarget, WhereADraggedRowLands) {
    struct Case {
        std::size_t from;
        int under;
        bool after;
        std::optional<std::size_t> to;
    };
    const Case cases[] = {
        {0, 2, true, 2}, {2, 0, false, 0}, {0, 1, false, std::nullopt}, {0, 0, true, std::nullopt},
        {1, 2, false, std::nullopt}, {3, 1, true, 2}, {1, 3, true, 3}, {0, -1, false, std::nullopt},
        {0, 4, false, std::nullopt},  // past the last row
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::dropTarget(c.from, c.under, c.after, 4), c.to)
            << c.from << " on " << c.under << (c.after ? " after" : " before");
}

TEST_F(DialogFixture, ItScansOnceWhenOpenAndOnRescanThenEndsWithOkOrCancel) {
    for (bool ok : {true, false}) {
        // The counter is reset each round, so it counts only this dialog's scans.
        scans = 0;
        qt::DeviceSetupDialog d(*setup, [this] { ++scans; }, nullptr);
        // This runs inside exec(), after the scan made on opening. It checks that one scan has
        // been made, presses Rescan for a second, and then closes with OK or Cancel.
        d.afterOpeningScan = [&] {
            EXPECT_EQ(scans, 1);
            QTest::mouseClick(&d.rescanButton(), Qt::LeftButton);
            EXPECT_EQ(scans, 2);
            QTest::mouseClick(ok ? &d.okButton() : &d.cancelButton(), Qt::LeftButton);
        };
        EXPECT_EQ(d.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
        // Closing the dialog makes no further scan.
        EXPECT_EQ(scans, 2);
    }
}

}  // namespace
}  // namespace quadrel::test
