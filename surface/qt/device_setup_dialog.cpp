/*
 * Shows a DeviceSetup's entries as checkable rows and writes check and order changes straight back
 * into that setup. A check-box edit reaches rowChanged through itemChanged. A drag in
 * DeviceSetupList reports its source row and drop spot to dropRow, which moves the entry in the
 * setup and rebuilds every row through refreshRows. Rows are always rebuilt from the setup rather
 * than edited in place, so a row's index equals its entry's index. The first show starts one scan
 * through the rescan callback, and Rescan starts another.
 */
#include "surface/qt/device_setup_dialog.h"

#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "surface/app/device_setup_order.h"

namespace quadrel::qt {

namespace {
constexpr int kNameColumnWidth = 260;
constexpr int kAddressColumnWidth = 100;
const QColor kDarkRed(200, 0, 0);
}  // namespace

// The list: a drag carries its row, the drop only tells the dialog where it
// landed — the dialog reorders, so nothing is ever removed by the drag.
class DeviceSetupList final : public QTreeWidget {
public:
    // Both column widths also set the dialog's minimum list width. Single, whole-row selection
    // means a drag always carries exactly one row.
    DeviceSetupList(DeviceSetupDialog& dialog) : dialog_(dialog) {
        setColumnCount(2);
        setHeaderLabels({QStringLiteral("Name"), QStringLiteral("IP Address")});
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setUniformRowHeights(true);
        setAllColumnsShowFocus(true);
        setAlternatingRowColors(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        header()->setStretchLastSection(true);
        header()->setSectionsMovable(false);
        setColumnWidth(0, kNameColumnWidth);
        setColumnWidth(1, kAddressColumnWidth);
    }

protected:
    // Overridden so that the drag carries the current row's index, kept in dragged_, and a picture
    // of the row. The default drag is not used. The drag never removes the item; only dropEvent
    // acts on it.
    void startDrag(Qt::DropActions) override {
        QTreeWidgetItem* item = currentItem();
        if (!item) return;
        dragged_ = indexOfTopLevelItem(item);
        auto* drag = new QDrag(this);  // owned by Qt's drag machinery
        drag->setMimeData(mimeData({item}));
        const QRect r = visualItemRect(item);
        drag->setPixmap(viewport()->grab(r));
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - r.topLeft());
        // exec blocks until the drop or the abandoned drag, so dropEvent runs in between while
        // dragged_ still holds the source row.
        drag->exec(Qt::MoveAction, Qt::MoveAction);
        // Resetting here means a drop that arrives outside a drag from this list finds -1 and is
        // ignored.
        dragged_ = -1;
    }

    void dropEvent(QDropEvent* event) override {
        // Only drops from this same list, during a drag it started, are handled. Anything from
        // another widget or application is refused.
        if (event->source() != this || dragged_ < 0) {
            event->ignore();
            return;
        }
        // Where the insertion mark was: before or after the row under the
        // cursor (rows take no drops onto themselves, so there is no third).
        const QPoint at = event->position().toPoint();
        QTreeWidgetItem* under = itemAt(at);
        // A drop below the last row, or on empty space, gives -1, which dropRow passes on as 'no
        // row there'.
        const int row = under ? indexOfTopLevelItem(under) : -1;
        bool after = dropIndicatorPosition() == QAbstractItemView::BelowItem;
        // When Qt reports OnItem, the cursor's half of the row decides. For example, on a row
        // spanning y 40 to 60, with its centre at 50, a drop at y 52 counts as after the row.
        if (under && dropIndicatorPosition() == QAbstractItemView::OnItem)
            after = at.y() >= visualItemRect(under).center().y();
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // Qt draws no more insertion mark once the drop is taken.
        setState(QAbstractItemView::NoState);
        viewport()->update();
        // The dialog moves the entry and rebuilds the rows; the list itself moves nothing.
        dialog_.dropRow(dragged_, row, after);
    }

private:
    DeviceSetupDialog& dialog_;
    int dragged_ = -1;
};

DeviceSetupDialog::DeviceSetupDialog(units::DeviceSetup& setup, std::function<void()> rescan,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      setup_(setup), rescan_(std::move(rescan)) {
    setWindowTitle(QStringLiteral("Device Setup"));
    setObjectName(QStringLiteral("DeviceSetupDialog"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Quadrel devices from the list below"), this));
    list_ = new DeviceSetupList(*this);
    // The extra 8 pixels leave room beside the two columns.
    list_->setMinimumSize(kNameColumnWidth + kAddressColumnWidth + 8, 300);
    layout->addWidget(list_, 1);
    auto* hint = new QLabel(
        QStringLiteral("Drag and drop any device within the list to change the order of the units"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    rescanButton_ = new QPushButton(QStringLiteral("Rescan"), this);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setDefault(true);
    buttons->addWidget(rescanButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);

    connect(rescanButton_, &QPushButton::clicked, this, &DeviceSetupDialog::rescanNow);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged also fires for text and colour changes; rowChanged filters these down to column
    // 0 outside a refill.
    connect(list_, &QTreeWidget::itemChanged, this, &DeviceSetupDialog::rowChanged);
    refreshRows();
}

QTreeWidget& DeviceSetupDialog::list() { return *list_; }

void DeviceSetupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The scan runs only on the first show, so a dialog that is hidden and shown again does not
    // scan again.
    if (scannedOnOpen_) return;
    scannedOnOpen_ = true;
    // After the dialog is on screen, so that it shows while the scan runs.
    QTimer::singleShot(0, this, [this] {
        rescanNow();
        if (afterOpeningScan) afterOpeningScan();
    });
}

void DeviceSetupDialog::rescanNow() {
    if (rescan_) rescan_();
    refreshRows();
}

void DeviceSetupDialog::refreshRows() {
    // The flag is set while the rows are rebuilt because setting texts and check states emits
    // itemChanged. Without it, rowChanged would write each check back into the setup during the
    // refill.
    filling_ = true;
    list_->clear();
    for (const units::SetupEntry& e : setup_.entries()) {
        auto* item = new QTreeWidgetItem(list_);  // owned by the list
        item->setText(0, QString::fromStdString(units::DeviceSetup::nameColumn(e.record)));
        item->setText(1, QString::fromStdString(units::DeviceSetup::addressColumn(e.record)));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable |
                       Qt::ItemIsDragEnabled);
        item->setCheckState(0, e.checked ? Qt::Checked : Qt::Unchecked);
        // The normal colour is the palette's active text colour. Grey uses the disabled text
        // colour, and DarkRed uses the fixed kDarkRed.
        QColor colour = palette().color(QPalette::Active, QPalette::Text);
        switch (units::DeviceSetup::colour(e.record)) {
        case units::EntryColour::Normal: break;
        case units::EntryColour::Grey: colour = palette().color(QPalette::Disabled, QPalette::Text); break;
        case units::EntryColour::DarkRed: colour = kDarkRed; break;
        }
        item->setForeground(0, colour);
        item->setForeground(1, colour);
    }
    filling_ = false;
}

void DeviceSetupDialog::rowChanged(QTreeWidgetItem* item, int column) {
    // The check box exists only in column 0, so changes to other columns are ignored.
    if (filling_ || column != 0) return;
    const int row = list_->indexOfTopLevelItem(item);
    // The row index is the entry index because refreshRows adds rows in the setup's entry order.
    // An item not in the list gives -1 and is skipped.
    if (row >= 0) setup_.setChecked(static_cast<std::size_t>(row), item->checkState(0) == Qt::Checked);
}

void DeviceSetupDialog::dropRow(int from, int under, bool after) {
    // A drag whose source row was not recorded has -1 here and moves nothing.
    if (from < 0) return;
    const std::optional<std::size_t> target =
        app::dropTarget(static_cast<std::size_t>(from), under, after, setup_.entries().size());
    // A drop spot from which app::dropTarget yields no index leaves the order as it is.
    if (!target) return;
    setup_.move(static_cast<std::size_t>(from), *target);
    refreshRows();
    // The moved entry stays selected at its new place, since the refill recreated every item.
    list_->setCurrentItem(list_->topLevelItem(static_cast<int>(*target)));
}

}  // namespace quadrel::qt
