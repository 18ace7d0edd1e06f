#pragma once

// Switches the recovery code off, or on again with a newly issued code. The state shown is read
// from the vault file each time the content is built. Disabling rebuilds the dialog in place and
// fits it again; enabling closes it and hands over to the recovery code dialog.

#include <QDialog>

class QPushButton;

namespace kiv {
class PasswordStore;
}

namespace kiv::ui {

class SettingsBody;

class RecoverySettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Builds and shows the dialog over `parent` (the main window) and returns at once.
    RecoverySettingsDialog(QWidget* parent, PasswordStore& store);
    ~RecoverySettingsDialog() override;

    PasswordStore& store;

    bool is_on_state() const { return on_state_; }
    QPushButton* disable_button() const { return disable_btn_; }
    QPushButton* enable_button() const { return enable_btn_; }
    QPushButton* close_button() const { return close_btn_; }

private:
    void _build();
    void _fit_to_content();
    void _disable();
    void _enable();

    SettingsBody* body_;
    bool on_state_ = false;
    bool leaving_ = false;
    QPushButton* disable_btn_ = nullptr;
    QPushButton* enable_btn_ = nullptr;
    QPushButton* close_btn_ = nullptr;
};

}  // namespace kiv::ui
