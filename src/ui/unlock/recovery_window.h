#pragma once

// The way out for a forgotten master password, in three steps shown one at a time in the same
// dialog: the recovery code, then a new master password; or the reset to a new empty vault,
// confirmed by typing "初期化". Both roads end in the recovery code dialog (opened on this
// window's parent) and then on_recovered.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

#include "ui/widgets/new_password_form.h"
#include "vault/crypto/secret.h"

class QLineEdit;
class QPushButton;

namespace kiv {
class PasswordStore;
}

namespace kiv::test {
struct RecoveryWindowPeer;
}

namespace kiv::ui {

class StatusLine;

class RecoveryWindow : public QDialog {
    Q_OBJECT
    friend struct test::RecoveryWindowPeer;

public:
    enum class Step { code, new_password, reset };

    // Builds the dialog over `parent` on the code step, shows it and returns at once.
    RecoveryWindow(QWidget* parent, PasswordStore& store, std::function<void()> on_recovered = {});

    Step step() const { return step_; }
    QWidget* page() const { return page_; }
    QLineEdit* code_field() const { return code_field_; }
    QLineEdit* confirm_field() const { return confirm_field_; }
    QLineEdit* pw_field() const { return form_ != nullptr ? form_->field() : nullptr; }
    QLineEdit* pw2_field() const { return form_ != nullptr ? form_->confirmation() : nullptr; }
    QPushButton* reset_button() const { return reset_btn_; }
    StatusLine* status_line() const { return status_; }

public slots:
    void reject() override;  // Escape closes the window at every step

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _try_code();
    void _apply_new_password();
    void _do_reset();
    void _show_code_step();
    void _show_new_password_step();
    void _show_reset_step();

    QWidget* _begin_page(const char* strip_colour, const QString& heading);
    void _finish_page(QWidget* page);
    bool _check_new_password();
    void _hand_over(std::optional<Secret> code);

    PasswordStore& store_;
    std::function<void()> on_recovered_;
    Step step_ = Step::code;
    bool placed_ = false;
    QPointer<QWidget> page_;
    QLineEdit* code_field_ = nullptr;
    QLineEdit* confirm_field_ = nullptr;
    NewPasswordForm* form_ = nullptr;  // on the steps that set a new password
    QPushButton* reset_btn_ = nullptr;
    StatusLine* status_ = nullptr;
};

}  // namespace kiv::ui
