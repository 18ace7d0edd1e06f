#include "ui/program.h"

#include <QApplication>
#include <QWidget>

#include "app/config.h"
#include "app/data_file.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "ui/common/capture_guard.h"
#include "ui/common/capture_shield.h"
#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_switcher.h"
#include "ui/main/main_window.h"
#include "ui/qt_translations.h"
#include "ui/settings/settings_openers.h"
#include "ui/style/fonts.h"
#include "ui/unlock/login_window.h"
#include "ui/unlock/save_location_window.h"
#include "vault/store/password_store.h"

namespace kiv::ui {

int run_program(QApplication& app) {
    install_font_substitutions();
    install_application_font();
    install_qt_translations();
    // The switcher ends the program when the user closes the current window; a window that is
    // only being replaced must not.
    app.setQuitOnLastWindowClosed(false);
    // Every window from the first box on, kept out of screen captures unless the user said not.
    new CaptureShield(app, make_platform_capture_guard(), app::load_hide_from_screen_capture());

    if (!app::acquire_single_instance_lock()) {
        QWidget owner;  // hidden, only to own the box
        dialogs().warning(&owner, qs(app::ALREADY_RUNNING_TITLE), qs(app::ALREADY_RUNNING_MESSAGE));
        return 0;
    }

    const auto setup = app::ensure_data_file_configured(
        [](const std::filesystem::path& proposed) { return SaveLocationWindow::ask(proposed); });
    if (setup.save_error) {
        dialogs().warning(nullptr, QStringLiteral("エラー"),
                          QStringLiteral("設定ファイルに保存先を書き込めませんでした"
                                         "（今回はこの場所を使います）:\n%1\n%2")
                              .arg(qpath(app::DATA_FILE), qs(*setup.save_error)));
    }

    PasswordStore store;
    {
        WindowSwitcher switcher;
        switcher.set_login_window_factory([](PasswordStore& s) -> QWidget* {
            auto* login = new LoginWindow(s);
            // Damaged-file mode: the restore dialog over the login window, no follow-up.
            login->set_restore_opener(restore_backup_opener());
            return login;
        });
        switcher.set_main_window_factory(
            [](PasswordStore& s) -> QWidget* { return new MainWindow(s); });
        QObject::connect(&switcher, &WindowSwitcher::closed, &app, [] { QApplication::exit(0); });
        switcher.show_login_window(store);
        app.exec();
    }
    store.lock();
    return 0;
}

}  // namespace kiv::ui
