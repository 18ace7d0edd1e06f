#include "ui/settings/change_master_password_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "quick_unlock/pin_file.h"
#include "ui/common/close_then.h"
#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/common/store_error_text.h"
#include "ui/style/char_width.h"
#include "ui/style/style_entry.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/new_password_form.h"
#include "ui/widgets/settings_frame.h"
#include "ui/widgets/status_line.h"
#include "ui/widgets/strength_meter.h"
#include "vault/store/password_store.h"

namespace kiv::ui {

ChangeMasterPasswordDialog::ChangeMasterPasswordDialog(QWidget* parent, PasswordStore& store_ref,
                                                       OnChanged on_changed)
    : QDialog(parent), store(store_ref), on_changed_(std::move(on_changed)) {
    init_settings_dialog(this, QStringLiteral("マスターパスワードの変更"));
    _build();
    place_on_screen(this, fitted_size(this, QSize(420, 380)));
    show();
    raise();
    activateWindow();
    cur_field_->setFocus(Qt::OtherFocusReason);
}

ChangeMasterPasswordDialog::~ChangeMasterPasswordDialog() {
    _clear_fields();
}

void ChangeMasterPasswordDialog::_build() {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(28, 22, 28, 22);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, QStringLiteral("🔒 マスターパスワードの変更")));
    body->addSpacing(8);
    body->addWidget(make_settings_text(
        this, QStringLiteral("復旧コードを使っている場合は、新しいコードが発行されます\n"
                             "（次の画面で必ず控えてください）。PINはそのまま使えます。")));
    body->addSpacing(12);

    body->addWidget(make_label(this, QStringLiteral("現在のマスターパスワード"), FONT_S, FG));
    body->addSpacing(2);
    cur_field_ = make_masked_field(this, QStringLiteral("現在のマスターパスワード"));
    cur_field_->setMinimumWidth(chars_width(cur_field_, 30));
    body->addWidget(cur_field_);
    body->addSpacing(10);
    form_ = new NewPasswordForm(this, QStringLiteral("新しいマスターパスワード"),
                                QStringLiteral("新しいパスワード（確認入力）"));
    body->addWidget(form_);
    body->addSpacing(10);
    connect(form_->confirmation(), &QLineEdit::returnPressed, this, [this] { _submit(); });

    lock_out_box_ =
        make_check_box(this, QStringLiteral("古いパスワードを知っている人を締め出す"), FONT_S);
    lock_out_box_->setChecked(true);
    body->addWidget(lock_out_box_);
    body->addSpacing(2);
    body->addWidget(make_settings_text(
        this, QStringLiteral("保管庫を新しい鍵で暗号化し直します。以前のバックアップや\n"
                             "ほかの場所に残ったコピーは、古いパスワードで開けるままです。")));
    body->addSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    btn_ = make_btn(
        this, QStringLiteral("変更する"), [this] { _submit(); }, ButtonStyle{.width = 16});
    buttons->addWidget(btn_);
    buttons->addSpacing(8);
    cancel_btn_ = make_cancel_btn(this);
    buttons->addWidget(cancel_btn_);
    buttons->addStretch(1);
    body->addLayout(buttons);
    body->addSpacing(10);
    msg_ = new StatusLine(this, 360, Qt::AlignLeft);
    body->addWidget(msg_);
    body->addStretch(1);
}

void ChangeMasterPasswordDialog::_clear_fields() {
    if (cur_field_ != nullptr) cur_field_->clear();
    if (form_ != nullptr) form_->clear();
}

void ChangeMasterPasswordDialog::_submit() {
    if (done_ || !btn_->isEnabled()) return;
    // Exactly as typed: nothing is trimmed.
    const QString cur = cur_field_->text();
    const QString pw = form_->field()->text();
    const QString pw2 = form_->confirmation()->text();
    if (cur.isEmpty() || pw.isEmpty() || pw2.isEmpty()) {
        msg_->set_message(QStringLiteral("すべての欄を入力してください"));
        return;
    }
    if (pw != pw2) {
        msg_->set_message(QStringLiteral("新しいパスワードが一致しません"));
        return;
    }
    if (char_count(pw) < MIN_MASTER_LEN) {
        msg_->set_message(
            QStringLiteral("新しいパスワードは%1文字以上で設定してください").arg(MIN_MASTER_LEN));
        return;
    }
    if (pw == cur) {
        msg_->set_message(QStringLiteral("現在のパスワードと同じです"));
        return;
    }

    btn_->setEnabled(false);
    {
        const Secret current = to_secret(cur);
        if (!store.login(current.view())) {
            btn_->setEnabled(true);
            msg_->set_message(QStringLiteral("現在のマスターパスワードが違います"));
            return;
        }
    }

    const Secret new_master = to_secret(pw);
    std::optional<Secret> new_code;
    try {
        new_code = store.set_new_master_password(new_master.view(), lock_out_box_->isChecked());
    } catch (const std::exception& e) {
        // The store has put its previous keys back: memory and file still agree on the current
        // password, and the dialog can be used again.
        btn_->setEnabled(true);
        dialogs().error(this, QStringLiteral("エラー"), store_error_text(e));
        return;
    }

    PinFileUpdate pin = PinFileUpdate::none;
    if (quick_unlock::pin_file_exists()) {
        try {
            quick_unlock::save_pin_master(new_master);
            pin = PinFileUpdate::updated;
        } catch (const std::exception&) {
            // Never leave the old password in the PIN file: quick unlock is off from now on. A
            // file that cannot be removed either is reported by the follow-up.
            pin = quick_unlock::delete_pin_file() ? PinFileUpdate::removed
                                                  : PinFileUpdate::left_behind;
        }
    }

    done_ = true;
    _clear_fields();
    auto code = std::make_shared<std::optional<Secret>>(std::move(new_code));
    close_then(this, [cb = on_changed_, code, pin] {
        if (cb) cb(std::move(*code), pin);
    });
}

}  // namespace kiv::ui
