// The PIN settings dialog: enabling through a login of the store where the system's confirmation
// can be used, disabling with the question, and a PIN file that cannot be removed.

#include <gtest/gtest.h>

#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "quick_unlock/pin_file.h"
#include "quick_unlock/platform_backends.h"
#include "ui/common/qt_text.h"
#include "ui/settings/pin_file_text.h"
#include "ui/settings/pin_settings_dialog.h"
#include "ui/settings/pin_settings_dialog_peer.h"
#include "ui/settings/quick_unlock_texts.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/support/input_fields.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {
namespace {

using test::DialogCall;

// Shared by three cases below that end in the same words: a consent check that reports an error, a
// key store that refuses the key, and a PIN file that cannot be written. Consent that is merely
// unavailable has its own text.
const QString FAILED =
    QStringLiteral("PINの登録に失敗しました。この端末では利用できない可能性があります。");

// The vault is opened in SetUp because enabling checks the typed password against it, so
// LONG_MASTER is the right answer throughout. The dialog starts in the off state unless something
// exists at the PIN file's path when it is built, so tests of the on state put it there before
// calling open().
class PinSettingsTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    }
    PinSettingsDialog* open() {
        // The dialog belongs to the parent widget, which deletes it if the test does not. A second
        // call replaces the pointer but leaves the earlier dialog alive.
        dialog = new PinSettingsDialog(parent.get(), store);
        return dialog;
    }
    // Goes through the QPointer, so it needs a dialog that open() has made and that still exists.
    QString status() const { return dialog->msg()->text(); }
    // What the dialog's layout asks for fits its fixed size.
    void expect_content_fits() const {
        // activate() makes the layout recompute at once, so that the minimum size takes in a
        // message set just before. Without it the comparison could use the size for the previous
        // text.
        dialog->layout()->activate();
        EXPECT_LE(dialog->layout()->minimumSize().height(), dialog->height());
        EXPECT_LE(dialog->layout()->minimumSize().width(), dialog->width());
    }

    // Turns null when the dialog is destroyed, which lets a test tell a rebuild in place from a
    // close.
    QPointer<PinSettingsDialog> dialog;
    const QuickUnlockTexts& texts = quick_unlock_texts();
};

TEST_F(PinSettingsTest, OffStateLayout) {
    PinSettingsDialog* d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("PIN設定"));
    EXPECT_EQ(d->size(), QSize(420, 300));
    EXPECT_FALSE(d->is_on_state());
    EXPECT_TRUE(has_label(d, texts.title));
    EXPECT_TRUE(has_label(d, texts.off_text));
    EXPECT_TRUE(has_label(d, QStringLiteral("確認のためマスターパスワードを入力してください")));
    ASSERT_NE(d->pw_field(), nullptr);
    EXPECT_EQ(d->pw_field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d->enable_button()->text(), QStringLiteral("PINでのログインを有効にする"));
    // The accessor for the other state's button gives nullptr, so a null check is also a check of
    // which state was built.
    EXPECT_EQ(d->disable_button(), nullptr);
    EXPECT_TRUE(status().isEmpty());
    // Masked, but an input method can compose into it.
    EXPECT_EQ(test::check_fields_of(d, d->windowTitle()), 1);
}

TEST_F(PinSettingsTest, EmptyThenWrongPasswordStayOffWithTheirMessages) {
    PinSettingsDialog* d = open();
    // The first click leaves the field empty and the second sends a wrong password. The two are
    // refused with different messages, so the empty case is not reported as a mismatch.
    QTest::mouseClick(d->enable_button(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("パスワードを入力してください"));
    d->pw_field()->setText(QStringLiteral("not the master"));
    QTest::mouseClick(d->enable_button(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("パスワードが違います"));
    EXPECT_TRUE(d->enable_button()->isEnabled());
    EXPECT_FALSE(quick_unlock::pin_file_exists());
    EXPECT_FALSE(d->is_on_state());
    EXPECT_TRUE(dialogs->calls.empty());
    // A wrong password here must not cost the user the vault that is already open.
    EXPECT_TRUE(store.is_unlocked());
}

TEST_F(PinSettingsTest, ReturnWithTheRightPasswordEnablesAndRebuildsInPlace) {
    PinSettingsDialog* d = open();
    d->pw_field()->setText(QString::fromUtf8(test::LONG_MASTER));
    // Return in the field has to do the same as a click on the enable button.
    QTest::keyClick(d->pw_field(), Qt::Key_Return);
    // One enabling asks the system about its confirmation exactly once.
    EXPECT_EQ(consent->availability_checks, 1);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::info);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("完了"));
    EXPECT_EQ(dialogs->calls[0].text, QStringLiteral("PINでのログインを有効にしました。"));
    // The message box belongs to the window behind the settings dialog, not to the dialog.
    EXPECT_EQ(dialogs->calls[0].owner, parent.get());
    // Checked before d is used again: had enabling closed the dialog, d would dangle.
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(d->is_on_state());
    EXPECT_TRUE(has_label(d, texts.on_text));
    EXPECT_FALSE(has_label(d, texts.off_text));
    // The rebuild drops the password field along with the off state, so pointers to the old
    // widgets must not be kept across an enabling.
    EXPECT_EQ(d->pw_field(), nullptr);
    ASSERT_NE(d->disable_button(), nullptr);
    EXPECT_EQ(d->disable_button()->text(), QStringLiteral("PINでのログインを解除する"));
    EXPECT_EQ(d->size(), QSize(420, 300));
    // Reads the master back from what was stored, which proves that the file can be used and not
    // just that it exists.
    const auto held = quick_unlock::load_pin_master();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->view(), test::LONG_MASTER);
    // The login made while enabling leaves the store open with its one entry.
    EXPECT_EQ(store.entries().size(), 1u);
}

TEST_F(PinSettingsTest, WhereTheSystemsConfirmationCannotBeUsedNothingIsWritten) {
    // Both cases use the right password, so the availability answer alone stops the enabling. Each
    // has its own message.
    const struct {
        quick_unlock::ConsentAvailability availability;
        QString message;
    } cases[] = {
        {quick_unlock::ConsentAvailability::unavailable, quick_unlock_texts().not_set_up},
        {quick_unlock::ConsentAvailability::error, FAILED},
    };
    for (const auto& c : cases) {
        consent->availability = c.availability;
        // The consent object outlives a pass of the loop, so the count is reset to make the 1
        // below hold for this pass alone.
        consent->availability_checks = 0;
        PinSettingsDialog* d = open();
        // The test calls no show(), so this wait relies on the dialog being shown when it is
        // opened. The size check below then works on a window that is really laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        d->pw_field()->setText(QString::fromUtf8(test::LONG_MASTER));
        QTest::mouseClick(d->enable_button(), Qt::LeftButton);
        EXPECT_EQ(consent->availability_checks, 1);
        EXPECT_EQ(status(), c.message);
        EXPECT_FALSE(quick_unlock::pin_file_exists());
        EXPECT_FALSE(d->is_on_state());
        EXPECT_TRUE(d->enable_button()->isEnabled());
        EXPECT_EQ(d->pw_field()->text(), QString::fromUtf8(test::LONG_MASTER));  // kept for a retry
        EXPECT_TRUE(dialogs->calls.empty());
        expect_content_fits();
        // Deleted here rather than left to the parent, so that the next case does not open its
        // dialog beside this one.
        delete d;
    }
}

TEST_F(PinSettingsTest, AKeyringThatRefusesTheKeyReportsTheFailure) {
    // Where the PIN file's key stays with the system account (Windows' DPAPI) there is no key
    // store to refuse it.
    if (!quick_unlock::make_platform_key_store()) GTEST_SKIP() << "no key store on this system";
    // Set before the click, since the key is stored while the click is being handled.
    key_store->refuse_writes = true;
    PinSettingsDialog* d = open();
    d->pw_field()->setText(QString::fromUtf8(test::LONG_MASTER));
    QTest::mouseClick(d->enable_button(), Qt::LeftButton);
    EXPECT_EQ(status(), FAILED);
    // A rebuild into the on state would make this pointer null, so the test stops here instead of
    // crashing on the next line.
    ASSERT_NE(d->enable_button(), nullptr);
    EXPECT_TRUE(d->enable_button()->isEnabled());
    EXPECT_FALSE(d->is_on_state());
    EXPECT_FALSE(quick_unlock::pin_file_exists());
    EXPECT_TRUE(dialogs->calls.empty());
}

TEST_F(PinSettingsTest, APinFileThatCannotBeWrittenReportsTheFailure) {
    // The dialog has to be opened before the folder is made. Anything at the PIN file's path
    // counts as an existing PIN file, so opening it afterwards would build the on state, which has
    // no password field.
    PinSettingsDialog* d = open();
    ASSERT_NE(d->pw_field(), nullptr);
    // A folder where the file belongs: no system lets the file take its place.
    std::filesystem::create_directories(quick_unlock::PIN_FILE() / "in-the-way");
    d->pw_field()->setText(QString::fromUtf8(test::LONG_MASTER));
    QTest::mouseClick(d->enable_button(), Qt::LeftButton);
    EXPECT_EQ(status(), FAILED);
    ASSERT_NE(d->enable_button(), nullptr);
    EXPECT_TRUE(d->enable_button()->isEnabled());
    EXPECT_FALSE(d->is_on_state());
    // The failed write leaves what stood in its place untouched.
    EXPECT_TRUE(std::filesystem::is_directory(quick_unlock::PIN_FILE()));
    EXPECT_TRUE(dialogs->calls.empty());
    // remove_all is needed because the folder has a child, and a plain remove fails on a folder
    // that is not empty.
    std::filesystem::remove_all(quick_unlock::PIN_FILE());
}

TEST_F(PinSettingsTest, DisableAsksAndKeepsTheFileOnNo) {
    // Saved before open(), because the dialog picks its state from the file when it is built.
    quick_unlock::save_pin_master(Secret(std::string(test::LONG_MASTER)));
    PinSettingsDialog* d = open();
    ASSERT_TRUE(d->is_on_state());
    // The answer is queued before the click, as the question is asked and answered while the click
    // is being handled.
    dialogs->yes_no_answers.push_back(false);
    QTest::mouseClick(d->disable_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::yes_no);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->calls[0].text,
              QStringLiteral("PINでのログインを解除しますか？\n"
                             "（マスターパスワードでのログインは引き続き使えます）"));
    EXPECT_EQ(dialogs->calls[0].owner, parent.get());
    EXPECT_TRUE(quick_unlock::pin_file_exists());
    EXPECT_TRUE(d->is_on_state());
}

TEST_F(PinSettingsTest, APinFileThatCannotBeRemovedIsReportedAndQuickUnlockStaysOn) {
    // A folder with something in it where the file belongs: no system removes it as a file.
    std::filesystem::create_directories(quick_unlock::PIN_FILE() / "in-the-way");
    // Opened after the folder exists, unlike in the test of the failed write: here the folder is
    // what makes the dialog start in the on state.
    PinSettingsDialog* d = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    ASSERT_TRUE(d->is_on_state());
    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->disable_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 1u);  // the question, and no "完了"
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::yes_no);
    // The failure goes to the dialog's own status line, so the question stays the one recorded
    // call.
    EXPECT_EQ(status(), pin_file_not_removed_text());
    EXPECT_TRUE(status().startsWith(QStringLiteral("PINファイルを削除できなかったため")));
    EXPECT_TRUE(status().contains(QDir::toNativeSeparators(qpath(quick_unlock::PIN_FILE()))));
    EXPECT_TRUE(quick_unlock::pin_file_exists());
    EXPECT_TRUE(d->is_on_state());
    ASSERT_NE(d->disable_button(), nullptr);
    EXPECT_TRUE(d->disable_button()->isEnabled());
    // This message carries a full path, so its length depends on the machine and it must still fit
    // the fixed size.
    expect_content_fits();
    std::filesystem::remove_all(quick_unlock::PIN_FILE());
}

TEST_F(PinSettingsTest, DisableOnYesRemovesTheFileEvenWhenAlreadyGone) {
    quick_unlock::save_pin_master(Secret(std::string(test::LONG_MASTER)));
    PinSettingsDialog* d = open();
    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->disable_button(), Qt::LeftButton);
    // Call 0 is the question and call 1 the notice that it is done.
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("完了"));
    EXPECT_EQ(dialogs->calls[1].text, QStringLiteral("PINでのログインを解除しました。"));
    EXPECT_EQ(dialogs->calls[1].owner, parent.get());
    EXPECT_FALSE(quick_unlock::pin_file_exists());
    EXPECT_FALSE(d->is_on_state());
    ASSERT_NE(d->pw_field(), nullptr);

    // Built in the on state, the file removed behind its back: disabling still ends in "完了".
    quick_unlock::save_pin_master(Secret(std::string(test::LONG_MASTER)));
    // Builds the widgets again so that the dialog takes up the file just saved. Without this it
    // would still be in the off state, and disable_button() would be null.
    test::PinSettingsDialogPeer::_build(*d);
    quick_unlock::delete_pin_file();
    // Cleared so that the indexes below count from this second round.
    dialogs->calls.clear();
    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->disable_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("完了"));
    EXPECT_FALSE(d->is_on_state());
}

}  // namespace
}  // namespace kiv::ui
