// The change of master password: the checks in their order, the verification, the new code, the
// PIN file rewritten or removed, and a failed write that changes nothing.

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "quick_unlock/pin_file.h"
#include "quick_unlock/platform_backends.h"
#include "ui/settings/change_master_password_dialog.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/support/input_fields.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {
namespace {

using test::DialogCall;

// Drives a real change dialog over a vault opened from a template and judges it by what the user
// sees and what ends up on disk. open() builds the dialog with a callback that fills outcome,
// type() fills the three fields, and a click on btn() starts the work. On success the callback
// comes only after the dialog has been deleted, so the tests call flush_events() between the click
// and reading outcome. Closing is observed through the fixture's QPointer, which turns null. Fresh
// PasswordStore objects then log in, which shows that the change reached the file and not just the
// open store.
const QString NEW_MASTER = QStringLiteral("a new master password");

// The defaults stand for a callback that has not run. A pin of none therefore says something only
// together with calls == 1.
struct Outcome {
    int calls = 0;
    std::optional<std::string> code;
    PinFileUpdate pin = PinFileUpdate::none;
    // Taken inside the callback. After flush_events() the dialog is gone whichever came first, so
    // the order could no longer be told.
    bool dialog_gone_when_called = false;
};

class ChangeMasterPasswordTest : public test::SettingsFixture {
protected:
    // The returned raw pointer is good only while the dialog lives. The member dialog is the one
    // to ask once it may have closed.
    ChangeMasterPasswordDialog* open() {
        dialog = new ChangeMasterPasswordDialog(
            parent.get(), store, [this](std::optional<Secret> code, PinFileUpdate pin) {
                ++outcome.calls;
                // Copied out, because the Secret parameter ends with the callback and the tests
                // read the code afterwards.
                if (code) outcome.code = std::string(code->view());
                outcome.pin = pin;
                // Reads the member and not a captured raw pointer, so it sees null once the dialog
                // has been destroyed.
                outcome.dialog_gone_when_called = dialog.isNull();
            });
        return dialog;
    }
    // Works on the member dialog, so open() must come first. setText() replaces what was there,
    // which lets one dialog serve many rows of input.
    void type(const QString& cur, const QString& pw, const QString& pw2) {
        dialog->cur_field()->setText(cur);
        dialog->new_field()->setText(pw);
        dialog->new2_field()->setText(pw2);
    }
    QString status() const { return dialog->msg()->text(); }

    // Turns null when the dialog object is destroyed, not when it is merely hidden, so isNull()
    // proves the deletion.
    QPointer<ChangeMasterPasswordDialog> dialog;
    Outcome outcome;
};

TEST_F(ChangeMasterPasswordTest, Layout) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    ChangeMasterPasswordDialog* d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("マスターパスワードの変更"));
    EXPECT_TRUE(has_label(d, QStringLiteral("🔒 マスターパスワードの変更")));
    EXPECT_TRUE(
        has_label(d, QStringLiteral("復旧コードを使っている場合は、新しいコードが発行されます\n"
                                    "（次の画面で必ず控えてください）。PINはそのまま使えます。")));
    for (const char* label :
         {"現在のマスターパスワード", "新しいマスターパスワード", "新しいパスワード（確認入力）"}) {
        EXPECT_TRUE(has_label(d, QString::fromUtf8(label))) << label;
    }
    for (QLineEdit* f : {d->cur_field(), d->new_field(), d->new2_field()}) {
        EXPECT_EQ(f->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(d->btn()->text(), QStringLiteral("変更する"));
    EXPECT_GE(d->width(), 420);
    EXPECT_GE(d->height(), 380);
    // Eleven characters against a minimum of twelve: the strength line asks for 12 - 11 = 1 more.
    d->new_field()->setText(QStringLiteral("12345678901"));
    EXPECT_EQ(d->strength_label()->text(), QStringLiteral("弱い（あと1文字以上）"));
    // Masked, but an input method can compose into each of them.
    EXPECT_EQ(test::check_fields_of(d, d->windowTitle()), 3);
}

// "キャンセル" (clicked, or Return on it) and Escape close the dialog with everything typed
// dropped, the vault file and the master password unchanged.
TEST_F(ChangeMasterPasswordTest, CancelAndEscapeCloseWithoutAChange) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    // Kept as bytes, so a save that changed anything in the file is caught even if the old
    // password still opens it.
    const std::string before = test::read_file(vault);
    const std::vector<std::function<void(ChangeMasterPasswordDialog*)>> ways = {
        [](ChangeMasterPasswordDialog* d) {
            QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
        },
        [](ChangeMasterPasswordDialog* d) {
            // Return has to meet the cancel button as the focused widget. In a field the same key
            // starts the change, as the wrong password test shows with new2_field().
            d->cancel_button()->setFocus();
            QTest::keyClick(d->cancel_button(), Qt::Key_Return);
        },
        [](ChangeMasterPasswordDialog* d) { QTest::keyClick(d->cur_field(), Qt::Key_Escape); },
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        ChangeMasterPasswordDialog* d = open();
        ASSERT_NE(d->cancel_button(), nullptr);
        EXPECT_EQ(d->cancel_button()->text(), QStringLiteral("キャンセル"));
        EXPECT_TRUE(d->cancel_button()->isVisible());
        // A complete and valid set: the right current password and a matching new one of 21
        // characters. If one of the ways submitted instead of closing, the change would go through
        // and the comparison of the file would fail.
        type(QString::fromUtf8(test::LONG_MASTER), NEW_MASTER, NEW_MASTER);
        ways[i](d);
        test::flush_events();
        EXPECT_TRUE(dialog.isNull()) << i;
    }
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_EQ(test::read_file(vault), before);
    EXPECT_TRUE(store.is_unlocked());
    // Locked first, so that the login starts from a locked store and really has to open the vault
    // with the old password.
    store.lock();
    EXPECT_TRUE(store.login(test::LONG_MASTER));
}

// One row of input with the message it must give. Rows may break several rules at once, and the
// message then tells which check comes first.
struct Check {
    QString cur, pw, pw2, message;
};

// No row with a filled current field other than the last holds the right password, yet none may
// report a wrong one: for "x" with "a" and "b" the message is the mismatch. That shows these
// checks run ahead of the verification.
TEST_F(ChangeMasterPasswordTest, ChecksInOrderBeforeAnyVerification) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    const QString all = QStringLiteral("すべての欄を入力してください");
    const QString differ = QStringLiteral("新しいパスワードが一致しません");
    const QString shorter = QStringLiteral("新しいパスワードは12文字以上で設定してください");
    const QString same = QStringLiteral("現在のパスワードと同じです");
    const std::vector<Check> checks = {
        {"", "", "", all},
        {"x", NEW_MASTER, "", all},
        {"", NEW_MASTER, NEW_MASTER, all},
        {"x", "a", "b", differ},                       // mismatch before length
        {"x", "12345678901", "12345678901", shorter},  // 11 characters
        {"x", " 234567890 ", " 234567890 ", shorter},  // spaces count, 11
        {"x", "あいうえおかきくけこさ", "あいうえおかきくけこさ", shorter},  // 11 characters
        {NEW_MASTER, NEW_MASTER, NEW_MASTER, same},  // even when it is wrong
        {QString::fromUtf8(test::LONG_MASTER), QString::fromUtf8(test::LONG_MASTER),
         QString::fromUtf8(test::LONG_MASTER), same},
    };
    // One dialog serves all rows, so each message also has to replace the one left by the row
    // before.
    ChangeMasterPasswordDialog* d = open();
    const std::string before = test::read_file(vault);
    for (const auto& c : checks) {
        type(c.cur, c.pw, c.pw2);
        QTest::mouseClick(d->btn(), Qt::LeftButton);
        EXPECT_EQ(status(), c.message) << c.cur.toStdString() << "/" << c.pw.toStdString();
        EXPECT_TRUE(d->btn()->isEnabled());
        // A refused attempt leaves the entries in place, so the user can correct one field without
        // typing all three again.
        EXPECT_EQ(d->cur_field()->text(), c.cur);
    }
    EXPECT_EQ(test::read_file(vault), before);
    EXPECT_EQ(outcome.calls, 0);
}

TEST_F(ChangeMasterPasswordTest, WrongCurrentPasswordKeepsTheFieldsAndTheButtonUsable) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    ChangeMasterPasswordDialog* d = open();
    const std::string before = test::read_file(vault);
    type(QStringLiteral("not the master pw"), NEW_MASTER, NEW_MASTER);
    // Return in the last field starts the change just as a click on the button does.
    QTest::keyClick(d->new2_field(), Qt::Key_Return);
    EXPECT_EQ(status(), QStringLiteral("現在のマスターパスワードが違います"));
    EXPECT_TRUE(d->btn()->isEnabled());
    EXPECT_EQ(d->cur_field()->text(), QStringLiteral("not the master pw"));
    EXPECT_EQ(d->new_field()->text(), NEW_MASTER);
    EXPECT_EQ(test::read_file(vault), before);
    EXPECT_TRUE(store.is_unlocked());
}

// Records every change of a widget's enabled state.
class EnabledRecorder : public QObject {
public:
    // The recorder does not own the widget. Qt drops a destroyed QObject from the filter lists, so
    // the recorder may go out of scope before the dialog does.
    explicit EnabledRecorder(QWidget* w) : w_(w) { w->installEventFilter(this); }
    // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
    // value. Returning false lets the event travel on to the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == w_ && event->type() == QEvent::EnabledChange) {
            states.push_back(w_->isEnabled());
            // Grows in step with states: entry i is the message line as it read at change i.
            // Without a status_line an empty text is stored, so the two lists keep the same
            // length.
            status_then.push_back(status_line ? status_line->text() : QString());
        }
        return false;
    }
    std::vector<bool> states;
    std::vector<QString> status_then;
    QLabel* status_line = nullptr;

private:
    QWidget* w_;
};

// A disabled button cannot start a second verification while the first one runs. The whole cycle
// happens within the click, so the recorder is read without flush_events() in between.
TEST_F(ChangeMasterPasswordTest, TheButtonIsDisabledWhileVerifying) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    ChangeMasterPasswordDialog* d = open();
    EnabledRecorder recorder(d->btn());
    recorder.status_line = d->msg();
    type(QStringLiteral("not the master pw"), NEW_MASTER, NEW_MASTER);
    QTest::mouseClick(d->btn(), Qt::LeftButton);
    // Off before the verification, on again before the message is shown.
    EXPECT_EQ(recorder.states, (std::vector<bool>{false, true}));
    EXPECT_EQ(recorder.status_then, (std::vector<QString>{QString(), QString()}));
    EXPECT_EQ(status(), QStringLiteral("現在のマスターパスワードが違います"));
}

TEST_F(ChangeMasterPasswordTest, WithRecoveryAndPinTheCodeAndTheRewrittenPinFile) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    // The PIN file must exist and hold the old password before the change. Without it the result
    // would be none, as in the next test, and nothing would be rewritten.
    quick_unlock::save_pin_master(Secret(std::string(test::LONG_MASTER)));
    ChangeMasterPasswordDialog* d = open();
    type(QString::fromUtf8(test::LONG_MASTER), NEW_MASTER, NEW_MASTER);
    QTest::mouseClick(d->btn(), Qt::LeftButton);
    EXPECT_EQ(outcome.calls, 0);  // only after the dialog is gone
    test::flush_events();
    EXPECT_TRUE(dialog.isNull());
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.dialog_gone_when_called);
    ASSERT_TRUE(outcome.code.has_value());
    EXPECT_NE(*outcome.code, test::vault_templates().recovery_code);
    EXPECT_EQ(outcome.pin, PinFileUpdate::updated);
    // Loaded back through the key store, so the rewritten file is shown to be readable and not
    // just present.
    const auto held = quick_unlock::load_pin_master();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->view(), NEW_MASTER.toStdString());

    // A store of its own has to open the vault from the file. The changed store is already
    // unlocked and would prove nothing about what was saved.
    PasswordStore other;
    EXPECT_FALSE(other.login(test::LONG_MASTER));
    EXPECT_TRUE(other.login(NEW_MASTER.toStdString()));
    EXPECT_EQ(other.entries().size(), 1u);
    // A third store, since the one above is unlocked by now and the code has to open the vault by
    // itself.
    PasswordStore by_code;
    EXPECT_TRUE(by_code.unlock_with_recovery_code(*outcome.code));
}

// The change must not bring in what the vault did not have: no code is issued, recovery stays off
// and no PIN file appears.
TEST_F(ChangeMasterPasswordTest, WithoutRecoveryAndPinNullAndFalse) {
    open_vault(test::vault_templates().short_no_recovery, test::SHORT_MASTER);
    ChangeMasterPasswordDialog* d = open();
    type(QString::fromUtf8(test::SHORT_MASTER), NEW_MASTER, NEW_MASTER);
    QTest::mouseClick(d->btn(), Qt::LeftButton);
    test::flush_events();
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.code.has_value());
    EXPECT_EQ(outcome.pin, PinFileUpdate::none);
    EXPECT_FALSE(quick_unlock::pin_file_exists());
    EXPECT_FALSE(store.recovery_available());
}

TEST_F(ChangeMasterPasswordTest, APinFileThatCannotBeRewrittenIsRemoved) {
    open_vault(test::vault_templates().short_no_recovery, test::SHORT_MASTER);
    quick_unlock::save_pin_master(Secret(std::string(test::SHORT_MASTER)));
    // Where the key stays with the system account (Windows' DPAPI) no key store can lose it.
    if (!quick_unlock::make_platform_key_store()) GTEST_SKIP() << "no key store on this system";
    // Set only after save_pin_master(), which needs a working key store to create the file this
    // test is about.
    key_store->refuse_writes = true;
    key_store->key.reset();  // the keyring lost the key and refuses a new one
    ChangeMasterPasswordDialog* d = open();
    type(QString::fromUtf8(test::SHORT_MASTER), NEW_MASTER, NEW_MASTER);
    QTest::mouseClick(d->btn(), Qt::LeftButton);
    test::flush_events();
    ASSERT_EQ(outcome.calls, 1);
    // A PIN file that kept the old password could no longer open the vault, so it is deleted when
    // it cannot be brought up to date.
    EXPECT_EQ(outcome.pin, PinFileUpdate::removed);
    EXPECT_FALSE(quick_unlock::pin_file_exists());
}

TEST_F(ChangeMasterPasswordTest, APinFileThatCanBeNeitherRewrittenNorRemovedIsHandedOn) {
    open_vault(test::vault_templates().short_no_recovery, test::SHORT_MASTER);
    // A folder with something in it where the file belongs: no system writes or removes it.
    std::filesystem::create_directories(quick_unlock::PIN_FILE() / "in-the-way");
    ChangeMasterPasswordDialog* d = open();
    type(QString::fromUtf8(test::SHORT_MASTER), NEW_MASTER, NEW_MASTER);
    QTest::mouseClick(d->btn(), Qt::LeftButton);
    test::flush_events();
    EXPECT_TRUE(dialog.isNull());
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.pin, PinFileUpdate::left_behind);
    // pin_file_exists() also answers true for the folder standing at that path.
    EXPECT_TRUE(quick_unlock::pin_file_exists());
    PasswordStore other;
    EXPECT_TRUE(other.login(NEW_MASTER.toStdString()));  // the change itself went through
    // remove() refuses a folder that is not empty, so remove_all() takes it away together with its
    // content.
    std::filesystem::remove_all(quick_unlock::PIN_FILE());
}

TEST_F(ChangeMasterPasswordTest, AFailedWriteReportsAndLeavesStoreAndFileOnTheOldPassword) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    quick_unlock::save_pin_master(Secret(std::string(test::LONG_MASTER)));
    const std::string before = test::read_file(vault);
    ChangeMasterPasswordDialog* d = open();
    type(QString::fromUtf8(test::LONG_MASTER), NEW_MASTER, NEW_MASTER);
    // Comes last before the click, because setting up the vault and the PIN file still has to
    // write.
    break_saves();
    QTest::mouseClick(d->btn(), Qt::LeftButton);
    test::flush_events();
    // An ASSERT, since the next lines read calls[0] and must not run on an empty list.
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::error);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("エラー"));
    EXPECT_FALSE(dialog.isNull());
    EXPECT_TRUE(d->btn()->isEnabled());
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_EQ(test::read_file(vault), before);
    // The PIN file must not get ahead of the vault. With the new password in it while the vault
    // kept the old one, the PIN would stop working.
    EXPECT_EQ(quick_unlock::load_pin_master()->view(), test::LONG_MASTER);

    // The store still saves under the old keys: once the disk is back, the file opens with the
    // old password and the old code.
    repair_saves();
    store.save();
    PasswordStore other;
    EXPECT_TRUE(other.login(test::LONG_MASTER));
    PasswordStore by_code;
    EXPECT_TRUE(by_code.unlock_with_recovery_code(test::vault_templates().recovery_code));

    // And the dialog can try again.
    QTest::mouseClick(d->btn(), Qt::LeftButton);
    test::flush_events();
    // The fields were not typed again, so the retry used the entries kept from the failed attempt.
    // The count of one also shows that the failure never reached the callback.
    EXPECT_EQ(outcome.calls, 1);
}

}  // namespace
}  // namespace kiv::ui
