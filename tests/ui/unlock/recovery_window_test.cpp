/*
 * Runs the recovery window on a copied vault file and checks what the user sees, what is on disk
 * afterwards and when the caller is told. open() copies a template, points DATA_FILE at the copy
 * and builds the window on the fixture's PasswordStore. A successful recovery or reset passes from
 * the window to a RecoveryCodeDialog under the same parent, and `recovered` goes up once that
 * dialog is continued. Windows go away through the event loop, so the tests call flush_events()
 * before they check what is gone.
 */
#include "ui/unlock/recovery_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "ui/support/input_fields.h"
#include "ui/support/scripted_dialogs.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "ui/unlock/recovery_window_peer.h"
#include "ui/unlock/unlock_test_helpers.h"
#include "ui/widgets/status_line.h"
#include "vault/store/backups.h"

namespace kiv::ui {
namespace {

using test::DialogCall;

class RecoveryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensure_gui_app();
        parent = std::make_unique<QWidget>();
        parent->setGeometry(100, 100, 420, 400);
        parent->show();
    }
    void TearDown() override {
        // Deleting the parent takes any window or code dialog still open with it, while the store
        // and the scripted dialogs they may use are still alive.
        parent.reset();
        test::flush_events();
    }
    // Must run before a test reads `vault`, since the copy is made here. Calling it again writes
    // the template over the same vault.dat and lets `window` follow the new window.
    RecoveryWindow* open(const std::filesystem::path& templ) {
        vault = test::use_vault_copy(templ, dir);
        window = new RecoveryWindow(parent.get(), store, [this] { ++recovered; });
        return window;
    }
    // Looks under `parent`, not under the recovery window, because the dialog outlives that
    // window. Hidden dialogs are passed over, so nullptr means that none is on show.
    RecoveryCodeDialog* code_dialog() const {
        for (auto* d : parent->findChildren<RecoveryCodeDialog*>()) {
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
    QString status() const { return window->status_line()->text(); }
    // Serves both the new password step and the reset step, which offer their two fields through
    // the same accessors.
    void set_passwords(const QString& pw, const QString& pw2) {
        window->pw_field()->setText(pw);
        window->pw2_field()->setText(pw2);
    }
    // The recovery code as a person might type it: a code of the form ABCDE-FGHIJ becomes "abcde
    // fghij". The window has to accept this as the same code.
    QString code_in_lower_case_with_spaces() const {
        return QString::fromStdString(test::vault_templates().recovery_code)
            .toLower()
            .replace(QLatin1Char('-'), QLatin1Char(' '));
    }

    test::TempDir dir;
    std::filesystem::path vault;
    PasswordStore store;
    test::ScopedScriptedDialogs dialogs;
    std::unique_ptr<QWidget> parent;
    // Turns null by itself when the window is deleted, which is how the tests tell a closed window
    // from one that stayed open.
    QPointer<RecoveryWindow> window;
    // Counts the calls instead of setting a flag, so a callback that ran twice would show as 2.
    int recovered = 0;
};

TEST_F(RecoveryWindowTest, CodeStepOfACurrentVault) {
    RecoveryWindow* w = open(test::vault_templates().with_recovery);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("マスターパスワードの復旧"));
    EXPECT_EQ(w->step(), RecoveryWindow::Step::code);
    ASSERT_NE(w->code_field(), nullptr);
    EXPECT_EQ(w->width(), 460);
    EXPECT_NE(test::find_button(w, QStringLiteral("この内容で復元する")), nullptr);
    EXPECT_NE(test::find_button(w, QStringLiteral("データを初期化して最初からやり直す")), nullptr);
    EXPECT_NE(test::find_button(w, QStringLiteral("キャンセル")), nullptr);
    EXPECT_TRUE(w->isModal());
}

// A format 1 vault has no recovery code to check, so the window must leave out the code field and
// its button but still offer the reset.
TEST_F(RecoveryWindowTest, LegacyVaultOffersOnlyTheReset) {
    RecoveryWindow* w = open(test::vault_templates().legacy_short);
    EXPECT_EQ(w->code_field(), nullptr);
    EXPECT_EQ(test::find_button(w, QStringLiteral("この内容で復元する")), nullptr);
    // The explanation has no accessor of its own, so all labels are searched for the exact text,
    // line break included.
    bool found = false;
    for (auto* l : w->findChildren<QLabel*>()) {
        found |= l->text() == QStringLiteral(
                                  "このデータは復旧コードに対応していない形式のため、\n"
                                  "復旧コードによる再設定はできません。");
    }
    EXPECT_TRUE(found);
    EXPECT_NE(test::find_button(w, QStringLiteral("データを初期化して最初からやり直す")), nullptr);
}

TEST_F(RecoveryWindowTest, CodeChecksThenRecoveryKeepsEntriesAndIssuesANewCode) {
    RecoveryWindow* w = open(test::vault_templates().with_recovery);
    // Three spaces count as no input: the message asks for a code and does not call it wrong.
    w->code_field()->setText(QStringLiteral("   "));
    QTest::keyClick(w->code_field(), Qt::Key_Return);
    EXPECT_EQ(status(), QStringLiteral("復旧コードを入力してください"));
    // A code of plausible shape that does not belong to this vault. It must leave the window on
    // the code step with the text still in the field, so that a typing slip can be corrected.
    w->code_field()->setText(QStringLiteral("AAAAA-BBBBB-CCCCC-DDDDD"));
    QTest::mouseClick(test::find_button(w, QStringLiteral("この内容で復元する")), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("復旧コードが正しくありません"));
    EXPECT_EQ(w->step(), RecoveryWindow::Step::code);
    EXPECT_EQ(w->code_field()->text(), QStringLiteral("AAAAA-BBBBB-CCCCC-DDDDD"));

    // Taken before the page changes, to show below that the window neither jumps nor changes its
    // width when the new password page replaces the code page.
    const QPoint top_left = w->pos();
    w->code_field()->setText(code_in_lower_case_with_spaces());
    QTest::keyClick(w->code_field(), Qt::Key_Return);
    ASSERT_EQ(w->step(), RecoveryWindow::Step::new_password);
    test::flush_events();
    EXPECT_EQ(w->pos(), top_left);
    EXPECT_EQ(w->width(), 460);
    // The height has to follow the new page: neither space left over from the code page nor a page
    // that is cut off.
    EXPECT_EQ(w->height(), w->layout()->sizeHint().height());

    // The checks of a new password, in order.
    const std::vector<std::tuple<QString, QString, QString>> checks = {
        {QString(), QStringLiteral("x"), QStringLiteral("パスワードを入力してください")},
        {QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijZ"),
         QStringLiteral("パスワードが一致しません")},
        {QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijk"),
         QStringLiteral("12文字以上で設定してください")},
    };
    // Each row would also fail a later check, which proves the order. The empty password differs
    // from "x", yet the empty message wins; the second pair differs and has only 11 characters,
    // yet the mismatch wins; the third pair matches and is one character short of 12.
    for (const auto& [pw, pw2, message] : checks) {
        set_passwords(pw, pw2);
        QTest::keyClick(w->pw2_field(), Qt::Key_Return);
        EXPECT_EQ(status(), message);
        EXPECT_EQ(w->step(), RecoveryWindow::Step::new_password);
    }

    set_passwords(QStringLiteral("a brand new master"), QStringLiteral("a brand new master"));
    QTest::mouseClick(test::find_button(w, QStringLiteral("設定して続ける")), Qt::LeftButton);
    test::flush_events();
    // The recovery window is gone before the code dialog is dealt with, so the dialog has to hang
    // on the outer parent to survive.
    EXPECT_TRUE(window.isNull());
    RecoveryCodeDialog* d = code_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parentWidget(), parent.get());
    // Copied out as a std::string now, because the label goes away with the dialog and the code is
    // needed again further down.
    const std::string new_code = d->code_label()->text().toStdString();
    EXPECT_NE(new_code, test::vault_templates().recovery_code);
    // The password is already changed, but the caller is told only after the user has confirmed
    // the new code and continued.
    EXPECT_EQ(recovered, 0);
    d->confirm_box()->click();
    d->continue_button()->click();
    test::flush_events();
    EXPECT_EQ(recovered, 1);

    // Entries survive; the new password and the new code work, the old code does not.
    EXPECT_EQ(store.entries().size(), 1u);
    // `store` is already unlocked in memory, so a second store that starts from the file is needed
    // to show what was really saved.
    PasswordStore fresh;
    EXPECT_FALSE(fresh.unlock_with_recovery_code(test::vault_templates().recovery_code));
    EXPECT_TRUE(fresh.unlock_with_recovery_code(new_code));
    EXPECT_TRUE(fresh.login("a brand new master"));
    EXPECT_EQ(fresh.entries().size(), 1u);
}

TEST_F(RecoveryWindowTest, ResetButtonNeedsExactlyTheWord) {
    RecoveryWindow* w = open(test::vault_templates().with_recovery);
    QTest::mouseClick(test::find_button(w, QStringLiteral("データを初期化して最初からやり直す")),
                      Qt::LeftButton);
    ASSERT_EQ(w->step(), RecoveryWindow::Step::reset);
    ASSERT_NE(w->reset_button(), nullptr);
    EXPECT_FALSE(w->reset_button()->isEnabled());
    // The word must match exactly: a space before or after it is not trimmed away, and neither a
    // part of it nor its reading in hiragana will do.
    for (const QString& text : {QStringLiteral("初期化 "), QStringLiteral(" 初期化"),
                                QStringLiteral("初期"), QStringLiteral("しょきか")}) {
        w->confirm_field()->setText(text);
        EXPECT_FALSE(w->reset_button()->isEnabled()) << text.toStdString();
    }
    w->confirm_field()->clear();
    w->confirm_field()->insert(QStringLiteral("初期化"));  // as typed
    EXPECT_TRUE(w->reset_button()->isEnabled());

    // Both fields empty: the first password check speaks.
    QTest::mouseClick(w->reset_button(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("パスワードを入力してください"));

    // Back, and the reset step starts over from the new code step's own button (the pages
    // taken out may not be deleted yet: only shown buttons count).
    QPushButton* back = test::find_button(w, QStringLiteral("戻る"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_EQ(w->step(), RecoveryWindow::Step::code);
    // Going back builds a new code page, so nothing typed earlier may be left in it.
    EXPECT_TRUE(w->code_field()->text().isEmpty());
    QPushButton* reset_again =
        test::find_button(w, QStringLiteral("データを初期化して最初からやり直す"));
    ASSERT_NE(reset_again, nullptr);
    EXPECT_TRUE(reset_again->isVisible());
    // Being found by its text is not enough: the button must sit on the page now in place, not on
    // one taken out.
    EXPECT_TRUE(w->page()->isAncestorOf(reset_again));
    QTest::mouseClick(reset_again, Qt::LeftButton);
    ASSERT_EQ(w->step(), RecoveryWindow::Step::reset);
    // The confirmation typed the first time must not carry over, or the second visit would start
    // with the reset already enabled.
    EXPECT_TRUE(w->confirm_field()->text().isEmpty());
    EXPECT_FALSE(w->reset_button()->isEnabled());
}

TEST_F(RecoveryWindowTest, PasswordFieldsOfEveryStepAreMaskedButTakeComposedText) {
    RecoveryWindow* w = open(test::vault_templates().with_recovery);
    EXPECT_EQ(test::check_fields_of(w, QStringLiteral("復旧コード")), 0);
    // The peer opens the step directly, so no valid code is needed here. The expected counts are 0
    // on the code step and 2 on each step that has a password pair.
    test::RecoveryWindowPeer::_show_new_password_step(*w);
    test::flush_events();
    EXPECT_EQ(test::check_fields_of(w, QStringLiteral("新しいパスワード")), 2);
    test::RecoveryWindowPeer::_show_reset_step(*w);
    test::flush_events();
    EXPECT_EQ(test::check_fields_of(w, QStringLiteral("初期化")), 2);
}

TEST_F(RecoveryWindowTest, ResetMakesANewEmptyVaultAfterABackup) {
    RecoveryWindow* w = open(test::vault_templates().with_recovery);
    // Read after open() has made the copy and before the reset replaces it; the backup is compared
    // with these bytes.
    const std::string before = test::read_file(vault);
    test::RecoveryWindowPeer::_show_reset_step(*w);
    // The word comes first, because click() does nothing on a disabled button and the password
    // checks would never run.
    w->confirm_field()->setText(QStringLiteral("初期化"));
    set_passwords(QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijk"));
    w->reset_button()->click();
    EXPECT_EQ(status(), QStringLiteral("12文字以上で設定してください"));
    set_passwords(QStringLiteral("start over again"), QStringLiteral("start over again"));
    w->reset_button()->click();
    test::flush_events();
    EXPECT_TRUE(window.isNull());
    RecoveryCodeDialog* d = code_dialog();
    ASSERT_NE(d, nullptr);
    d->confirm_box()->click();
    d->continue_button()->click();
    test::flush_events();
    EXPECT_EQ(recovered, 1);
    EXPECT_TRUE(store.entries().empty());
    // The reset gives a usable vault, not a bare one: no entries, but the categories a new vault
    // starts with.
    EXPECT_EQ(store.categories().size(), 9u);
    // The vault as it was before the reset is in the backup folder.
    bool backed_up = false;
    for (const auto& e : std::filesystem::directory_iterator(backups::backup_dir_path())) {
        // Compared by content, so the test does not depend on how backups are named or how many
        // there are.
        backed_up |= test::read_file(e.path()) == before;
    }
    EXPECT_TRUE(backed_up);
}

TEST_F(RecoveryWindowTest, FailedWriteShowsTheErrorAndStaysOnTheStep) {
    RecoveryWindow* w = open(test::vault_templates().with_recovery);
    w->code_field()->setText(QString::fromStdString(test::vault_templates().recovery_code));
    test::RecoveryWindowPeer::_try_code(*w);
    ASSERT_EQ(w->step(), RecoveryWindow::Step::new_password);
    // Removed only after the code was accepted, so that it is the saving of the new password that
    // fails.
    std::filesystem::remove_all(dir.path());  // the folder is gone
    set_passwords(QStringLiteral("a brand new master"), QStringLiteral("a brand new master"));
    test::RecoveryWindowPeer::_apply_new_password(*w);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::error);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("エラー"));
    // After the error the window keeps its step and the typed password, so the user can try again
    // without entering the code once more. No code dialog may appear, as no new code was saved.
    EXPECT_FALSE(window.isNull());
    EXPECT_EQ(w->step(), RecoveryWindow::Step::new_password);
    EXPECT_EQ(w->pw_field()->text(), QStringLiteral("a brand new master"));
    EXPECT_EQ(code_dialog(), nullptr);
    EXPECT_EQ(recovered, 0);
}

TEST_F(RecoveryWindowTest, EscapeAndCancelCloseWithoutTouchingTheFile) {
    RecoveryWindow* w = open(test::vault_templates().with_recovery);
    const std::string before = test::read_file(vault);
    test::RecoveryWindowPeer::_show_reset_step(*w);
    QTest::keyClick(w, Qt::Key_Escape);
    test::flush_events();
    EXPECT_TRUE(window.isNull());
    // The second open() writes the same template again, so `before` also describes the file that
    // the Cancel half starts from.
    w = open(test::vault_templates().with_recovery);
    QTest::mouseClick(test::find_button(w, QStringLiteral("キャンセル")), Qt::LeftButton);
    test::flush_events();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(test::read_file(vault), before);
    EXPECT_EQ(recovered, 0);
}

}  // namespace
}  // namespace kiv::ui
