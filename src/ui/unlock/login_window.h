#pragma once

// The top-level window while the vault is locked. Its mode follows from the vault file when it
// is built: first setup (no file), unlock (a readable file) or damaged file (anything else).
// A successful setup, unlock (master password or PIN) or recovery hands over to the main window
// through the WindowSwitcher that shows this window.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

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
struct LoginWindowPeer;
}

namespace kiv::ui {

class StatusLine;

class LoginWindow : public QWidget {
    Q_OBJECT
    friend struct test::LoginWindowPeer;

public:
    enum class Mode { first_setup, unlock, damaged_file };

    // Opens the restore-from-backup dialog over the login window (damaged-file mode).
    using RestoreOpener = std::function<void(QWidget* owner, PasswordStore& store)>;

    explicit LoginWindow(PasswordStore& store, QWidget* parent = nullptr);

    // The restore dialog's opener. Until one is set the restore button is disabled.
    void set_restore_opener(RestoreOpener opener);

    PasswordStore& store;

    Mode mode() const { return mode_; }
    QLineEdit* pw_field() const { return pw_field_; }
    QLineEdit* pw2_field() const {
        return new_password_ != nullptr ? new_password_->confirmation() : nullptr;
    }
    QCheckBox* want_recovery_box() const { return want_recovery_box_; }
    QPushButton* pin_btn() const { return pin_btn_; }
    QPushButton* main_button() const { return main_btn_; }
    QPushButton* forgot_link() const { return link_; }
    QPushButton* restore_button() const { return restore_btn_; }
    StatusLine* msg() const { return msg_; }

    // The message prompt of the consent verification.
    static constexpr const char* PIN_PROMPT_MESSAGE = "パスワードマネージャー: ロック解除";
    static constexpr const char* PIN_BUTTON_TEXT = "🔓 PIN で開く";

signals:
    // Emitted right before the hand-over to the main window.
    void unlocked();

private:
    void _submit();
    void _open_recovery();
    void _start_pin_login();
    void _on_pin_result(const std::string& result);
    void _show_recovery_code_then_start(std::optional<Secret> code);
    void _after_recovered();
    void _open_restore();

    void _build_form();
    void _build_damaged();
    void _set_status(const QString& text);
    void _reset_pin_button();
    void _advise_short_password();
    void _start_main();
    void _show_write_error(const std::exception& e);

    Mode mode_;
    bool handed_over_ = false;
    RestoreOpener restore_opener_;
    QLineEdit* pw_field_ = nullptr;
    NewPasswordForm* new_password_ = nullptr;  // set-up only
    QCheckBox* want_recovery_box_ = nullptr;
    QPushButton* pin_btn_ = nullptr;
    QPushButton* main_btn_ = nullptr;
    QPushButton* link_ = nullptr;
    QPushButton* restore_btn_ = nullptr;
    StatusLine* msg_ = nullptr;
};

}  // namespace kiv::ui
