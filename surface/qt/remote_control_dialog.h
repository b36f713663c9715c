// RemoteControlDialog: "Remote Control..." of the Quadrel menu. Whether
// Orvalink serves OSC, on which port, on this computer only or on every
// network interface, and which senders beyond this computer it serves. The
// choice is kept in the settings store and used at the next start (the
// command line's --osc-port and --osc-listen still win for their run); the
// dialog also says what this run serves. UI thread only.
#pragma once

#include <QDialog>
#include <string>

#include "persist/store/remote_control_value.h"
#include "persist/store/settings_store.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace quadrel::qt {

class RemoteControlDialog final : public QDialog {
    Q_OBJECT
public:
    // `store` outlives the dialog; `now` says what this run serves.
    RemoteControlDialog(persist::SettingsStore& store, const std::string& now, QWidget* parent = nullptr);

    // The choice as the dialog's fields hold it.
    persist::RemoteControlChoice choice() const;
    // The reason OK was refused, or empty.
    QString error() const;

    // For tests: the fields.
    QCheckBox& onBox() { return *on_; }
    QSpinBox& portBox() { return *port_; }
    QRadioButton& allInterfacesButton() { return *all_; }
    QLineEdit& allowedField() { return *allowed_; }

public slots:
    // OK: the allowed list is checked, the choice stored, the dialog closed;
    // a list that does not parse or a store that fails keeps it open.
    void accept() override;

private:
    void enableFields();

    persist::SettingsStore& store_;
    QCheckBox* on_ = nullptr;
    QSpinBox* port_ = nullptr;
    QRadioButton* loopback_ = nullptr;
    QRadioButton* all_ = nullptr;
    QLineEdit* allowed_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace quadrel::qt
