#include "ui/settings/settings_menu_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/main/main_window.h"
#include "ui/settings/settings_openers.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"

namespace kiv::ui {
namespace {

const QString LOCK_NOW = QStringLiteral("🔒 今すぐロック");

}  // namespace

SettingsMenuDialog::SettingsMenuDialog(MainWindow* parent_win_)
    : QDialog(parent_win_), parent_win(parent_win_) {
    init_settings_dialog(this, QStringLiteral("設定"));
    _build();
    _fit_to_content();
    show();
    raise();
    activateWindow();
}

void SettingsMenuDialog::_build() {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(20, 18, 20, 18);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, QStringLiteral("⚙ 設定")));
    body->addSpacing(10);

    using Opener = std::function<void(MainWindow&)>;
    const std::vector<std::pair<QString, Opener>> items = {
        {QStringLiteral("🔑 PINでのログイン"), _open_pin_settings},
        {QStringLiteral("⏱ 自動ロック"), [](MainWindow& w) { w._open_auto_lock_settings(); }},
        {QStringLiteral("📋 クリップボード自動消去"),
         [](MainWindow& w) { w._open_clipboard_settings(); }},
        {QStringLiteral("🔒 マスターパスワード変更"), _open_change_master_password},
        {QStringLiteral("🗄 バックアップから復元"), _open_restore_backup},
        {QStringLiteral("🔁 復旧コード設定"), _open_recovery_settings},
        {QStringLiteral("🩺 パスワードの点検"), _open_password_checkup},
        {QStringLiteral("🎥 画面の録画・共有から隠す"), _open_capture_settings},
        // The auto-lock at once, as Ctrl+L in the main window.
        {LOCK_NOW, [](MainWindow& w) { w._auto_lock(); }},
    };
    for (const auto& [text, opener] : items) {
        auto* b = make_btn(
            this, text, [this, cmd = opener] { _choose(cmd); },
            ButtonStyle{.bg = ACCENT2, .width = 24});
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (text == LOCK_NOW) b->setToolTip(QStringLiteral("Ctrl+L"));
        body->addSpacing(3);
        body->addWidget(b);
        body->addSpacing(3);
        items_.push_back(b);
    }
    body->addSpacing(10);
    close_btn_ = make_btn(
        this, QStringLiteral("閉じる"), [this] { close(); }, ButtonStyle{.width = 24});
    close_btn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    body->addWidget(close_btn_);
}

void SettingsMenuDialog::_fit_to_content() {
    place_on_screen(this, fitted_size(this, QSize(300, 200)));
}

void SettingsMenuDialog::_choose(const std::function<void(MainWindow&)>& cmd) {
    if (chosen_) return;
    chosen_ = true;
    // The menu goes first: the chosen dialog opens over the main window, not over the menu.
    QPointer<MainWindow> win = parent_win;
    const std::function<void(MainWindow&)> command = cmd;
    close();
    if (win && command) command(*win);
}

}  // namespace kiv::ui
