// Every window and dialog of the program, opened as the program opens it and shown: its content
// fits the size the window was given (nothing is cut off at the right or the bottom).

#include <gtest/gtest.h>

#include <QLayout>
#include <QPointer>
#include <QTest>
#include <functional>
#include <vector>

#include "quick_unlock/pin_file.h"
#include "ui/entry/entry_dialog.h"
#include "ui/entry/password_generator_dialog.h"
#include "ui/main/duplicate_dialog.h"
#include "ui/main/export_format_dialog.h"
#include "ui/main/main_window.h"
#include "ui/settings/auto_lock_settings_dialog.h"
#include "ui/settings/change_master_password_dialog.h"
#include "ui/settings/clipboard_clear_settings_dialog.h"
#include "ui/settings/manage_categories_dialog.h"
#include "ui/settings/move_target_dialog.h"
#include "ui/settings/password_checkup_dialog.h"
#include "ui/settings/pin_settings_dialog.h"
#include "ui/settings/recovery_settings_dialog.h"
#include "ui/settings/restore_backup_dialog.h"
#include "ui/settings/settings_menu_dialog.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/unlock/login_window.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "ui/unlock/recovery_window.h"
#include "ui/unlock/recovery_window_peer.h"
#include "ui/unlock/save_location_window.h"
#include "vault/store/backups.h"

namespace kiv::ui {
namespace {

// Opens a window in a known vault state, shows it and compares its layout's needs with its real
// size. Each test puts the data file into the state it wants, builds a window, hands it to `keep`
// and passes the result to `expect_fits`. The order of steps within a test matters, because the
// later windows are built against the files that the earlier steps left behind. Windows stay open
// side by side until `TearDown` deletes them in reverse order of registration.
class WindowFitTest : public test::SettingsFixture {
protected:
    // The windows go before the base fixture is torn down, since many were built on its `store` or
    // `parent`. An entry whose widget is already gone reads as null, and deleting null does
    // nothing.
    void TearDown() override {
        // Newest first: dialogs go before the windows they belong to.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            delete it->data();
        windows.clear();
        test::SettingsFixture::TearDown();
    }

    // Shows `w` (when it has not shown itself), lets it settle and checks that what its layout
    // asks for, at least and by preference, fits its size.
    void expect_fits(QWidget* w, const char* name) {
        // The name is attached to each failure below, which would otherwise not tell which of a
        // test's many windows it came from. A failed ASSERT leaves only this function, so the test
        // goes on to its next window.
        SCOPED_TRACE(name);
        ASSERT_NE(w, nullptr);
        if (!w->isVisible()) w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        test::flush_events();
        QLayout* layout = w->layout();
        ASSERT_NE(layout, nullptr);
        // Applies pending layout changes first, so that the sizes read below are current. The
        // window's own size is read afterwards because activating a top-level layout can enlarge
        // it.
        layout->activate();
        const QSize size = w->size();
        const QSize minimum = layout->minimumSize();
        const QSize hint = layout->sizeHint();
        EXPECT_LE(minimum.width(), size.width());
        EXPECT_LE(minimum.height(), size.height());
        // The stricter half: a layout with a minimum width of 300 and a preferred width of 420 in
        // a 400 wide window passes the minimum check and fails here.
        EXPECT_LE(hint.width(), size.width());
        EXPECT_LE(hint.height(), size.height());
    }

    // Keeps `w` until the end of the test.
    template <typename T>
    T* keep(T* w) {
        // Returning the pointer with its own type lets a caller go on using the concrete class, as
        // the recovery steps do. A null pointer is stored harmlessly and then reported by
        // `expect_fits`.
        windows.emplace_back(w);
        return w;
    }

    // Built on first use and shared for the rest of the test. Called as a constructor argument, it
    // registers the main window before the dialog under construction reaches `keep`, which gives
    // the deletion order `TearDown` relies on.
    MainWindow* main_window() {
        if (main_ == nullptr) main_ = keep(new MainWindow(store));
        return main_;
    }

    // Guarded pointers, because a widget may be destroyed earlier, for instance along with its
    // parent.
    std::vector<QPointer<QWidget>> windows;
    // Not an owner: the same window is in `windows` and is deleted from there.
    MainWindow* main_ = nullptr;
};

TEST_F(WindowFitTest, UnlockScreens) {
    // Without a vault file: the data location window and the first set-up.
    test::use_data_file(dir / "none" / "vault.dat");
    expect_fits(keep(new SaveLocationWindow(dir / "Documents" / "kiv_passwords.dat")),
                "data location");
    PasswordStore fresh;
    expect_fits(keep(new LoginWindow(fresh)), "login, first set-up");

    // From here on a vault file exists, so a new login window asks to unlock instead of setting
    // up.
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    PasswordStore locked;
    expect_fits(keep(new LoginWindow(locked)), "login, unlock");
    // Saved only after the plain unlock window was checked; the variant with a PIN needs a newly
    // built window.
    quick_unlock::save_pin_master(Secret(test::LONG_MASTER));
    expect_fits(keep(new LoginWindow(locked)), "login, unlock with a PIN file");

    expect_fits(keep(new RecoveryCodeDialog(parent.get(), "ABCD-EFGH-JKLM-NPQR-STUV-WXYZ")),
                "recovery code");
    auto* recovery = keep(new RecoveryWindow(parent.get(), locked));
    expect_fits(recovery, "recovery, code step");
    // The peer jumps straight to the step without a code being entered. The window is the same one
    // and already visible, so the new step is measured in the size the window has by now.
    test::RecoveryWindowPeer::_show_new_password_step(*recovery);
    expect_fits(recovery, "recovery, new password step");
    test::RecoveryWindowPeer::_show_reset_step(*recovery);
    expect_fits(recovery, "recovery, reset step");

    // Overwrites the vault with text that is no valid JSON, so the screens that need a readable
    // vault have to come before this.
    test::write_file(vault, "{not json");
    PasswordStore damaged;
    expect_fits(keep(new LoginWindow(damaged)), "login, damaged file");

    test::use_vault_copy(test::vault_templates().legacy_short, dir);
    expect_fits(keep(new RecoveryWindow(parent.get(), locked)), "recovery of a legacy vault");
}

TEST_F(WindowFitTest, MainWindowAndItsChoosers) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    expect_fits(main_window(), "main window");
    expect_fits(keep(new ExportFormatDialog(main_window())), "export format");
    // One pair only, so the fit is checked for a single duplicate and not for a long list.
    const std::vector<std::pair<Json, std::size_t>> dups = {{test::entry_in("web", "a"), 0}};
    expect_fits(keep(new DuplicateDialog(main_window(), dups)), "duplicates");
}

TEST_F(WindowFitTest, SettingsDialogs) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    expect_fits(keep(new SettingsMenuDialog(main_window())), "settings menu");
    expect_fits(keep(new AutoLockSettingsDialog(main_window(), 10, {})), "auto-lock");
    expect_fits(keep(new ClipboardClearSettingsDialog(main_window(), 30, {})), "clipboard clear");
    expect_fits(keep(new PinSettingsDialog(main_window(), store)), "PIN, off");
    // Switches the PIN dialog from its off to its on state, so the off variant has to be checked
    // above.
    quick_unlock::save_pin_master(Secret(test::LONG_MASTER));
    expect_fits(keep(new PinSettingsDialog(main_window(), store)), "PIN, on");
    expect_fits(keep(new RecoverySettingsDialog(main_window(), store)), "recovery code, on");
    expect_fits(keep(new ChangeMasterPasswordDialog(main_window(), store, {})), "password change");
    expect_fits(keep(RestoreBackupDialog::open(main_window())), "restore, no backup");
    // Creates the one backup that the next dialog lists; the empty variant must be opened before
    // it.
    backups::snapshot_current_data_file();
    expect_fits(keep(RestoreBackupDialog::open(main_window())), "restore, one backup");
    expect_fits(keep(new ManageCategoriesDialog(main_window(), store)), "categories");
    expect_fits(keep(new PasswordCheckupDialog(main_window())), "password check-up");
    // Uses the category dialog's own row texts, so the widths come from the vault's real
    // categories.
    QStringList targets;
    for (const Json& c : store.categories())
        targets << ManageCategoriesDialog::row_text(c);
    expect_fits(keep(new MoveTargetDialog(main_window(), targets)), "move target");
}

// A test of its own because it needs a vault created without a recovery code.
TEST_F(WindowFitTest, RecoverySettingsWithoutACode) {
    open_vault(test::vault_templates().short_no_recovery, test::SHORT_MASTER);
    expect_fits(keep(new RecoverySettingsDialog(parent.get(), store)), "recovery code, off");
}

TEST_F(WindowFitTest, EntryDialogInEveryFieldSet) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    // The category selects the field set and also serves as the trace name, so a failure tells
    // which of the three did not fit.
    for (const char* category : {"web", "card", "bank"}) {
        expect_fits(keep(new EntryDialog(main_window(), store, QStringLiteral("add"), std::nullopt,
                                         category)),
                    category);
    }
    expect_fits(keep(new PasswordGeneratorDialog(main_window(), {})), "password generator");
}

}  // namespace
}  // namespace kiv::ui
