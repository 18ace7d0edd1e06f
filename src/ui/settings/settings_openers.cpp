#include "ui/settings/settings_openers.h"

#include <QPointer>
#include <memory>

#include "app/config.h"
#include "ui/common/capture_shield.h"
#include "ui/common/dialogs.h"
#include "ui/common/settings_write.h"
#include "ui/main/main_window.h"
#include "ui/settings/auto_lock_settings_dialog.h"
#include "ui/settings/capture_settings_dialog.h"
#include "ui/settings/change_master_password_dialog.h"
#include "ui/settings/clipboard_clear_settings_dialog.h"
#include "ui/settings/manage_categories_dialog.h"
#include "ui/settings/password_checkup_dialog.h"
#include "ui/settings/pin_file_text.h"
#include "ui/settings/pin_settings_dialog.h"
#include "ui/settings/recovery_settings_dialog.h"
#include "ui/settings/restore_backup_dialog.h"
#include "ui/settings/settings_menu_dialog.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "vault/store/password_store.h"

namespace kiv::ui {

void _open_pin_settings(MainWindow& w) {
    new PinSettingsDialog(&w, w.store);
}

void _open_change_master_password(MainWindow& w) {
    new ChangeMasterPasswordDialog(
        &w, w.store,
        [win = QPointer<MainWindow>(&w)](std::optional<Secret> new_code, PinFileUpdate pin) {
            if (win) {
                _after_master_password_changed(*win, std::move(new_code), pin);
            }
        });
}

void _open_restore_backup(MainWindow& w) {
    // The store writes the backup's contents and keys as a new version (so the other PCs take it
    // as a change); the login window then opens it with the backup's master password.
    RestoreBackupDialog* dialog = RestoreBackupDialog::open(&w, [win = QPointer<MainWindow>(&w)] {
        if (win) win->_auto_lock();
    });
    if (dialog != nullptr) {
        PasswordStore* store = &w.store;
        dialog->set_restorer(
            [store](const std::filesystem::path& backup) { store->restore_backup(backup); });
    }
}

void _open_recovery_settings(MainWindow& w) {
    new RecoverySettingsDialog(&w, w.store);
}

void _open_password_checkup(MainWindow& w) {
    new PasswordCheckupDialog(&w);
}

void _open_capture_settings(MainWindow& w) {
    const CaptureShield* shield = CaptureShield::of_application();
    const bool hidden = shield != nullptr ? shield->hidden() : app::load_hide_from_screen_capture();
    new CaptureSettingsDialog(&w, shield != nullptr && shield->can_hide(), hidden,
                              [win = QPointer<MainWindow>(&w)](bool hide) {
                                  // In force at once, even when it cannot be stored.
                                  if (CaptureShield* s = CaptureShield::of_application())
                                      s->set_hidden(hide);
                                  write_settings_or_report(win.data(), [hide] {
                                      app::save_hide_from_screen_capture(hide);
                                  });
                              });
}

void _after_master_password_changed(MainWindow& w, std::optional<Secret> new_code,
                                    PinFileUpdate pin) {
    auto pin_notice = [win = QPointer<MainWindow>(&w), pin] {
        const QString title = QStringLiteral("PINについて");
        if (pin == PinFileUpdate::updated) {
            dialogs().info(win.data(), title,
                           QStringLiteral("PINでのログインも、新しいマスターパスワードで自動的に"
                                          "更新されています。"));
        } else if (pin == PinFileUpdate::left_behind) {
            dialogs().warning(win.data(), title, pin_file_left_behind_text());
        }
    };
    if (new_code) {
        new RecoveryCodeDialog(&w, new_code->view(), pin_notice);
        new_code.reset();
        return;
    }
    dialogs().info(&w, QStringLiteral("完了"),
                   QStringLiteral("マスターパスワードを変更しました。\n"
                                  "（復旧コードは無効のままです）"));
    pin_notice();
}

void install_settings_openers(MainWindowOpeners& openers) {
    openers.open_settings_menu = [](MainWindow& w) { new SettingsMenuDialog(&w); };
    openers.open_auto_lock_settings = [](MainWindow& w, int current,
                                         std::function<void(int)> on_save) {
        new AutoLockSettingsDialog(&w, current, std::move(on_save));
    };
    openers.open_clipboard_settings = [](MainWindow& w, int current,
                                         std::function<void(int)> on_save) {
        new ClipboardClearSettingsDialog(&w, current, std::move(on_save));
    };
    openers.open_manage_categories = [](MainWindow& w) {
        new ManageCategoriesDialog(&w, w.store, [win = QPointer<MainWindow>(&w)] {
            if (win) win->_after_categories_edited();
        });
    };
}

LoginWindow::RestoreOpener restore_backup_opener() {
    return [](QWidget* owner, PasswordStore&) { RestoreBackupDialog::open(owner); };
}

}  // namespace kiv::ui
