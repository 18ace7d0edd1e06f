#pragma once

// The main window's openers behind the settings menu and the category editor, the follow-up of a
// master password change, and the login window's opener of the restore dialog. Each opener
// creates its dialog over the window and returns at once.

#include <optional>

#include "ui/main/main_window_openers.h"
#include "ui/settings/change_master_password_dialog.h"
#include "ui/unlock/login_window.h"
#include "vault/crypto/secret.h"

namespace kiv::ui {

class MainWindow;

void _open_pin_settings(MainWindow& w);
void _open_change_master_password(MainWindow& w);
void _open_restore_backup(MainWindow& w);
void _open_recovery_settings(MainWindow& w);
void _open_password_checkup(MainWindow& w);
// The screen capture setting: in force for every open window at once, then stored.
void _open_capture_settings(MainWindow& w);

// on_changed of the change dialog: the new recovery code in the recovery code dialog (or "完了"
// when recovery stays off), then "PINについて": a note when the PIN file now holds the new
// password, a warning when it could be neither rewritten nor removed.
void _after_master_password_changed(MainWindow& w, std::optional<Secret> new_code,
                                    PinFileUpdate pin);

// Sets the openers of the settings menu, the two timed settings and the category editor.
void install_settings_openers(MainWindowOpeners& openers);

// The restore dialog over the login window (damaged-file mode), without on_restored.
LoginWindow::RestoreOpener restore_backup_opener();

}  // namespace kiv::ui
