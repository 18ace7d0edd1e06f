#pragma once

// Switches quick unlock on and off. On: where the system's confirmation can be used, the master
// password typed once more is proved by a full login of the store and kept in the PIN file. Off:
// the PIN file is removed, and a file that stays is reported. The dialog shows the state the PIN
// file's existence gives each time it builds its content, and rebuilds in place after a change.
// The completion and question boxes belong to the main window.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kiv {
class PasswordStore;
}

namespace kiv::test {
struct PinSettingsDialogPeer;
}

namespace kiv::ui {

class SettingsBody;
class StatusLine;

class PinSettingsDialog : public QDialog {
    Q_OBJECT
    friend struct test::PinSettingsDialogPeer;

public:
    // Builds and shows the dialog over `parent` (the main window) and returns at once.
    PinSettingsDialog(QWidget* parent, PasswordStore& store);
    ~PinSettingsDialog() override;

    PasswordStore& store;

    bool is_on_state() const { return on_state_; }
    QLineEdit* pw_field() const { return pw_field_; }
    QPushButton* enable_button() const { return enable_btn_; }
    QPushButton* disable_button() const { return disable_btn_; }
    StatusLine* msg() const { return msg_; }

private:
    void _build();
    void _enable();
    void _disable();

    void _set_status(const QString& text);

    QWidget* owner_;
    SettingsBody* body_;
    bool on_state_ = false;
    QLineEdit* pw_field_ = nullptr;
    QPushButton* enable_btn_ = nullptr;
    QPushButton* disable_btn_ = nullptr;
    StatusLine* msg_ = nullptr;
};

}  // namespace kiv::ui
