// The Device Setup dialog: every unit of the active list and whatever a scan
// finds, one checkable row each with its name (and a word on its state) and
// its address, in the order the units will be shown. Rows are reordered by
// dragging them (an insertion mark shows where they land). The dialog
// scans once as soon as it is on screen, and again on "Rescan". OK and
// Cancel only end it; the caller applies the choice. UI thread only.
#pragma once

#include <QDialog>
#include <QTreeWidget>
#include <functional>

#include "units/device_setup.h"

class QPushButton;

namespace quadrel::qt {

class DeviceSetupList;

class DeviceSetupDialog final : public QDialog {
    Q_OBJECT
public:
    // `setup` and `rescan` outlive the dialog; `rescan` searches (into `setup`).
    DeviceSetupDialog(units::DeviceSetup& setup, std::function<void()> rescan, QWidget* parent);

    // What "Rescan" does: search, then show the list anew.
    void rescanNow();
    // A drop of row `from` on row `under` (-1: no row there), after it when
    // `after`: the row moves there with its check box.
    void dropRow(int from, int under, bool after);
    // The rows drawn from the setup's entries again.
    void refreshRows();

    QTreeWidget& list();
    QPushButton& rescanButton() { return *rescanButton_; }
    QPushButton& okButton() { return *okButton_; }
    QPushButton& cancelButton() { return *cancelButton_; }
    // Runs once, after the scan made when the dialog opened (tests drive the
    // dialog from here).
    std::function<void()> afterOpeningScan;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rowChanged(QTreeWidgetItem* item, int column);

    units::DeviceSetup& setup_;
    std::function<void()> rescan_;
    DeviceSetupList* list_ = nullptr;
    QPushButton* rescanButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool scannedOnOpen_ = false;
    bool filling_ = false;
};

}  // namespace quadrel::qt
