// The settings menu over a real main window, its openers, and the follow-up of a master password
// change.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "app/config.h"
#include "quick_unlock/pin_file.h"
#include "ui/common/capture_shield.h"
#include "ui/common/qt_text.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_peer.h"
#include "ui/settings/auto_lock_settings_dialog.h"
#include "ui/settings/capture_settings_dialog.h"
#include "ui/settings/capture_texts.h"
#include "ui/settings/change_master_password_dialog.h"
#include "ui/settings/choice_settings_dialog_peer.h"
#include "ui/settings/clipboard_clear_settings_dialog.h"
#include "ui/settings/manage_categories_dialog.h"
#include "ui/settings/manage_categories_dialog_peer.h"
#include "ui/settings/password_checkup_dialog.h"
#include "ui/settings/pin_file_text.h"
#include "ui/settings/pin_settings_dialog.h"
#include "ui/settings/recovery_settings_dialog.h"
#include "ui/settings/restore_backup_dialog.h"
#include "ui/settings/settings_menu_dialog.h"
#include "ui/settings/settings_openers.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/support/recording_capture_guard.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "vault/model/vault_file.h"

namespace kiv::ui {
namespace {

using test::DialogCall;

// Clicks through the settings menu as a user would, on a MainWindow whose openers come from
// install_settings_openers(). SetUp() stores known settings and opens the vault before it builds
// the window; open_menu() then clicks the settings button, and an item is chosen by its index in
// item_buttons(). find_dialog() fetches the dialog that opened by its type, while message boxes
// are read from dialogs->calls. CaptureSettingTest adds a shield whose guard writes a log of what
// each window was told. The follow-up of a password change is tested both through the dialog and
// by calling _after_master_password_changed() directly.
class SettingsMenuTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Stored before the window is built, so it does not start with a value from another test.
        // 0 means no automatic lock, which could otherwise interrupt a test.
        app::save_auto_lock_minutes(0);
        // The clipboard test expects to find this 60 selected.
        app::save_clipboard_clear_seconds(60);
        open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
        MainWindowOpeners openers;
        // The openers must be filled in before the window is constructed with them.
        install_settings_openers(openers);
        window = std::make_unique<MainWindow>(store, openers);
        window->show();
    }
    void TearDown() override {
        // The window works on the fixture's store, so it goes before the base class cleans up.
        window.reset();
        SettingsFixture::TearDown();
    }
    // Gives null if no menu opened, so tests that go on to use it check first. The member menu
    // remains for asking later whether the menu was deleted.
    SettingsMenuDialog* open_menu() {
        QTest::mouseClick(window->settings_button(), Qt::LeftButton);
        menu = find_dialog<SettingsMenuDialog>();
        return menu;
    }
    // Leaves the recovery code dialog with "続ける".
    static void leave_code_dialog(RecoveryCodeDialog* d) {
        d->confirm_box()->setChecked(true);
        QTest::mouseClick(d->continue_button(), Qt::LeftButton);
        // Lets the closing finish and the follow-up run. The PIN note is recorded only by then,
        // which is why tests look for it after this helper.
        test::flush_events();
    }

    std::unique_ptr<MainWindow> window;
    QPointer<SettingsMenuDialog> menu;
};

TEST_F(SettingsMenuTest, NineItemsInOrderThenClose) {
    SettingsMenuDialog* m = open_menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->windowTitle(), QStringLiteral("設定"));
    EXPECT_EQ(m->parent_win, window.get());
    EXPECT_TRUE(has_label(m, QStringLiteral("⚙ 設定")));
    std::vector<QString> texts;
    // Other tests pick items by position and depend on this order: 1 is auto-lock, 2 the
    // clipboard, 3 the master password and 7 the capture setting.
    for (QPushButton* b : m->item_buttons())
        texts.push_back(b->text());
    EXPECT_EQ(
        texts,
        (std::vector<QString>{
            QStringLiteral("🔑 PINでのログイン"), QStringLiteral("⏱ 自動ロック"),
            QStringLiteral("📋 クリップボード自動消去"), QStringLiteral("🔒 マスターパスワード変更"),
            QStringLiteral("🗄 バックアップから復元"),
            QStringLiteral("🔁 復旧コード設定"), QStringLiteral("🩺 パスワードの点検"),
            QStringLiteral("🎥 画面の録画・共有から隠す"), QStringLiteral("🔒 今すぐロック")}));
    EXPECT_EQ(m->item_buttons().back()->toolTip(), QStringLiteral("Ctrl+L"));
    EXPECT_EQ(m->close_button()->text(), QStringLiteral("閉じる"));
    EXPECT_GE(m->width(), 300);
    EXPECT_GE(m->height(), 200);
}

TEST_F(SettingsMenuTest, EachItemClosesTheMenuAndOpensItsDialogOverTheMainWindow) {
    // Entry i belongs to item i of the menu. The last item, which locks at once, has no dialog and
    // is not in the list.
    const std::vector<std::function<QDialog*()>> expected = {
        [] { return find_dialog<PinSettingsDialog>(); },
        [] { return find_dialog<AutoLockSettingsDialog>(); },
        [] { return find_dialog<ClipboardClearSettingsDialog>(); },
        [] { return find_dialog<ChangeMasterPasswordDialog>(); },
        [] { return find_dialog<RestoreBackupDialog>(); },
        [] { return find_dialog<RecoverySettingsDialog>(); },
        [] { return find_dialog<PasswordCheckupDialog>(); },
        [] { return find_dialog<CaptureSettingsDialog>(); },
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SettingsMenuDialog* m = open_menu();
        ASSERT_NE(m, nullptr) << i;
        QTest::mouseClick(m->item_buttons()[i], Qt::LeftButton);
        QDialog* opened = expected[i]();
        ASSERT_NE(opened, nullptr) << i;
        // The parent must be the main window and not the menu: Qt deletes children with their
        // parent, so the dialog would vanish together with the closed menu.
        EXPECT_EQ(opened->parentWidget(), window.get()) << i;
        // The menu must be closed while the new dialog is still open. That its object is gone too
        // is checked after the flush.
        EXPECT_EQ(find_dialog<SettingsMenuDialog>(), nullptr) << i;
        opened->close();
        test::flush_events();
        EXPECT_TRUE(menu.isNull()) << i;
        EXPECT_EQ(find_dialog<SettingsMenuDialog>(), nullptr) << i;  // it does not come back
    }
}

TEST_F(SettingsMenuTest, CloseAndTheCloseButtonOpenNothing) {
    QTest::mouseClick(open_menu()->close_button(), Qt::LeftButton);
    test::flush_events();
    EXPECT_TRUE(menu.isNull());
    open_menu()->close();
    test::flush_events();
    EXPECT_TRUE(menu.isNull());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // topLevelWidgets() also lists hidden widgets and the main window itself, so only a
        // visible QDialog counts as something left open.
        EXPECT_FALSE(qobject_cast<QDialog*>(w) != nullptr && w->isVisible())
            << w->windowTitle().toStdString();
    }
}

TEST_F(SettingsMenuTest, AutoLockItemShowsTheCurrentTimeAndSavingAppliesAndStoresIt) {
    // SetUp() stored 0, so a dialog that shows 10 must have taken the time applied to the window.
    test::MainWindowPeer::apply_auto_lock_minutes(*window, 10);
    QTest::mouseClick(open_menu()->item_buttons()[1], Qt::LeftButton);
    auto* d = find_dialog<AutoLockSettingsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->choice_var(), 10);
    test::ChoiceSettingsDialogPeer::_select(*d, 0);
    test::ChoiceSettingsDialogPeer::_save(*d);
    // The choice has to reach both places: the running window for this session and the stored
    // setting for the next start.
    EXPECT_EQ(window->auto_lock_minutes(), 0);
    EXPECT_EQ(app::load_auto_lock_minutes(), 0);
}

TEST_F(SettingsMenuTest, ClipboardItemSavesThroughTheMainWindow) {
    QTest::mouseClick(open_menu()->item_buttons()[2], Qt::LeftButton);
    auto* d = find_dialog<ClipboardClearSettingsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->choice_var(), 60);
    QTest::mouseClick(d->option_btns().at(180), Qt::LeftButton);
    QTest::mouseClick(d->save_button(), Qt::LeftButton);
    EXPECT_EQ(window->clipboard_clear_seconds(), 180);
}

// --- keeping the windows out of screen captures ---

class CaptureSettingTest : public SettingsMenuTest {
protected:
    void TearDown() override {
        // The shield is installed on the application, which outlives the test, so it is deleted
        // here to keep it from acting on later tests. Deleting a null pointer does nothing if none
        // was installed.
        delete shield.data();
        SettingsMenuTest::TearDown();
    }
    // The guard moves into the shield, but it shares log with the fixture, so the test can still
    // read what was called. hidden is the state the shield starts in.
    void install_shield(bool hidden) {
        shield =
            new CaptureShield(*qApp, std::make_unique<test::RecordingCaptureGuard>(log), hidden);
    }
    CaptureSettingsDialog* open_capture_settings() {
        QTest::mouseClick(open_menu()->item_buttons()[7], Qt::LeftButton);
        return find_dialog<CaptureSettingsDialog>();
    }

    std::shared_ptr<test::CaptureGuardLog> log = std::make_shared<test::CaptureGuardLog>();
    QPointer<CaptureShield> shield;
};

TEST_F(CaptureSettingTest, HiddenByDefaultAndTurningItOffAppliesToTheOpenWindowsAndIsStored) {
    install_shield(app::load_hide_from_screen_capture());
    // SetUp() showed the window before the shield existed, so the shield has to treat windows that
    // are already open and not only new ones.
    EXPECT_EQ(log->last_for(window.get()), true);
    CaptureSettingsDialog* d = open_capture_settings();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parentWidget(), window.get());
    EXPECT_EQ(log->last_for(d), true);  // the dialog itself is a window of its own
    EXPECT_EQ(d->windowTitle(), QStringLiteral("画面の録画・共有の設定"));
    EXPECT_TRUE(has_label(d, QStringLiteral("🎥 画面の録画・共有から隠す")));
    EXPECT_EQ(d->option_btns().at(CaptureSettingsDialog::HIDE)->text(),
              QStringLiteral("隠す（推奨）"));
    EXPECT_EQ(d->option_btns().at(CaptureSettingsDialog::SHOW)->text(),
              QStringLiteral("隠さない（録画や画面共有に映します）"));
    EXPECT_EQ(d->choice_var(), CaptureSettingsDialog::HIDE);
    EXPECT_TRUE(d->save_button()->isEnabled());

    QTest::mouseClick(d->option_btns().at(CaptureSettingsDialog::SHOW), Qt::LeftButton);
    QTest::mouseClick(d->save_button(), Qt::LeftButton);
    EXPECT_FALSE(shield->hidden());
    // The main window stayed open all along, so saving has to reach existing windows at once,
    // without a restart.
    EXPECT_EQ(log->last_for(window.get()), false);
    EXPECT_FALSE(app::load_hide_from_screen_capture());
    // Lets the first dialog be deleted, so that the next find_dialog() cannot return it.
    test::flush_events();

    // Emptied so that the entries below come from the second dialog alone; a new dialog may even
    // get the address of the deleted one.
    log->calls.clear();
    d = open_capture_settings();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->choice_var(), CaptureSettingsDialog::SHOW);
    // nullopt means the guard was never called for this dialog. That differs from the false seen
    // for the main window, which had been hidden and was then switched back.
    EXPECT_EQ(log->last_for(d), std::nullopt);  // shown to captures as asked
    QTest::mouseClick(d->option_btns().at(CaptureSettingsDialog::HIDE), Qt::LeftButton);
    QTest::mouseClick(d->save_button(), Qt::LeftButton);
    EXPECT_TRUE(shield->hidden());
    EXPECT_EQ(log->last_for(window.get()), true);
    EXPECT_TRUE(app::load_hide_from_screen_capture());
}

TEST_F(CaptureSettingTest, TheCloseButtonChangesNothing) {
    install_shield(true);
    CaptureSettingsDialog* d = open_capture_settings();
    ASSERT_NE(d, nullptr);
    // Selected but not saved, so the shield, the window and the stored setting must all stay
    // hidden.
    QTest::mouseClick(d->option_btns().at(CaptureSettingsDialog::SHOW), Qt::LeftButton);
    d->close();
    test::flush_events();
    EXPECT_TRUE(shield->hidden());
    EXPECT_EQ(log->last_for(window.get()), true);
    EXPECT_TRUE(app::load_hide_from_screen_capture());
}

TEST_F(CaptureSettingTest, WhereTheSystemCannotHideTheDialogSaysSoAndOffersNoChoice) {
    // Set before the shield is installed, so that the shield never meets a guard able to hide
    // windows.
    log->can_hide = false;
    install_shield(true);
    CaptureSettingsDialog* d = open_capture_settings();
    ASSERT_NE(d, nullptr);
    // Goes through all the buttons, since a single enabled one would offer a choice with no
    // effect.
    for (const auto& [value, button] : d->option_btns())
        EXPECT_FALSE(button->isEnabled()) << value;
    EXPECT_FALSE(d->save_button()->isEnabled());
    EXPECT_TRUE(has_label(d, capture_unavailable_text()));
}

// --- the follow-up of a master password change ---

const QString PIN_TITLE = QStringLiteral("PINについて");
const QString PIN_TEXT =
    QStringLiteral("PINでのログインも、新しいマスターパスワードで自動的に更新されています。");
// Shown when the change brings no new code. With a code, the recovery code dialog takes the place
// of this box.
const QString DONE_TEXT =
    QStringLiteral("マスターパスワードを変更しました。\n（復旧コードは無効のままです）");

// The change from the menu: the tick box that locks the old password out is on at first; ticked,
// the vault gets a new data key (its file names one more key change), and either way the new
// recovery code that opens it is shown in the recovery code dialog.
TEST_F(SettingsMenuTest, AMasterPasswordChangeLocksTheOldOneOutUnlessUntickedAndShowsTheNewCode) {
    // Reads the file afresh at each call and so counts what was saved. Only the difference between
    // two calls is used, not the number itself.
    const auto key_changes = [this] {
        return vault::key_change_tokens(json_text::parse(test::read_file(vault)), 100).size();
    };
    std::string current = test::LONG_MASTER;
    // The second pass goes on from the vault the first one left, with the password that pass has
    // set.
    for (const bool tick : {true, false}) {
        SCOPED_TRACE(tick);
        const std::size_t before = key_changes();
        SettingsMenuDialog* m = open_menu();
        ASSERT_NE(m, nullptr);
        QTest::mouseClick(m->item_buttons()[3], Qt::LeftButton);
        auto* d = find_dialog<ChangeMasterPasswordDialog>();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->lock_out_box(), nullptr);
        EXPECT_TRUE(d->lock_out_box()->isVisible());
        EXPECT_EQ(d->lock_out_box()->text(),
                  QStringLiteral("古いパスワードを知っている人を締め出す"));
        EXPECT_TRUE(d->lock_out_box()->isChecked());
        if (!tick) QTest::mouseClick(d->lock_out_box(), Qt::LeftButton);
        EXPECT_EQ(d->lock_out_box()->isChecked(), tick);
        // The suffix makes the new password differ from the current one and keeps it long enough,
        // so the dialog's checks pass in both rounds.
        const std::string next = current + " changed";
        d->cur_field()->setText(qs(current));
        d->new_field()->setText(qs(next));
        d->new2_field()->setText(qs(next));
        QTest::mouseClick(d->btn(), Qt::LeftButton);
        test::flush_events();

        auto* code = find_dialog<RecoveryCodeDialog>();
        ASSERT_NE(code, nullptr);
        EXPECT_TRUE(code->isVisible());
        // If the count is n at the start, it is n + 1 after the ticked pass and still n + 1 after
        // the unticked one.
        EXPECT_EQ(key_changes(), before + (tick ? 1 : 0));
        PasswordStore by_code;
        EXPECT_TRUE(by_code.unlock_with_recovery_code(utf8(code->code_label()->text())));
        PasswordStore by_password;
        // The old password is refused by the changed file in both passes. The tick box decides
        // only about the new data key, not about whether the password is replaced.
        EXPECT_FALSE(by_password.login(current));
        EXPECT_TRUE(by_password.login(next));
        // The code dialog has to be gone before the next pass, where find_dialog() would otherwise
        // find this one again.
        leave_code_dialog(code);
        current = next;
    }
}

TEST_F(SettingsMenuTest, NewCodeFirstThenThePinNoteAfterTheCodeDialogIsLeft) {
    // The code belongs to no vault. Only the order and the content of what is shown are tested
    // here, so no real change is needed.
    _after_master_password_changed(*window, Secret(std::string("ABCD-EFGH")),
                                   PinFileUpdate::updated);
    auto* code = find_dialog<RecoveryCodeDialog>();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->parentWidget(), window.get());
    EXPECT_EQ(code->code_label()->text(), QStringLiteral("ABCD-EFGH"));
    // The PIN note has to wait until the code dialog is left, so that no message box covers a code
    // the user still has to write down.
    EXPECT_TRUE(dialogs->calls.empty());
    leave_code_dialog(code);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::info);
    EXPECT_EQ(dialogs->calls[0].title, PIN_TITLE);
    EXPECT_EQ(dialogs->calls[0].text, PIN_TEXT);
    // The code dialog is closed by now, so the note belongs to the main window.
    EXPECT_EQ(dialogs->calls[0].owner, window.get());
}

TEST_F(SettingsMenuTest, NewCodeWithoutPinShowsOnlyTheCode) {
    // none means there was no PIN file to update, so leaving the code dialog must not bring up a
    // note.
    _after_master_password_changed(*window, Secret(std::string("ABCD-EFGH")), PinFileUpdate::none);
    auto* code = find_dialog<RecoveryCodeDialog>();
    ASSERT_NE(code, nullptr);
    leave_code_dialog(code);
    EXPECT_TRUE(dialogs->calls.empty());
}

TEST_F(SettingsMenuTest, WithoutCodeTheDoneBoxThenThePinNoteOrNothing) {
    _after_master_password_changed(*window, std::nullopt, PinFileUpdate::updated);
    // With no code there is no dialog to wait for: both boxes are recorded by the time the call
    // returns, the done box first and the PIN note second.
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("完了"));
    EXPECT_EQ(dialogs->calls[0].text, DONE_TEXT);
    EXPECT_EQ(dialogs->calls[1].title, PIN_TITLE);
    // removed stays as quiet as none: only the done box appears, with no word about the PIN.
    for (const PinFileUpdate quiet : {PinFileUpdate::none, PinFileUpdate::removed}) {
        dialogs->calls.clear();
        _after_master_password_changed(*window, std::nullopt, quiet);
        ASSERT_EQ(dialogs->calls.size(), 1u);
        EXPECT_EQ(dialogs->calls[0].text, DONE_TEXT);
    }
    EXPECT_EQ(find_dialog<RecoveryCodeDialog>(), nullptr);
}

TEST_F(SettingsMenuTest, APinFileLeftBehindIsAWarningNamingTheFileAfterTheCode) {
    _after_master_password_changed(*window, Secret(std::string("ABCD-EFGH")),
                                   PinFileUpdate::left_behind);
    auto* code = find_dialog<RecoveryCodeDialog>();
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(dialogs->calls.empty());
    leave_code_dialog(code);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::warning);
    EXPECT_EQ(dialogs->calls[0].title, PIN_TITLE);
    // Compared with the shared text function first. The next two checks pin down its opening words
    // and the path, so a text that lost either would fail even though both sides come from the
    // same function.
    EXPECT_EQ(dialogs->calls[0].text, pin_file_left_behind_text());
    EXPECT_TRUE(dialogs->calls[0].text.startsWith(QStringLiteral(
        "PINファイルを新しいマスターパスワードに更新できず、削除もできませんでした。")));
    EXPECT_TRUE(
        dialogs->calls[0].text.contains(QDir::toNativeSeparators(qpath(quick_unlock::PIN_FILE()))));
    // As with the ordinary PIN note, the owner is the main window, because the code dialog has
    // been left.
    EXPECT_EQ(dialogs->calls[0].owner, window.get());
}

TEST_F(SettingsMenuTest, ChangeFromTheMenuEndsWithTheNewCodeAndThePinNote) {
    // Gives the change a PIN file to rewrite. Without one the run would end at the code dialog,
    // with no note after it.
    quick_unlock::save_pin_master(Secret(std::string(test::LONG_MASTER)));
    QTest::mouseClick(open_menu()->item_buttons()[3], Qt::LeftButton);
    auto* d = find_dialog<ChangeMasterPasswordDialog>();
    ASSERT_NE(d, nullptr);
    d->cur_field()->setText(QString::fromUtf8(test::LONG_MASTER));
    d->new_field()->setText(QStringLiteral("another master password"));
    d->new2_field()->setText(QStringLiteral("another master password"));
    QTest::mouseClick(d->btn(), Qt::LeftButton);
    // The follow-up starts only once the change dialog is deleted, so the events must run before
    // the code dialog can be found.
    test::flush_events();
    EXPECT_EQ(find_dialog<ChangeMasterPasswordDialog>(), nullptr);
    auto* code = find_dialog<RecoveryCodeDialog>();
    ASSERT_NE(code, nullptr);
    // The same wait as in the direct call, here over the whole path from the menu: no note while
    // the code is on screen.
    EXPECT_TRUE(dialogs->calls.empty());
    leave_code_dialog(code);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].title, PIN_TITLE);
}

TEST_F(SettingsMenuTest, TheCategoryEditorUpdatesTheSidebarAtOnce) {
    QTest::mouseClick(window->edit_categories_button(), Qt::LeftButton);
    auto* d = find_dialog<ManageCategoriesDialog>();
    ASSERT_NE(d, nullptr);
    const std::size_t before = window->cat_buttons().size();
    // Queued before _add(), which asks for the name of the new category and gets this answer
    // instead of opening an input box.
    dialogs->text_answers.push_back(QStringLiteral("旅行"));
    test::ManageCategoriesDialogPeer::_add(*d);
    // Checked with the editor still open and no flush in between, so the sidebar must have been
    // rebuilt within _add() itself.
    EXPECT_EQ(window->cat_buttons().size(), before + 1);
}

}  // namespace
}  // namespace kiv::ui
