#pragma once

// Replaces the master password of the unlocked vault when the user knows the current one: checks
// the three fields, verifies the current password by a login, has the store re-protect the data
// key (a new recovery code when recovery is on) or, with the tick box "古いパスワードを知っている
// 人を締め出す" (ticked at first), replace it and encrypt the whole vault anew, rewrites or removes
// the PIN file, closes, and then hands (new code or nothing, what became of the PIN file) to
// on_changed. "キャンセル" and Escape close it without a change.

#include <QDialog>
#include <functional>
#include <optional>

#include "ui/widgets/new_password_form.h"
#include "vault/crypto/secret.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kiv {
class PasswordStore;
}

namespace kiv::test {
struct ChangeMasterPasswordDialogPeer;
}

namespace kiv::ui {

class StatusLine;

// What became of the PIN file (quick unlock) with the new master password.
enum class PinFileUpdate {
    none,         // there was no PIN file
    updated,      // it holds the new master password
    removed,      // it could not be rewritten and was removed: quick unlock is off
    left_behind,  // it could be neither rewritten nor removed: it holds the previous password
};

class ChangeMasterPasswordDialog : public QDialog {
    Q_OBJECT
    friend struct test::ChangeMasterPasswordDialogPeer;

public:
    using OnChanged = std::function<void(std::optional<Secret> new_code, PinFileUpdate pin)>;

    // Builds and shows the dialog over `parent` (the main window) and returns at once.
    ChangeMasterPasswordDialog(QWidget* parent, PasswordStore& store, OnChanged on_changed);
    ~ChangeMasterPasswordDialog() override;

    PasswordStore& store;

    QLineEdit* cur_field() const { return cur_field_; }
    QLineEdit* new_field() const { return form_->field(); }
    QLineEdit* new2_field() const { return form_->confirmation(); }
    QLabel* strength_label() const { return form_->strength(); }
    // Ticked: a new data key, so that the old password opens nothing written from now on.
    QCheckBox* lock_out_box() const { return lock_out_box_; }
    QPushButton* btn() const { return btn_; }
    // Closes the dialog and changes nothing.
    QPushButton* cancel_button() const { return cancel_btn_; }
    StatusLine* msg() const { return msg_; }

private:
    void _submit();

    void _build();
    void _clear_fields();

    OnChanged on_changed_;
    bool done_ = false;
    QLineEdit* cur_field_ = nullptr;
    NewPasswordForm* form_ = nullptr;
    QCheckBox* lock_out_box_ = nullptr;
    QPushButton* btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    StatusLine* msg_ = nullptr;
};

}  // namespace kiv::ui
