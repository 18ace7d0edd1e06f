// The recovery settings dialog: disabling in place, enabling by handing over to the code dialog.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "ui/common/qt_text.h"
#include "ui/settings/recovery_settings_dialog.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/style/palette.h"
#include "ui/style/window_geometry.h"
#include "ui/unlock/recovery_code_dialog.h"

namespace kiv::ui {
namespace {

using test::DialogCall;

// Labels are compared as whole texts, line breaks included. Finding one text and missing the other
// shows which state is built and that nothing of the old one remains.
const QString ON_TEXT = QStringLiteral(
    "現在、復旧コードは有効です。\nマスターパスワードを忘れても、復旧コードがあれば\n"
    "データを失わずに再設定できます。\n\n無効化すると、マスターパスワードを忘れた場合に\n"
    "本当に復元する手段が無くなります。");
const QString OFF_TEXT = QStringLiteral(
    "現在、復旧コードは無効です。\nマスターパスワードを忘れると、本当に復元する\n"
    "手段がありません。\n\n有効にすると、新しい復旧コードが発行されます。");
const QString QUESTION = QStringLiteral(
    "復旧コードを無効化しますか？\n\n無効化すると、マスターパスワードを忘れた場合に\n"
    "本当に開けなくなります。\n（もう一度有効化すると、新しい復旧コードが発行されます）");

// No vault is opened in a SetUp here, because the starting state comes from the vault:
// with_recovery gives the on state and short_no_recovery the off state. Each test opens its own
// before calling open().
class RecoverySettingsTest : public test::SettingsFixture {
protected:
    RecoverySettingsDialog* open() {
        dialog = new RecoverySettingsDialog(parent.get(), store);
        return dialog;
    }
    // Becomes null once the dialog is destroyed, which is how the tests see that enabling closed
    // it or that a failure kept it.
    QPointer<RecoverySettingsDialog> dialog;
};

TEST_F(RecoverySettingsTest, OnStateThenNoToTheQuestionChangesNothing) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    // The file's bytes before the question, compared at the end to show that answering no causes
    // no save at all.
    const std::string before = test::read_file(vault);
    RecoverySettingsDialog* d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("復旧コード設定"));
    EXPECT_TRUE(d->is_on_state());
    EXPECT_TRUE(has_label(d, QStringLiteral("🔁 復旧コード設定")));
    EXPECT_TRUE(has_label(d, ON_TEXT));
    EXPECT_EQ(d->disable_button()->text(), QStringLiteral("復旧コードを無効化する"));
    EXPECT_TRUE(d->disable_button()->styleSheet().contains(QString::fromLatin1(DANGER)));
    EXPECT_EQ(d->close_button()->text(), QStringLiteral("閉じる"));
    // These are lower bounds, as the dialog grows with its text, while the PIN dialog has a fixed
    // size.
    EXPECT_GE(d->width(), 420);
    EXPECT_GE(d->height(), 260);

    // No answer is queued, and the recorded question then counts as answered with no.
    QTest::mouseClick(d->disable_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::yes_no);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->calls[0].text, QUESTION);
    // The question belongs to this dialog itself, whereas the PIN dialog hands its questions to
    // the parent.
    EXPECT_EQ(dialogs->calls[0].owner, d);
    EXPECT_TRUE(d->is_on_state());
    EXPECT_EQ(test::read_file(vault), before);
}

TEST_F(RecoverySettingsTest, YesDisablesShowsDoneAndRebuildsTheOffStateAndRefits) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    RecoverySettingsDialog* d = open();
    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->disable_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].kind, DialogCall::Kind::info);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("完了"));
    EXPECT_EQ(dialogs->calls[1].text, QStringLiteral("復旧コードを無効化しました。"));
    EXPECT_FALSE(store.recovery_available());
    EXPECT_FALSE(d->is_on_state());
    EXPECT_TRUE(has_label(d, OFF_TEXT));
    EXPECT_FALSE(has_label(d, ON_TEXT));
    ASSERT_NE(d->enable_button(), nullptr);
    EXPECT_EQ(d->enable_button()->text(), QStringLiteral("復旧コードを発行して有効化する"));
    // The size is worked out again from the rebuilt content: 20 pixels more than requested, but at
    // least 420 by 260. A requested width of 380 gives 420, and one of 450 gives 470.
    const QSize requested = requested_size(d);
    EXPECT_EQ(d->size(),
              QSize(std::max(420, requested.width() + 20), std::max(260, requested.height() + 20)));
}

TEST_F(RecoverySettingsTest, EnableClosesAndShowsANewCodeThatUnlocks) {
    open_vault(test::vault_templates().short_no_recovery, test::SHORT_MASTER);
    RecoverySettingsDialog* d = open();
    ASSERT_FALSE(d->is_on_state());
    QTest::mouseClick(d->enable_button(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->calls.empty());  // no question
    // The closed dialog is destroyed through the event loop, so the events have to run before the
    // pointer can be expected to be null.
    test::flush_events();
    EXPECT_TRUE(dialog.isNull());
    auto* code = find_dialog<RecoveryCodeDialog>();
    ASSERT_NE(code, nullptr);
    // The code dialog must hang on the window behind. As a child of the settings dialog it would
    // be destroyed together with it.
    EXPECT_EQ(code->parentWidget(), parent.get());
    const std::string shown = utf8(code->code_label()->text());
    // A second store reads the vault from disk, so this proves that the shown code was saved and
    // is not just held by the first store.
    PasswordStore other;
    EXPECT_TRUE(other.unlock_with_recovery_code(shown));
    code->confirm_box()->setChecked(true);
    QTest::mouseClick(code->continue_button(), Qt::LeftButton);
    test::flush_events();
    // Opened again: the on state.
    EXPECT_TRUE(open()->is_on_state());
}

TEST_F(RecoverySettingsTest, AFailedWriteShowsTheErrorAndKeepsTheStateConsistent) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    RecoverySettingsDialog* d = open();
    // Broken after opening, so that the save made by the disabling is the one that fails.
    break_saves();
    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->disable_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].kind, DialogCall::Kind::error);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("エラー"));
    // After the failed save the store must still report the code both ways, or the dialog would
    // show a state that the file does not have.
    EXPECT_TRUE(store.has_recovery_code());
    EXPECT_TRUE(store.recovery_available());
    EXPECT_TRUE(d->is_on_state());
    repair_saves();
    dialogs->yes_no_answers.push_back(true);
    // The same dialog and button are used again, which shows that the error left neither of them
    // blocked.
    QTest::mouseClick(d->disable_button(), Qt::LeftButton);  // still usable
    EXPECT_FALSE(store.recovery_available());
    EXPECT_FALSE(d->is_on_state());

    // Now the enabling fails. The code dialog must not appear in this case: the user would write
    // down a code that the vault on disk does not know.
    break_saves();
    dialogs->calls.clear();
    QTest::mouseClick(d->enable_button(), Qt::LeftButton);
    // Enabling asks no question, so the error is the first call and not the second.
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("エラー"));
    // Gives a close that was wrongly requested the chance to take effect before the dialog is
    // expected to be there.
    test::flush_events();
    EXPECT_FALSE(dialog.isNull());
    EXPECT_EQ(find_dialog<RecoveryCodeDialog>(), nullptr);
    EXPECT_FALSE(store.has_recovery_code());
}

}  // namespace
}  // namespace kiv::ui
