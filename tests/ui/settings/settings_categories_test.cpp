// The category manager: moves with the selection kept, add, rename, delete with the move target,
// the refusals and their messages, on_done after each change, and failed writes.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "ui/common/qt_text.h"
#include "ui/settings/manage_categories_dialog.h"
#include "ui/settings/manage_categories_dialog_peer.h"
#include "ui/settings/move_target_dialog.h"
#include "ui/settings/settings_test_helpers.h"

namespace kiv::ui {
namespace {

using test::category;
using test::DialogCall;
using test::entry_in;

// Drives the category manager through its list and buttons, with the message boxes and name
// prompts replaced by a recorder: a test queues the answers, clicks, then reads the recorded
// calls. Three places show the effect of a change: the list rows, the store in memory and the
// vault file, which is read back through a second store. The counter `done` tells how often the
// dialog reported a change. The move-target window is a real one that blocks the click, so its
// answer has to be scheduled before the click that opens it.
class ManageCategoriesTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
        // Beta has two entries, Alpha one and Gamma none, so deleting can be tried with and
        // without entries to move. The fourth entry names no category.
        test::set_lists(store,
                        Json::array({entry_in("b", "one"), entry_in("a", "two"),
                                     entry_in("b", "three"), entry_in("", "loose")}),
                        Json::array({category("a", "Alpha", "🅰"), category("b", "Beta", "🅱"),
                                     category("c", "Gamma", "©")}));
        // Puts the starting lists in the vault file too, so that saved_keys() has a known state to
        // differ from.
        store.save();
    }
    ManageCategoriesDialog* open() {
        // The dialog lives under `parent` and is destroyed when closed, hence the QPointer. The
        // callback captures the fixture, which must outlive the dialog.
        dialog = new ManageCategoriesDialog(parent.get(), store, [this] { ++done; });
        return dialog;
    }
    std::vector<QString> rows() const {
        std::vector<QString> out;
        for (int i = 0; i < dialog->list()->count(); ++i) {
            out.push_back(dialog->list()->item(i)->text());
        }
        return out;
    }
    // The order in memory; compare with saved_keys() to see whether a change was also written.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const Json& c : store.categories())
            out.push_back(c["key"].get<std::string>());
        return out;
    }
    // The keys as the vault file holds them now.
    std::vector<std::string> saved_keys() const {
        // A fresh store has to log in and read the file, so changes that exist only in the
        // fixture's store do not show up here.
        PasswordStore other;
        EXPECT_TRUE(other.login(test::LONG_MASTER));
        std::vector<std::string> out;
        for (const Json& c : other.categories())
            out.push_back(c["key"].get<std::string>());
        return out;
    }
    void select(int row) { dialog->list()->setCurrentRow(row); }
    // Asks for the selection and not for the current row: Qt tracks the two separately, so a list
    // can have a current row with nothing selected. Returns -1 for no selection.
    int selected_row() const {
        const auto items = dialog->list()->selectedItems();
        return items.isEmpty() ? -1 : dialog->list()->row(items.front());
    }
    void click(const QString& text) {
        QPushButton* b = dialog->button(text);
        // A missing button ends only this helper, not the calling test, though the test is still
        // marked as failed.
        ASSERT_NE(b, nullptr) << text.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Answers the move-target window once it is up: `act` gets it.
    void when_move_target_opens(std::function<void(MoveTargetDialog*)> act) {
        // The click on the delete button does not return while the move-target window is open. The
        // zero timer fires inside that window's event loop, so this must be called before the
        // click.
        QTimer::singleShot(0, [this, act] {
            auto* w = find_dialog<MoveTargetDialog>();
            move_target_seen = w != nullptr;
            if (w == nullptr) return;
            // Rows, title and size are copied before `act` runs, because `act` closes the window
            // and the test can look only after the click has returned.
            move_target_rows.clear();
            for (int i = 0; i < w->combo()->count(); ++i) {
                move_target_rows.push_back(w->combo()->itemText(i));
            }
            move_target_title = w->windowTitle();
            move_target_size = w->size();
            act(w);
        });
    }

    QPointer<ManageCategoriesDialog> dialog;
    int done = 0;
    bool move_target_seen = false;
    std::vector<QString> move_target_rows;
    QString move_target_title;
    QSize move_target_size;
};

TEST_F(ManageCategoriesTest, LayoutAndRows) {
    ManageCategoriesDialog* d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("カテゴリの管理"));
    EXPECT_EQ(d->minimumSize(), QSize(460, 420));
    EXPECT_GE(d->width(), 560);
    EXPECT_GE(d->height(), 480);
    EXPECT_TRUE(has_label(d, QStringLiteral("カテゴリの編集")));
    EXPECT_TRUE(
        has_label(d, QStringLiteral("一覧から選び、↑↓で並べ替え・名称変更・削除ができます。")));
    for (const char* text : {"↑上へ", "↓下へ", "新規作成", "名称変更", "削除", "閉じる"}) {
        EXPECT_NE(d->button(QString::fromUtf8(text)), nullptr) << text;
    }
    EXPECT_EQ(rows(), (std::vector<QString>{QStringLiteral("🅰  Alpha"), QStringLiteral("🅱  Beta"),
                                            QStringLiteral("©  Gamma")}));
    EXPECT_EQ(test::ManageCategoriesDialogPeer::_keys_order(*d),
              (std::vector<std::string>{"a", "b", "c"}));
    // No row is preselected when the dialog opens, so a command cannot hit a category nobody
    // picked.
    EXPECT_EQ(selected_row(), -1);
}

TEST_F(ManageCategoriesTest, CommandsWithoutASelectionSayNoSelection) {
    open();
    for (const char* text : {"↑上へ", "↓下へ", "名称変更", "削除"}) {
        // Cleared in each round, so that the count of one belongs to the current button alone.
        dialogs->calls.clear();
        click(QString::fromUtf8(text));
        ASSERT_EQ(dialogs->calls.size(), 1u) << text;
        EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::info);
        EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("選択なし"));
        EXPECT_EQ(dialogs->calls[0].text, QStringLiteral("カテゴリを一覧から選んでください。"));
        EXPECT_EQ(dialogs->calls[0].owner, dialog.data());
    }
    EXPECT_EQ(done, 0);
}

// Starting from a, b, c, the first move down gives b, a, c and the second b, c, a, with the
// selection following "a" from row 0 to row 2. Moves past either end neither change the order nor
// call on_done, so two changes are counted for four clicks.
TEST_F(ManageCategoriesTest, MovesKeepTheSelectionAndTheEndsDoNothing) {
    open();
    select(0);
    click(QStringLiteral("↑上へ"));
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(done, 0);
    click(QStringLiteral("↓下へ"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(selected_row(), 1);
    EXPECT_EQ(done, 1);
    click(QStringLiteral("↓下へ"));
    EXPECT_EQ(selected_row(), 2);
    click(QStringLiteral("↓下へ"));  // last row: nothing
    EXPECT_EQ(selected_row(), 2);
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(dialogs->calls.empty());
    EXPECT_EQ(saved_keys(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(ManageCategoriesTest, AddTrimsAppendsUnselectedAndAllowsRepeatedLabels) {
    open();
    // One answer for each click: a cancelled prompt, a name of blanks only, and a name with blanks
    // around it. The first two add nothing and show no message.
    dialogs->text_answers = {std::nullopt, QStringLiteral("   "), QStringLiteral("  Beta  ")};
    click(QStringLiteral("新規作成"));
    click(QStringLiteral("新規作成"));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(store.categories().size(), 3u);
    click(QStringLiteral("新規作成"));
    ASSERT_EQ(dialogs->calls.size(), 3u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::text);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("カテゴリを追加"));
    EXPECT_EQ(dialogs->calls[0].text, QStringLiteral("新しいカテゴリ名:"));
    EXPECT_EQ(done, 1);
    ASSERT_EQ(store.categories().size(), 4u);
    const Json& added = store.categories().back();
    EXPECT_EQ(added["label"], "Beta");
    // The label "Beta" now exists twice; the key is what tells the two categories apart, so the
    // new one must not take "b".
    EXPECT_NE(added["key"], "b");
    EXPECT_EQ(rows().back(), qs(added["icon"].get<std::string>()) + QStringLiteral("  Beta"));
    EXPECT_EQ(selected_row(), -1);
    EXPECT_EQ(saved_keys().size(), 4u);
}

TEST_F(ManageCategoriesTest, RenamePrefillsTheLabelAndClearsTheSelection) {
    open();
    select(1);
    dialogs->text_answers = {std::nullopt};
    click(QStringLiteral("名称変更"));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("名称の変更"));
    EXPECT_EQ(dialogs->calls[0].text, QStringLiteral("新しいカテゴリ名:"));
    EXPECT_EQ(dialogs->calls[0].initial, QStringLiteral("Beta"));
    EXPECT_EQ(done, 0);
    // No row is selected again here: cancelling the prompt keeps the selection, while a successful
    // rename clears it.
    dialogs->text_answers = {QStringLiteral(" Bank accounts ")};
    click(QStringLiteral("名称変更"));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(store.categories()[1]["label"], "Bank accounts");
    // Only the label changes. Entries refer to a category by its key, so renaming must leave that
    // alone.
    EXPECT_EQ(store.categories()[1]["key"], "b");
    EXPECT_EQ(rows()[1], QStringLiteral("🅱  Bank accounts"));
    EXPECT_EQ(selected_row(), -1);
}

TEST_F(ManageCategoriesTest, DeletingAnEmptyCategoryAsksOnlyTheShortQuestion) {
    open();
    select(2);
    dialogs->yes_no_answers = {false};
    click(QStringLiteral("削除"));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("削除の確認"));
    EXPECT_EQ(dialogs->calls[0].text, QStringLiteral("「Gamma」を削除します。よろしいですか？"));
    EXPECT_EQ(store.categories().size(), 3u);
    // Answering no has kept the row selected, so the second click asks about Gamma again.
    dialogs->yes_no_answers = {true};
    click(QStringLiteral("削除"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(saved_keys(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ManageCategoriesTest, DeletingWithEntriesMovesThemToTheChosenTarget) {
    open();
    select(1);
    when_move_target_opens([](MoveTargetDialog* w) {
        // The category being deleted is left out of the targets, so index 1 is Gamma and not Beta.
        w->combo()->setCurrentIndex(1);
        QTest::mouseClick(w->ok_button(), Qt::LeftButton);
    });
    dialogs->yes_no_answers = {true};
    click(QStringLiteral("削除"));
    ASSERT_TRUE(move_target_seen);
    EXPECT_EQ(move_target_title, QStringLiteral("移動先カテゴリ"));
    EXPECT_EQ(move_target_size, QSize(480, 190));
    EXPECT_EQ(move_target_rows,
              (std::vector<QString>{QStringLiteral("🅰  Alpha"), QStringLiteral("©  Gamma")}));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].text,
              QStringLiteral("「Beta」を削除し、2 件のエントリを移動します。よろしいですか？"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"a", "c"}));
    const Json entries = to_json(store.entries());
    // Both entries of Beta now carry Gamma's key, and the entry in Alpha is untouched. The loose
    // entry is not part of the 2 in the question.
    EXPECT_EQ(entries[0]["category"], "c");
    EXPECT_EQ(entries[1]["category"], "a");
    EXPECT_EQ(entries[2]["category"], "c");
    EXPECT_EQ(done, 1);
}

TEST_F(ManageCategoriesTest, EntriesWithoutAStoredCategoryAreNeitherCountedNorMoved) {
    // While a category "other" exists, an entry without the member keeps none (it is listed
    // under "other").
    test::set_lists(store, Json::array({entry_in("", "loose"), entry_in("other", "kept")}),
                    Json::array({category("a", "Alpha", "🅰"), category("other", "Other", "📁")}));
    ASSERT_FALSE(store.entries()[0].contains("category"));
    open();
    select(1);
    when_move_target_opens(
        [](MoveTargetDialog* w) { QTest::mouseClick(w->ok_button(), Qt::LeftButton); });
    dialogs->yes_no_answers = {true};
    click(QStringLiteral("削除"));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].text,
              QStringLiteral("「Other」を削除し、1 件のエントリを移動します。よろしいですか？"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(store.entries()[0].contains("category"));
    EXPECT_EQ(store.entries()[1].value("category"), "a");
}

TEST_F(ManageCategoriesTest, ALabelHoldingPlaceholdersStandsAsItIsInTheQuestion) {
    // Chained QString::arg calls would treat the label's own "%1" as a marker: inserting the count
    // 2 afterwards would turn "50%1オフ" into "502オフ". The second label, which has no entries,
    // checks the short question in the same way.
    test::set_lists(store, Json::array({entry_in("p", "one"), entry_in("p", "two")}),
                    Json::array({category("p", "50%1オフ", "%"), category("q", "%2割引%1", "%"),
                                 category("a", "Alpha", "🅰")}));
    open();
    select(0);
    when_move_target_opens(
        [](MoveTargetDialog* w) { QTest::mouseClick(w->ok_button(), Qt::LeftButton); });
    dialogs->yes_no_answers = {false};
    click(QStringLiteral("削除"));
    select(1);
    dialogs->yes_no_answers = {false};
    click(QStringLiteral("削除"));
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[0].text,
              QStringLiteral("「50%1オフ」を削除し、2 件のエントリを移動します。よろしいですか？"));
    EXPECT_EQ(dialogs->calls[1].text, QStringLiteral("「%2割引%1」を削除します。よろしいですか？"));
    EXPECT_EQ(store.categories().size(), 3u);
}

TEST_F(ManageCategoriesTest, CancellingTheMoveTargetOrAnsweringNoDeletesNothing) {
    // Beta is selected once for all three attempts, so each way of backing out must also leave the
    // selection in place.
    open();
    select(1);
    when_move_target_opens(
        [](MoveTargetDialog* w) { QTest::mouseClick(w->cancel_button(), Qt::LeftButton); });
    click(QStringLiteral("削除"));
    ASSERT_TRUE(move_target_seen);
    EXPECT_TRUE(dialogs->calls.empty());  // no question after a cancelled target
    when_move_target_opens([](MoveTargetDialog* w) { QTest::keyClick(w, Qt::Key_Escape); });
    click(QStringLiteral("削除"));
    EXPECT_TRUE(dialogs->calls.empty());
    when_move_target_opens(
        [](MoveTargetDialog* w) { QTest::mouseClick(w->ok_button(), Qt::LeftButton); });
    dialogs->yes_no_answers = {false};
    click(QStringLiteral("削除"));
    EXPECT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(store.entries()[0].value("category"), "b");
    EXPECT_EQ(done, 0);
}

TEST_F(ManageCategoriesTest, TheFirstOfTwoCategoriesWithTheSameTextWins) {
    test::set_lists(store, Json::array({entry_in("a", "one")}),
                    Json::array({category("a", "Alpha", "🅰"), category("x", "Same", "⭐"),
                                 category("y", "Same", "⭐")}));
    open();
    select(0);
    when_move_target_opens([](MoveTargetDialog* w) {
        // With Alpha left out, the rows are x at 0 and y at 1. Their texts are identical, and the
        // choice resolves to the first category with that text, so the entry ends up in x although
        // the row of y was picked.
        w->combo()->setCurrentIndex(1);  // the second "⭐  Same"
        QTest::mouseClick(w->ok_button(), Qt::LeftButton);
    });
    dialogs->yes_no_answers = {true};
    click(QStringLiteral("削除"));
    EXPECT_EQ(store.entries()[0].value("category"), "x");
}

TEST_F(ManageCategoriesTest, TheLastCategoryCannotBeDeleted) {
    test::set_lists(store, Json::array(), Json::array({category("a", "Alpha", "🅰")}));
    open();
    select(0);
    // The refusal is the only message: neither a question nor a move target comes before it.
    click(QStringLiteral("削除"));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::warning);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("削除できません"));
    EXPECT_EQ(dialogs->calls[0].text, QStringLiteral("最低 1 つのカテゴリが必要です。"));
    EXPECT_EQ(store.categories().size(), 1u);
}

// A change whose write fails is reported and taken back: the list, its selection, the main
// window and the vault file stay as they were. The name prompt comes back with the name typed,
// for another try or "キャンセル".
TEST_F(ManageCategoriesTest, AFailedWriteIsReportedTakenBackAndTheNameAskedAgain) {
    open();
    const std::vector<QString> before = rows();
    break_saves();
    // The first prompt gets a name, whose write fails; the prompt that follows the error is
    // cancelled. That makes three recorded calls: prompt, error, prompt.
    dialogs->text_answers = {QStringLiteral("New"), std::nullopt};
    click(QStringLiteral("新規作成"));
    ASSERT_EQ(dialogs->calls.size(), 3u);
    EXPECT_EQ(dialogs->calls[1].kind, DialogCall::Kind::error);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("エラー"));
    EXPECT_EQ(dialogs->calls[2].kind, DialogCall::Kind::text);
    EXPECT_EQ(dialogs->calls[2].title, QStringLiteral("カテゴリを追加"));
    EXPECT_EQ(dialogs->calls[2].initial, QStringLiteral("New"));
    EXPECT_EQ(store.categories().size(), 3u);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(done, 0);

    // A rename that fails, then succeeds on the second try with the name as typed.
    select(1);
    dialogs->calls.clear();
    dialogs->text_answers = {QStringLiteral("Beta 2")};
    click(QStringLiteral("名称変更"));
    // Saves are still broken, so this rename is not stored either. Call 0 is the prompt, call 1
    // the error and call 2 the prompt again, now starting from "Beta 2" instead of the stored
    // label.
    ASSERT_GE(dialogs->calls.size(), 3u);
    EXPECT_EQ(dialogs->calls[2].initial, QStringLiteral("Beta 2"));
    EXPECT_EQ(store.categories()[1]["label"], "Beta");
    EXPECT_EQ(selected_row(), 1);

    // A move that fails keeps the selection where it was.
    dialogs->calls.clear();
    click(QStringLiteral("↓下へ"));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::error);
    EXPECT_EQ(keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(selected_row(), 1);
    EXPECT_EQ(done, 0);

    repair_saves();
    // Beta is still at row 1, so one move down swaps it with Gamma: a, c, b. This is the first
    // change in the test that counts for `done`.
    click(QStringLiteral("↓下へ"));  // the dialog is still usable
    EXPECT_EQ(saved_keys(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(done, 1);
}

TEST_F(ManageCategoriesTest, CloseAndEscapeOnlyCloseTheDialog) {
    open();
    click(QStringLiteral("閉じる"));
    test::flush_events();
    // The QPointer turns null only when the dialog has been destroyed, so this checks more than
    // that it is hidden.
    EXPECT_TRUE(dialog.isNull());
    open();
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    test::flush_events();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace kiv::ui
