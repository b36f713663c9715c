/*
 * Builds a form from the stored remote-control choice and reads it back through choice(). The port
 * and listen fields are enabled only while remote control is on, and the allowed list only when
 * all interfaces are also chosen. accept() checks the list, then its length, then the store write,
 * shows the first failure in a hidden red label, and closes the dialog only when all three pass.
 */
#include "surface/qt/remote_control_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "bridge/osc/osc_allowed.h"

namespace quadrel::qt {

RemoteControlDialog::RemoteControlDialog(persist::SettingsStore& store, const std::string& now, QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName(QStringLiteral("RemoteControlDialog"));
    setWindowTitle(QStringLiteral("Remote Control"));
    const persist::RemoteControlChoice stored = persist::readRemoteControl(store_);

    on_ = new QCheckBox(QStringLiteral("Let OSC clients (tablets, control surfaces) control the units"), this);
    on_->setChecked(stored.on);
    port_ = new QSpinBox(this);
    // This range keeps the value within std::uint16_t, which choice() casts it to.
    port_->setRange(1, 65535);
    port_->setValue(stored.port);
    loopback_ = new QRadioButton(QStringLiteral("This computer only"), this);
    all_ = new QRadioButton(QStringLiteral("All network interfaces"), this);
    (stored.allInterfaces ? all_ : loopback_)->setChecked(true);
    allowed_ = new QLineEdit(QString::fromStdString(stored.allowed), this);
    allowed_->setPlaceholderText(QStringLiteral("local, 192.168.1.0/24, 10.0.0.5"));
    allowed_->setToolTip(QStringLiteral(
        "Addresses and subnets that may send, separated by commas; \"local\" is the subnets of this "
        "computer's own interfaces. Clients on this computer that send to 127.0.0.1 are always served."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("UDP port:"), port_);
    form->addRow(QStringLiteral("Listen on:"), loopback_);
    form->addRow(QString(), all_);
    form->addRow(QStringLiteral("Allowed senders:"), allowed_);

    auto* nowLabel = new QLabel(QStringLiteral("This run: %1. A change takes effect at the next start.")
                                    .arg(QString::fromStdString(now)),
                                this);
    nowLabel->setObjectName(QStringLiteral("RemoteControlNow"));
    nowLabel->setWordWrap(true);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("RemoteControlError"));
    error_->setStyleSheet(QStringLiteral("color: #b00020"));
    error_->setWordWrap(true);
    // The label stays hidden until accept refuses, and error() returns empty while it is hidden.
    error_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &RemoteControlDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(on_);
    layout->addLayout(form);
    layout->addWidget(nowLabel);
    layout->addWidget(error_);
    layout->addWidget(buttons);

    // Both toggles re-run enableFields, and the call after them sets the first state from the
    // stored choice.
    connect(on_, &QCheckBox::toggled, this, [this] { enableFields(); });
    connect(all_, &QRadioButton::toggled, this, [this] { enableFields(); });
    enableFields();
}

void RemoteControlDialog::enableFields() {
    const bool on = on_->isChecked();
    port_->setEnabled(on);
    loopback_->setEnabled(on);
    all_->setEnabled(on);
    // The allowed list only matters when listening beyond this computer, so it is editable only
    // when both boxes say so.
    allowed_->setEnabled(on && all_->isChecked());
}

persist::RemoteControlChoice RemoteControlDialog::choice() const {
    return persist::RemoteControlChoice{on_->isChecked(), static_cast<std::uint16_t>(port_->value()),
                                        all_->isChecked(), allowed_->text().trimmed().toStdString()};
}

QString RemoteControlDialog::error() const { return error_->isHidden() ? QString() : error_->text(); }

void RemoteControlDialog::accept() {
    const persist::RemoteControlChoice c = choice();
    const osc::ParsedAllowed parsed = osc::parseAllowed(c.allowed, {});
    QString why;
    // Checks stop at the first failure: a list that does not parse is reported before an over-long
    // one, and storing is tried only when both pass, so nothing is written for a bad list.
    if (!parsed.allowed)
        why = QStringLiteral("Allowed senders: %1.").arg(QString::fromStdString(parsed.error));
    else if (c.allowed.size() > persist::kMaxAllowedText)
        why = QStringLiteral("Allowed senders: the list is longer than %1 characters.").arg(persist::kMaxAllowedText);
    else if (!persist::storeRemoteControl(store_, c))
        why = QStringLiteral("The choice could not be stored in %1.").arg(QString::fromStdString(store_.valueFolder()));
    if (!why.isEmpty()) {
        error_->setText(why);
        error_->show();
        return;
    }
    // Only this path closes the dialog as accepted.
    QDialog::accept();
}

}  // namespace quadrel::qt
