#include "ui/settings/pin_settings_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "quick_unlock/pin_file.h"
#include "quick_unlock/pin_verification.h"
#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/settings/pin_file_text.h"
#include "ui/settings/quick_unlock_texts.h"
#include "ui/style/style_entry.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"
#include "ui/widgets/status_line.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
namespace {

const QString DONE = QStringLiteral("完了");
const QString REGISTRATION_FAILED =
    QStringLiteral("PINの登録に失敗しました。この端末では利用できない可能性があります。");

}  // namespace

PinSettingsDialog::PinSettingsDialog(QWidget* parent, PasswordStore& store_ref)
    : QDialog(parent), store(store_ref), owner_(parent), body_(new SettingsBody(this, 28, 24)) {
    init_settings_dialog(this, QStringLiteral("PIN設定"));
    // The size is fixed before the content exists and never changes.
    place_on_screen(this, QSize(420, 300));
    _build();
    show();
    raise();
    activateWindow();
    if (pw_field_ != nullptr) pw_field_->setFocus(Qt::OtherFocusReason);
}

PinSettingsDialog::~PinSettingsDialog() {
    if (pw_field_ != nullptr) pw_field_->clear();
    delete body_;
}

void PinSettingsDialog::_build() {
    if (pw_field_ != nullptr) pw_field_->clear();
    pw_field_ = nullptr;
    enable_btn_ = nullptr;
    disable_btn_ = nullptr;
    QVBoxLayout* body = body_->rebuild();
    QWidget* frame = body_->frame();
    on_state_ = quick_unlock::pin_file_exists();

    const QuickUnlockTexts& texts = quick_unlock_texts();
    body->addWidget(make_settings_title(frame, texts.title));
    if (on_state_) {
        body->addSpacing(10);
        body->addWidget(make_settings_text(frame, texts.on_text));
        body->addSpacing(16);
        disable_btn_ = make_btn(
            frame, QStringLiteral("PINでのログインを解除する"), [this] { _disable(); },
            ButtonStyle{.bg = ACCENT2, .width = 24});
        body->addWidget(disable_btn_, 0, Qt::AlignLeft);
    } else {
        body->addSpacing(10);
        body->addWidget(make_settings_text(frame, texts.off_text));
        body->addSpacing(14);
        const QString label = QStringLiteral("確認のためマスターパスワードを入力してください");
        body->addWidget(make_label(frame, label, FONT_S, FG, Qt::AlignLeft));
        body->addSpacing(2);
        pw_field_ = make_masked_field(frame, label);
        connect(pw_field_, &QLineEdit::returnPressed, this, [this] { _enable(); });
        body->addWidget(pw_field_);
        body->addSpacing(10);
        enable_btn_ = make_btn(
            frame, QStringLiteral("PINでのログインを有効にする"), [this] { _enable(); },
            ButtonStyle{.width = 24});
        body->addWidget(enable_btn_, 0, Qt::AlignLeft);
    }
    body->addSpacing(10);
    msg_ = new StatusLine(frame, 360, Qt::AlignLeft);
    body->addWidget(msg_);
    body->addStretch(1);
    if (isVisible() && pw_field_ != nullptr) pw_field_->setFocus(Qt::OtherFocusReason);
}

void PinSettingsDialog::_set_status(const QString& text) {
    if (msg_ != nullptr) msg_->set_message(text);
}

void PinSettingsDialog::_enable() {
    if (pw_field_ == nullptr || enable_btn_ == nullptr || !enable_btn_->isEnabled()) return;
    if (pw_field_->text().isEmpty()) {
        _set_status(QStringLiteral("パスワードを入力してください"));
        return;
    }
    enable_btn_->setEnabled(false);
    // Nothing is written where the system's confirmation could never let the PIN file be used.
    switch (quick_unlock::check_pin_verification_available()) {
        case quick_unlock::ConsentAvailability::available:
            break;
        case quick_unlock::ConsentAvailability::unavailable:
            enable_btn_->setEnabled(true);
            _set_status(quick_unlock_texts().not_set_up);
            return;
        case quick_unlock::ConsentAvailability::error:
            enable_btn_->setEnabled(true);
            _set_status(REGISTRATION_FAILED);
            return;
    }
    std::optional<Secret> password = to_secret(pw_field_->text());
    // The key derivation blocks the window; nothing else can reach the dialog meanwhile.
    if (!store.login(password->view())) {
        password.reset();
        enable_btn_->setEnabled(true);
        _set_status(QStringLiteral("パスワードが違います"));
        return;
    }
    try {
        quick_unlock::save_pin_master(*password);
    } catch (const std::exception&) {
        password.reset();
        enable_btn_->setEnabled(true);
        _set_status(REGISTRATION_FAILED);
        return;
    }
    password.reset();
    pw_field_->clear();
    QPointer<PinSettingsDialog> self(this);
    dialogs().info(owner_, DONE, QStringLiteral("PINでのログインを有効にしました。"));
    if (self) _build();
}

void PinSettingsDialog::_disable() {
    QPointer<PinSettingsDialog> self(this);
    if (!dialogs().ask_yes_no(
            owner_, QStringLiteral("確認"),
            QStringLiteral("PINでのログインを解除しますか？\n"
                           "（マスターパスワードでのログインは引き続き使えます）"))) {
        return;
    }
    if (!quick_unlock::delete_pin_file()) {
        // Still there, so quick unlock is still on: say so rather than "完了".
        if (self) _set_status(pin_file_not_removed_text());
        return;
    }
    dialogs().info(owner_, DONE, QStringLiteral("PINでのログインを解除しました。"));
    if (self) _build();
}

}  // namespace kiv::ui
