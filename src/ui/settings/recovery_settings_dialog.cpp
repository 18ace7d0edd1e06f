#include "ui/settings/recovery_settings_dialog.h"

#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "ui/common/close_then.h"
#include "ui/common/dialogs.h"
#include "ui/common/store_error_text.h"
#include "ui/style/window_geometry.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"
#include "vault/store/password_store.h"

namespace kiv::ui {

RecoverySettingsDialog::RecoverySettingsDialog(QWidget* parent, PasswordStore& store_ref)
    : QDialog(parent), store(store_ref), body_(new SettingsBody(this, 26, 22)) {
    init_settings_dialog(this, QStringLiteral("復旧コード設定"));
    _build();
    _fit_to_content();
    show();
    raise();
    activateWindow();
}

RecoverySettingsDialog::~RecoverySettingsDialog() {
    delete body_;
}

void RecoverySettingsDialog::_build() {
    QVBoxLayout* body = body_->rebuild();
    QWidget* frame = body_->frame();
    on_state_ = store.recovery_available();
    disable_btn_ = nullptr;
    enable_btn_ = nullptr;

    body->addWidget(make_settings_title(frame, QStringLiteral("🔁 復旧コード設定")));
    body->addSpacing(10);
    if (on_state_) {
        body->addWidget(make_settings_text(
            frame, QStringLiteral("現在、復旧コードは有効です。\n"
                                  "マスターパスワードを忘れても、復旧コードがあれば\n"
                                  "データを失わずに再設定できます。\n\n"
                                  "無効化すると、マスターパスワードを忘れた場合に\n"
                                  "本当に復元する手段が無くなります。")));
        body->addSpacing(16);
        disable_btn_ = make_btn(
            frame, QStringLiteral("復旧コードを無効化する"), [this] { _disable(); },
            ButtonStyle{.bg = DANGER, .width = 22});
        body->addWidget(disable_btn_, 0, Qt::AlignLeft);
    } else {
        body->addWidget(make_settings_text(
            frame, QStringLiteral("現在、復旧コードは無効です。\n"
                                  "マスターパスワードを忘れると、本当に復元する\n"
                                  "手段がありません。\n\n"
                                  "有効にすると、新しい復旧コードが発行されます。")));
        body->addSpacing(16);
        enable_btn_ = make_btn(
            frame, QStringLiteral("復旧コードを発行して有効化する"), [this] { _enable(); },
            ButtonStyle{.width = 26});
        body->addWidget(enable_btn_, 0, Qt::AlignLeft);
    }
    body->addSpacing(16);
    close_btn_ = make_btn(
        frame, QStringLiteral("閉じる"), [this] { close(); },
        ButtonStyle{.bg = ACCENT2, .width = 10});
    body->addWidget(close_btn_, 0, Qt::AlignLeft);
    body->addStretch(1);
}

void RecoverySettingsDialog::_fit_to_content() {
    place_on_screen(this, fitted_size(this, QSize(420, 260)));
}

void RecoverySettingsDialog::_disable() {
    QPointer<RecoverySettingsDialog> self(this);
    if (!dialogs().ask_yes_no(
            this, QStringLiteral("確認"),
            QStringLiteral("復旧コードを無効化しますか？\n\n"
                           "無効化すると、マスターパスワードを忘れた場合に\n"
                           "本当に開けなくなります。\n"
                           "（もう一度有効化すると、新しい復旧コードが発行されます）"))) {
        return;
    }
    if (!self) return;
    try {
        store.disable_recovery();
    } catch (const std::exception& e) {
        // The store keeps the recovery data it had; the file was not changed.
        dialogs().error(this, QStringLiteral("エラー"), store_error_text(e));
        return;
    }
    dialogs().info(this, QStringLiteral("完了"), QStringLiteral("復旧コードを無効化しました。"));
    if (!self) return;
    _build();
    _fit_to_content();
}

void RecoverySettingsDialog::_enable() {
    if (leaving_) return;
    std::optional<Secret> code;
    try {
        code = store.enable_recovery();
    } catch (const std::exception& e) {
        dialogs().error(this, QStringLiteral("エラー"), store_error_text(e));
        return;
    }
    leaving_ = true;
    QWidget* owner = parentWidget();
    // The code dialog copies the text it shows; the Secret wipes itself when this ends.
    auto shown = std::make_shared<Secret>(std::move(*code));
    code.reset();
    close_then(this, [owner = QPointer<QWidget>(owner), shown] {
        new RecoveryCodeDialog(owner.data(), shown->view());
    });
}

}  // namespace kiv::ui
