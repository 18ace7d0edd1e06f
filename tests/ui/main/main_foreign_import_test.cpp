// Files of other programs imported through the main window, driven offscreen through the dialog
// seam: the preview (source, counts, first rows, unread rows, never a password), the category
// choice, duplicates through the program's own duplicate dialog, cancel, the offer to delete the
// file, the columns of an unknown CSV remembered per header, and the CSV export.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app/config.h"
#include "app/paths.h"
#include "ui/common/qt_text.h"
#include "ui/main/duplicate_dialog.h"
#include "ui/main/export_format_dialog.h"
#include "ui/main/foreign_import_dialog.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/widgets/choice_buttons.h"
#include "vault/fake_clock.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/import_formats/login_rules.h"
#include "vault/model/categories.h"
#include "vault/totp/totp.h"
#include "vault/transfer/export_import.h"

namespace kiv::test {
namespace {

using Kind = DialogCall::Kind;
namespace fs = std::filesystem;

// Seven logins and a record whose quote never closes (line 9).
const std::string CHROME_CSV =
    "name,url,username,password\r\n"
    "社内ポータル,https://portal.example.jp/login,taro,Pw-Secret-1\r\n"
    "\"Shop, Inc.\",https://shop.example.com/,\"hanako\",Pw-Secret-2\r\n"
    "example.org,https://example.org/,ken,Pw-Secret-3\r\n"
    "Bank,https://bank.example.net/,yuki,Pw-Secret-4\r\n"
    "News,https://news.example.com/,aki,Pw-Secret-5\r\n"
    "Forum,https://forum.example.com/,mei,Pw-Secret-6\r\n"
    "Game,https://game.example.com/,sora,Pw-Secret-7\r\n"
    "\"Broken,https://broken.example.com/,x,Pw-Secret-8\r\n";

// Every text a person can see in `w` or its children: labels, buttons, list and tree rows and
// headers, combo items, accessible names, the title.
QStringList every_text(QWidget* w) {
    QStringList out{w->windowTitle()};
    // findChildren searches the whole tree below `w` but leaves out `w` itself, so it is put in
    // front. Otherwise the window's own accessible name and tool tip would go unread.
    QList<QWidget*> all = w->findChildren<QWidget*>();
    all.prepend(w);
    // The casts are independent ifs, not a chain, so a widget that fits more than one of them
    // gives all its texts. A new kind of text widget in the dialog needs its own branch here, or a
    // password in it would go unnoticed.
    for (QWidget* c : all) {
        out << c->accessibleName() << c->toolTip();
        if (auto* l = qobject_cast<QLabel*>(c)) out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(c)) out << b->text();
        if (auto* combo = qobject_cast<QComboBox*>(c)) {
            for (int i = 0; i < combo->count(); ++i)
                out << combo->itemText(i);
        }
        if (auto* list = qobject_cast<QListWidget*>(c)) {
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
        }
        // Only top-level items are read. That is enough for flat rows, but text in nested items
        // would need a walk down the tree.
        if (auto* tree = qobject_cast<QTreeWidget*>(c)) {
            for (int col = 0; col < tree->columnCount(); ++col)
                out << tree->headerItem()->text(col);
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                for (int col = 0; col < tree->columnCount(); ++col)
                    out << tree->topLevelItem(i)->text(col);
        }
    }
    return out;
}

// `row` must be an existing top-level row, because topLevelItem gives null outside the range and
// the result is used unchecked.
QStringList row_texts(const QTreeWidget* tree, int row) {
    QStringList out;
    for (int col = 0; col < tree->columnCount(); ++col)
        out << tree->topLevelItem(row)->text(col);
    return out;
}

// Each test queues its answers and sets up its dialog watches first and then clicks. The click
// returns only when the dialogs it opened are closed, so nothing can be supplied afterwards.
class ForeignImportTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // One login and one card. The tests count on both: imports start from 2 entries, and the
        // CSV export has exactly one entry it must leave out.
        load_lists(store(), Json::array({standard_entry("web", "Mail", "bob", "pw1"),
                                         card_entry("4111111111111111", "TARO")}));
        // Saved so that the vault file on disk matches the store before a test takes its first
        // copy of the bytes.
        store().save();
    }
    // Reads the file on disk, not the store, so comparing two results tells whether a save took
    // place between them.
    std::string vault_bytes() const { return read_file(shared_vault_path()); }
    // Writes `bytes` into the test's folder and queues it as the file the open dialog answers.
    fs::path offer_file(const std::string& name, const std::string& bytes) {
        const fs::path p = dir.path() / name;
        write_file(p, bytes);
        // One answer is queued per call and one import uses it up, so every further import needs
        // another call or its own push.
        dialogs->open_answers.push_back(ui::qpath(p));
        return p;
    }
    // Runs whatever dialogs are being watched for. Tests that expect no preview, or want their own
    // watch, call this instead of import_with.
    void run_import(ui::MainWindow& w) { QTest::mouseClick(w.import_button(), Qt::LeftButton); }
    // Runs the import with `act` on the preview; false when no preview came up.
    bool import_with(ui::MainWindow& w, std::function<void(ui::ForeignImportDialog*)> act) {
        bool seen = false;
        // The watch has to be set before the click, which blocks while the preview is open. `act`
        // must therefore close the preview itself, by importing or cancelling, or the click would
        // not come back.
        when_up<ui::ForeignImportDialog>(std::move(act), &seen);
        run_import(w);
        return seen;
    }
    // Static, so that it can be passed to import_with directly as well as called at the end of a
    // longer callback.
    static void take_in(ui::ForeignImportDialog* d) {
        QTest::mouseClick(d->import_button(), Qt::LeftButton);
    }
    // The pointers lead into the store's own list, so they are to be read before the next import
    // or load_lists changes that list.
    std::vector<const Entry*> entries_of_user(const std::string& user) {
        std::vector<const Entry*> out;
        for (const Entry& e : store().entries())
            if (e.text("user") == user) out.push_back(&e);
        return out;
    }

    TempDir dir;
};

TEST_F(ForeignImportTest, PreviewShowsSourceCountsFirstRowsAndUnreadRowsButNoPassword) {
    auto& w = open_window(true);
    // Taken after the window is open, so that anything opening it might write does not count as a
    // change made by the import.
    const std::string before = vault_bytes();
    offer_file("chrome.csv", CHROME_CSV);
    QString source;
    QString counts;
    QString more;
    std::vector<QStringList> rows;
    QStringList problems;
    QStringList texts;
    // Starts as true, the opposite of what is expected, so the check below cannot pass unless the
    // callback has run.
    bool folders_box = true;
    // Everything is copied into locals while the preview is open. Its widgets must not be touched
    // after the click that closes it.
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        source = d->source_label()->text();
        counts = d->counts_label()->text();
        more = d->more_label()->text();
        for (int i = 0; i < d->rows()->topLevelItemCount(); ++i)
            rows.push_back(row_texts(d->rows(), i));
        for (int i = 0; i < d->problems()->count(); ++i)
            problems << d->problems()->item(i)->text();
        // Collected before the cancel click, because the check for passwords needs the widgets
        // with their texts still in place.
        texts = every_text(d);
        folders_box = d->folders_box() != nullptr;
        QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
    }));
    EXPECT_EQ(source, QStringLiteral("Chrome / Edge の CSV として読み込みました"));
    EXPECT_TRUE(counts.contains(QStringLiteral("ログイン 7 件"))) << counts.toStdString();
    // The size ties in with the "ほか 2 件" below: 7 logins less 5 shown rows leaves 2. Changing
    // PREVIEW_ROWS or the number of logins in CHROME_CSV changes that text too.
    ASSERT_EQ(rows.size(), std::size_t{ui::ForeignImportDialog::PREVIEW_ROWS});
    // Columns 0 to 2 are title, user and address. mid() cuts off what follows, such as the
    // category in column 3, which this test does not check.
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList{QStringLiteral("社内ポータル"), "taro",
                                              "https://portal.example.jp/login"}));
    // The second record's title is "Shop, Inc." in quotes. Finding the user in column 1 shows that
    // the comma inside the quotes did not split the title and shift the cells.
    EXPECT_EQ(rows[1][1], QStringLiteral("hanako"));
    EXPECT_EQ(more, QStringLiteral("ほか 2 件"));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("9 行目"))) << problems[0].toStdString();
    EXPECT_FALSE(folders_box);  // a browser's file has no folders
    // All the passwords in CHROME_CSV begin with "Pw-Secret", so this one search covers the seven
    // logins and also the broken record, whose text could have leaked into the list of unread
    // rows.
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains(QStringLiteral("Pw-Secret"))) << t.toStdString();
    // "キャンセル" writes nothing and says nothing.
    EXPECT_EQ(vault_bytes(), before);
    EXPECT_EQ(store().entries().size(), 2u);
    // A count of one also rules out an error box or a finishing message after the cancel.
    EXPECT_EQ(dialogs->calls.size(), 1u);  // the open dialog only
    EXPECT_TRUE(fs::exists(dir.path() / "chrome.csv"));
}

// Three rounds, each with a fresh one-entry vault and a new window, differ only in how the tick
// box of the last message is left. The file on disk must follow the tick.
TEST_F(ForeignImportTest, TakingInImportsEveryLoginInOneSaveAndOffersToDeleteTheFile) {
    struct Case {
        const char* name;
        // Three states are needed: an empty optional queues no answer at all, which is what tests
        // the box's own starting state, while true and false set it.
        std::optional<bool> keep_ticked;  // the tick box when closed; nothing: as it came up
        bool file_gone;
    };
    for (const Case& c : {Case{"as it came up", std::nullopt, true},
                          Case{"left ticked", true, true}, Case{"unticked", false, false}}) {
        SCOPED_TRACE(c.name);
        // Replaces the two entries of SetUp and those imported in the round before, so that each
        // round counts 1 + 7 = 8.
        load_lists(store(), Json::array({standard_entry("web", "Mail", "bob", "pw1")}));
        store().save();
        // The recorded calls pile up over the rounds. Without this the check for exactly one offer
        // would fail from the second round on.
        dialogs->calls.clear();
        auto& w = open_window(true);
        const std::string before = vault_bytes();
        // Writes the file again each time, since the round before may have deleted it.
        const fs::path file = offer_file("chrome.csv", CHROME_CSV);
        if (c.keep_ticked) dialogs->check_answers.push_back(*c.keep_ticked);
        ASSERT_TRUE(import_with(w, take_in));

        EXPECT_EQ(store().entries().size(), 8u);
        const auto taro = entries_of_user("taro");
        ASSERT_EQ(taro.size(), 1u);
        EXPECT_EQ(taro[0]->text("password"), "Pw-Secret-1");
        // The list in the window is checked apart from the store, because a correct import could
        // still leave the visible rows out of date.
        EXPECT_EQ(w.tree_model()->rowCount(), 8);
        EXPECT_NE(vault_bytes(), before);  // saved

        const auto offers = dialogs->of_kind(Kind::info_with_check);
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_EQ(offers[0].title, QStringLiteral("完了"));
        // Only the start of the text is compared, since the warning about deleting files follows
        // it. All 7 are new because the one entry in the vault shares no login with the file.
        EXPECT_TRUE(offers[0].text.startsWith(
            QStringLiteral("インポートが完了しました\n（新規 7 件、スキップ 0 件、上書き 0 件）")));
        EXPECT_TRUE(offers[0].text.contains(
            QStringLiteral("SSDでは削除しても内容が完全に消えるとは限りません")));
        EXPECT_EQ(offers[0].check_text, QStringLiteral("元のCSVファイルを削除する"));
        // This is the state the box came up in, so it is true in the unticked round as well. The
        // answer given shows in whether the file still exists.
        EXPECT_TRUE(offers[0].checked);
        EXPECT_EQ(fs::exists(file), !c.file_gone);
        EXPECT_TRUE(dialogs->of_kind(Kind::error).empty());
        // The window goes before the next round reloads the store. `w` refers to it and must not
        // be used after this.
        window.reset();
    }
}

// The two fields of type 1 are Bitwarden's hidden ones. Their values must survive the import but
// must not turn up in the list, where anyone looking at the screen could read them.
TEST_F(ForeignImportTest, BitwardenHiddenFieldsAreSaidToGoLastInTheNoteAndStayOutOfTheList) {
    auto& w = open_window(true);
    offer_file("bitwarden.json", R"({"items": [
      {"type": 1, "name": "社内 VPN", "login": {"username": "vpn-user", "password": "pw"},
       "fields": [{"name": "PIN", "value": "Hidden-PIN-9", "type": 1},
                  {"name": "回復コード", "value": "Hidden-Code-7", "type": 1}]}]})");
    QString said;
    bool shown = false;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        said = d->hidden_fields_label()->text();
        // Read while the preview is open, because a label inside a closed dialog reports itself as
        // not visible whatever it showed before.
        shown = d->hidden_fields_label()->isVisible();
        // The callback takes the file in rather than cancelling, since the rest of the test looks
        // at the stored note and at the list.
        take_in(d);
    }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(said, QStringLiteral("非表示のカスタムフィールド 2 件は、一覧に出ないよう各エントリの"
                                   "メモの末尾（「非表示のカスタムフィールド」の見出しの下）に"
                                   "入れました。"));
    ASSERT_EQ(entries_of_user("vpn-user").size(), 1u);
    EXPECT_NE(entries_of_user("vpn-user")[0]->text("note").find("PIN: Hidden-PIN-9"),
              std::string::npos);  // nothing is lost
    const auto* model = w.tree_model();
    // Goes through all rows, not just the imported one, so the check does not depend on where the
    // list sorts the new entry.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString note = model->index(row, ui::EntryListModel::NOTE).data().toString();
        EXPECT_FALSE(note.contains(QStringLiteral("Hidden-"))) << note.toStdString();
    }
}

// Two folder names are part of an existing category's label, as 仕事 is of 仕事・業務, and go there with
// or without the tick. 趣味 matches none, so it is the one whose target changes when the box is
// ticked.
TEST_F(ForeignImportTest, FoldersGoToTheCategoryTheyArePartOfAndThePreviewSaysWhere) {
    auto& w = open_window(true);
    offer_file("bitwarden.json", R"({"folders": [{"id": "f1", "name": "仕事"},
                                                 {"id": "f2", "name": "メール"},
                                                 {"id": "f3", "name": "趣味"}],
      "items": [
        {"type": 1, "name": "a", "folderId": "f1", "login": {"username": "in-work", "password": "p"}},
        {"type": 1, "name": "b", "folderId": "f2", "login": {"username": "in-sns", "password": "p"}},
        {"type": 1, "name": "c", "folderId": "f3", "login": {"username": "in-new", "password": "p"}}
      ]})");
    QString before_tick;
    QString after_tick;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        before_tick = d->folder_places_label()->text();
        // The null check keeps the callback going when the box is missing. The click on import is
        // still reached, and the text checks below report the failure.
        if (d->folders_box() != nullptr) d->folders_box()->setChecked(true);
        // A hidden label counts as empty text, so the comparison below also fails if ticking the
        // box makes the label disappear.
        after_tick =
            d->folder_places_label()->isVisible() ? d->folder_places_label()->text() : QString();
        take_in(d);
    }));
    EXPECT_EQ(before_tick, QStringLiteral("フォルダーの行き先: 仕事 → 仕事・業務、メール → "
                                          "メール・SNS、趣味 → 内容に合わせる"));
    EXPECT_EQ(after_tick, QStringLiteral("フォルダーの行き先: 仕事 → 仕事・業務、メール → "
                                         "メール・SNS、趣味 → 趣味"));
    // Entries hold the category's id, such as "work", while the preview shows its label, 仕事・業務.
    // at(0) throws when the login is missing instead of reading past the end.
    EXPECT_EQ(entries_of_user("in-work").at(0)->text("category"), "work");
    EXPECT_EQ(entries_of_user("in-sns").at(0)->text("category"), "sns");
    QStringList labels;
    for (const Json& c : store().categories())
        labels << ui::qs(entry_text(c, "label"));
    // Exactly one: the new category is made, and it is made once.
    EXPECT_EQ(labels.count(QStringLiteral("趣味")), 1);
    // contains() on a list compares whole elements, so the label 仕事・業務 does not count as 仕事. What
    // is ruled out is a second category named just like the folder.
    EXPECT_FALSE(labels.contains(QStringLiteral("仕事")));
    EXPECT_FALSE(labels.contains(QStringLiteral("メール")));
}

// A file of many folders is described in a line: the first ones where they go, then how many
// more; likewise the new categories once folders become categories. All of them are taken in.
TEST_F(ForeignImportTest, ManyFoldersAreListedFirstAndCountedAfter) {
    auto& w = open_window(true);
    // Three more than the preview lists, whatever LISTED_FOLDERS is. The expected texts end in "ほか
    // 3 件" for that reason, and a new limit needs no change here.
    constexpr std::size_t folders = ui::ForeignImportDialog::LISTED_FOLDERS + 3;
    std::string csv =
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
        "login_totp\n";
    QStringList places;
    QStringList created;
    for (std::size_t i = 0; i < folders; ++i) {
        const std::string folder = "棚" + std::to_string(i);
        // Eleven cells to match the eleven column names. For i = 0 the row is folder 棚0, type
        // login, name n, reprompt 0, user many-0 and password p, with the other cells empty.
        csv += folder + ",,login,n,,,0,,many-" + std::to_string(i) + ",p,\n";
        if (i < ui::ForeignImportDialog::LISTED_FOLDERS) {
            // With the box ticked a folder goes to a category of its own name, so both sides of
            // the arrow are the same.
            places << ui::qs(folder) + QStringLiteral(" → ") + ui::qs(folder);
            created << ui::qs(folder);
        }
    }
    offer_file("bitwarden.csv", csv);
    QString places_text;
    QString created_text;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        // Ticked before the labels are read, as the texts expected below are those for folders
        // that become categories.
        if (d->folders_box() != nullptr) d->folders_box()->setChecked(true);
        places_text = d->folder_places_label()->text();
        created_text = d->new_categories_label()->text();
        take_in(d);
    }));
    EXPECT_EQ(places_text, QStringLiteral("フォルダーの行き先: ") +
                               places.join(QStringLiteral("、")) + QStringLiteral("、ほか 3 件"));
    EXPECT_EQ(created_text, QStringLiteral("新しく作るカテゴリ: ") +
                                created.join(QStringLiteral("、")) + QStringLiteral("、ほか 3 件"))
        << qPrintable(created_text);
    // The last folder is one the preview counted but did not name. Its login and, below, its
    // category prove that the limit applies to the text and not to the import.
    EXPECT_EQ(entries_of_user("many-" + std::to_string(folders - 1)).size(), 1u);
    QStringList labels;
    for (const Json& c : store().categories())
        labels << ui::qs(entry_text(c, "label"));
    EXPECT_TRUE(labels.contains(ui::qs("棚" + std::to_string(folders - 1))));
}

// 1Password's file has tags where others have folders, and a login may have several in one quoted
// cell. "家族,動画" goes by its first tag, so 動画 appears nowhere in the line of places.
TEST_F(ForeignImportTest, OnePasswordTagsAreOfferedAsFoldersAre) {
    auto& w = open_window(true);
    offer_file("1password.csv",
               "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes\n"
               "Netflix,https://www.netflix.com/,tag-family,pw,,false,false,\"家族,動画\",\n"
               "社内,https://portal.example/,tag-work,pw,,false,false,仕事,\n");
    QString box;
    QString places;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        // The window is closed whatever it shows, so that a failure cannot leave it waiting.
        if (d->folders_box() != nullptr) {
            box = d->folders_box()->text();
            // Ticked before `places` is read: the expected line shows where the tags go once they
            // are taken as categories.
            d->folders_box()->setChecked(true);
        }
        places = d->folder_places_label()->text();
        take_in(d);
    }));
    EXPECT_EQ(box, QStringLiteral("タグをカテゴリとして取り込む"));
    EXPECT_EQ(places, QStringLiteral("タグの行き先: 家族 → 家族、仕事 → 仕事・業務"));
    EXPECT_EQ(entries_of_user("tag-work").at(0)->text("category"), "work");
    // The entry holds only an id, and the test does not assume which one 家族 has. resolve_cat finds
    // the category of that id so that its label can be compared.
    const std::string family = entries_of_user("tag-family").at(0)->text("category");
    EXPECT_EQ(entry_text(resolve_cat(store().categories(), family), "label"), "家族");
}

TEST_F(ForeignImportTest, TheCategoryChosenForAllIsWhereTheLoginsGo) {
    auto& w = open_window(true);
    offer_file("chrome.csv", CHROME_CSV);
    QStringList fitting;
    QString chosen_label;
    QString shown;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        QComboBox* combo = d->category_combo();
        for (int i = 0; i < combo->count(); ++i)
            fitting << combo->itemText(i);
        // The combo's items carry the category id as data. Searching by it keeps the test free of
        // the label's wording and of the order of the categories, and -1 means there is no such
        // item.
        const int app = combo->findData(QStringLiteral("app"));
        ASSERT_GE(app, 0);
        chosen_label = combo->itemText(app);
        // Changing the choice has to update the rows at once: column 3 of the first row is read
        // right after it, with the preview still open.
        combo->setCurrentIndex(app);
        shown = d->rows()->topLevelItem(0)->text(3);
        take_in(d);
    }));
    ASSERT_FALSE(fitting.isEmpty());
    EXPECT_EQ(fitting[0], QStringLiteral("内容に合わせる"));
    EXPECT_EQ(shown, chosen_label);  // the preview shows where the rows go
    std::size_t in_app = 0;
    // Counts over the whole store. Neither entry from SetUp is in "app", so 7 means that all the
    // imported logins went there and none of the old ones was moved.
    for (const Entry& e : store().entries())
        in_app += e.text("category") == "app" ? 1 : 0;
    EXPECT_EQ(in_app, 7u);
    EXPECT_EQ(entries_of_user("taro").at(0)->text("category"), "app");
}

// Goes through the import three times: once to fill the vault, once cancelled at the duplicate
// question, and once keeping both. The counts follow as 2 + 7 = 9, still 9, then 9 + 7 = 16.
TEST_F(ForeignImportTest, DuplicatesGoThroughTheDuplicateDialogAndItsPolicy) {
    auto& w = open_window(true);
    offer_file("chrome.csv", CHROME_CSV);
    dialogs->check_answers.push_back(false);  // keep the file for the second round
    ASSERT_TRUE(import_with(w, take_in));
    ASSERT_EQ(store().entries().size(), 9u);

    // The same file again: every login duplicates one taken in before. Cancelling the duplicate
    // question takes in nothing.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        // Drops the message of the import before, which would otherwise be found by the of_kind
        // checks of this round.
        dialogs->calls.clear();
        // Queued directly, not through offer_file, since the file is still there from the first
        // import.
        dialogs->open_answers.push_back(ui::qpath(dir.path() / "chrome.csv"));
        // The cancelled round shows no message with a tick box and does not need this answer. It
        // is the same in both rounds, so one left over changes nothing.
        dialogs->check_answers.push_back(false);
        const std::string before = vault_bytes();
        int lines = 0;
        bool asked = false;
        // Set before import_with sets its own watch and clicks, because the duplicate question
        // comes up within that same click, after the preview has been accepted.
        when_up<ui::DuplicateDialog>(
            [&](ui::DuplicateDialog* d) {
                lines = d->list()->count();
                if (cancel) {
                    QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
                    return;
                }
                // The choices are picked by position: 1 is overwrite, as used in the overwrite
                // test, and 2 keeps both. A new order of the buttons would silently test another
                // policy.
                QTest::mouseClick(d->choices()->button(2), Qt::LeftButton);  // both
                QTest::mouseClick(d->import_button(), Qt::LeftButton);
            },
            &asked);
        ASSERT_TRUE(import_with(w, take_in));
        ASSERT_TRUE(asked);
        // One line for each of the seven logins. The record that cannot be read is not among them.
        EXPECT_EQ(lines, 7);
        if (cancel) {
            EXPECT_EQ(store().entries().size(), 9u);
            EXPECT_EQ(vault_bytes(), before);
            EXPECT_TRUE(dialogs->of_kind(Kind::info_with_check).empty());
        } else {
            EXPECT_EQ(store().entries().size(), 16u);
            const auto offers = dialogs->of_kind(Kind::info_with_check);
            ASSERT_EQ(offers.size(), 1u);
            // Entries kept beside their duplicates count as new, so the numbers are the same as
            // for a first import.
            EXPECT_TRUE(offers[0].text.startsWith(QStringLiteral(
                "インポートが完了しました\n（新規 7 件、スキップ 0 件、上書き 0 件）")));
        }
    }
}

// The four combos stand for site, user, password and note, in that order. Their item 0 means that
// the column is not used, which is why item numbers are one higher than column numbers.
TEST_F(ForeignImportTest, ColumnsOfAnUnknownCsvAreAssignedInThePreviewAndRememberedForItsHeader) {
    auto& w = open_window(true);
    const std::string csv =
        "Alpha,Beta,Gamma,Delta\r\n"
        "Intranet,kenji,Pw-Secret-9,room 3\r\n";
    offer_file("other.csv", csv);
    std::vector<int> first_choice;
    QString title_after;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        for (QComboBox* combo : d->column_combos()) {
            ASSERT_NE(combo, nullptr);
            // Noted before anything is changed: this is what the program picks by itself for a
            // header it does not know, and the last check compares against it.
            first_choice.push_back(combo->currentIndex());
        }
        // Item i + 1 is column i.
        d->column_combos()[0]->setCurrentIndex(1);
        d->column_combos()[1]->setCurrentIndex(2);
        d->column_combos()[2]->setCurrentIndex(3);
        d->column_combos()[3]->setCurrentIndex(4);
        // The row is fetched anew after the changes. An item pointer kept from before could be
        // stale once the rows have been read again.
        title_after = d->rows()->topLevelItem(0)->text(0);
        take_in(d);
    }));
    EXPECT_EQ(title_after, QStringLiteral("Intranet"));  // read again with the new columns
    const auto kenji = entries_of_user("kenji");
    ASSERT_EQ(kenji.size(), 1u);
    EXPECT_EQ(kenji[0]->text("site"), "Intranet");
    EXPECT_EQ(kenji[0]->text("password"), "Pw-Secret-9");
    EXPECT_EQ(kenji[0]->text("note"), "room 3");

    // A file with the same header comes up with those columns; one with another header does not.
    const auto chosen_for = [&](const std::string& name, const std::string& bytes) {
        std::vector<int> out;
        offer_file(name, bytes);
        EXPECT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
            for (QComboBox* combo : d->column_combos())
                out.push_back(combo->currentIndex());
            QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
        }));
        return out;
    };
    EXPECT_EQ(chosen_for("same.csv", "Alpha,Beta,Gamma,Delta\r\nx,y,z,w\r\n"),
              (std::vector<int>{1, 2, 3, 4}));
    // Just the last name differs, Epsilon for Delta. That is enough for the columns chosen before
    // not to be used, so a header has to match as a whole.
    EXPECT_EQ(chosen_for("other_header.csv", "Alpha,Beta,Gamma,Epsilon\r\nx,y,z,w\r\n"),
              first_choice);
    // Guards the two checks above: if the program's own first choice were already 1, 2, 3, 4, they
    // would pass without anything being remembered.
    EXPECT_NE(first_choice, (std::vector<int>{1, 2, 3, 4}));
}

// A CSV without a header row: its first line is a login.
const std::string HEADERLESS_CSV =
    "Intranet,kenji,hunter2,https://intra.example/\r\n"
    "Mail,hanako@example.jp,Pw-Secret-8,https://mail.example/\r\n";

// A settings file that does not exist yet gives an empty text, so a search for a leaked cell finds
// nothing instead of failing on the read.
std::string settings_text() {
    return fs::exists(app::paths().CONFIG_FILE) ? read_file(app::paths().CONFIG_FILE)
                                                : std::string();
}

TEST_F(ForeignImportTest, AFirstRowThatLooksLikeALoginIsAskedAboutWithItsPasswordMasked) {
    using Answer = ui::YesNoCancel;
    // `preview` tells whether the preview comes up after the answer, `first_login_kept` whether
    // the first row ends up as an entry. With "yes" that row is used up as column names and only
    // the second login is imported.
    const struct Case {
        const char* what;
        Answer answer;
        bool preview;
        bool first_login_kept;
    } cases[] = {{"no: a login like the others", Answer::no, true, true},
                 {"yes: the names of the columns", Answer::yes, true, false},
                 {"cancel: nothing", Answer::cancel, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_lists(store(), Json::array({standard_entry("web", "Mail", "bob", "pw1")}));
        store().save();
        dialogs->calls.clear();
        auto& w = open_window(true);
        offer_file("headerless.csv", HEADERLESS_CSV);
        // The question about the first row comes before the preview, so it is answered from the
        // queue and not in the callback.
        dialogs->yes_no_cancel_answers.push_back(c.answer);
        dialogs->check_answers.push_back(false);  // the file stays for the next round
        QStringList column_names;
        std::vector<int> guessed;
        QStringList texts;
        // Without a preview the watch for it gives up later: waited for, so that it cannot act
        // on the preview of the next round.
        bool watching = true;
        // Kept apart from `watching`: the callback sets this one when the preview is really there,
        // while the other turns false when the watch has ended.
        bool seen = false;
        when_up<ui::ForeignImportDialog>(
            [&](ui::ForeignImportDialog* d) {
                seen = true;
                // An entry of column_combos may be null, so each use here checks first. A crash in
                // the callback would hide which case failed.
                if (QComboBox* combo = d->column_combos()[0]) {
                    for (int i = 0; i < combo->count(); ++i)
                        column_names << combo->itemText(i);
                }
                for (QComboBox* combo : d->column_combos()) {
                    if (combo != nullptr) guessed.push_back(combo->currentIndex());
                }
                texts = every_text(d);
                // Item i + 1 is column i: the address, the user, the password.
                const std::array<int, 4> chosen{4, 2, 3, 0};
                // Set in both cases that have a preview, although the guess is already right for
                // "no". With "yes" the first row serves as names, and the import of the second
                // login should not hang on what is guessed from them.
                for (std::size_t i = 0; i < chosen.size(); ++i) {
                    if (QComboBox* combo = d->column_combos()[i]) combo->setCurrentIndex(chosen[i]);
                }
                take_in(d);
            },
            &watching);
        run_import(w);
        // Ends on whichever comes first: the preview was seen, or the watch gave up. The 5 seconds
        // are only the limit for a run in which neither happens.
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen || !watching; }, 5000));
        EXPECT_EQ(seen, c.preview);

        const auto questions = dialogs->of_kind(Kind::yes_no_cancel);
        ASSERT_EQ(questions.size(), 1u);
        const QString& asked = questions[0].text;
        EXPECT_TRUE(asked.startsWith(QStringLiteral("1行目は見出しですか？")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("Intranet"))) << asked.toStdString();
        // The dots stand where the password was, so the question shows that there is something in
        // the cell without showing what.
        EXPECT_TRUE(asked.contains(QStringLiteral("●"))) << asked.toStdString();
        EXPECT_FALSE(asked.contains(QStringLiteral("hunter2"))) << asked.toStdString();
        // This is how the second row's password begins. The question must not give that away
        // either if it shows more than the first row.
        EXPECT_FALSE(asked.contains(QStringLiteral("Pw-Secret"))) << asked.toStdString();

        // The second row is a login whether or not the first is a header, so it is imported in
        // both cases with a preview. Only the cancelled case has none.
        EXPECT_EQ(entries_of_user("hanako@example.jp").size(), c.preview ? 1u : 0u);
        const auto kenji = entries_of_user("kenji");
        ASSERT_EQ(kenji.size(), c.first_login_kept ? 1u : 0u);
        if (c.first_login_kept) {
            EXPECT_EQ(kenji[0]->text("password"), "hunter2");
            // The site combo was set to item 4, the fourth column, so the entry gets the address.
            // "Intranet" in the first column is assigned to nothing.
            EXPECT_EQ(kenji[0]->text("site"), "https://intra.example/");
            EXPECT_EQ(guessed, (std::vector<int>{4, 2, 3, 0}));  // from what the rows hold
            EXPECT_EQ(column_names, (QStringList{QStringLiteral("（使わない）"),
                                                 QStringLiteral("列1"), QStringLiteral("列2"),
                                                 QStringLiteral("列3"), QStringLiteral("列4")}));
            for (const QString& t : texts)
                EXPECT_FALSE(t.contains(QStringLiteral("hunter2"))) << t.toStdString();
        }
        // Nothing of the first row is remembered in the settings, whatever it was taken for.
        const std::string settings = settings_text();
        // For an ordinary CSV the header is remembered with its columns. Here the first row may
        // hold a login, so not even the "yes" answer may bring its cells into the settings file.
        for (const char* cell : {"Intranet", "hunter2", "kenji"})
            EXPECT_EQ(settings.find(cell), std::string::npos) << settings;
        window.reset();
    }
}

// The same four bytes can be read in two ways: in CP932 c3 is ﾃ and bd is ｽ, giving ﾃｽﾃｽ, while in
// UTF-8 the pair c3 bd is the single letter ý, giving ýý. The test goes from the guess to UTF-8,
// back, and to UTF-8 again.
TEST_F(ForeignImportTest, ThePreviewShowsTheEncodingAndReadsTheRowsAgainInTheOneChosen) {
    auto& w = open_window(true);
    // "ﾃｽﾃｽ" in CP932, also valid UTF-8 ("ýý").
    offer_file("kana.csv",
               "name,url,username,password\r\n"
               "\xc3\xbd\xc3\xbd,https://kana.example/,kana-user,pw\r\n");
    QStringList items;
    QString guessed;
    bool enabled = false;
    QString first_site;
    QString utf8_site;
    QString back_site;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        QComboBox* combo = d->encoding_combo();
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        guessed = combo->currentText();
        enabled = combo->isEnabled();
        first_site = d->rows()->topLevelItem(0)->text(0);
        // Chosen by its text. findText gives -1 for a missing item, which would clear the combo,
        // so the list of items is checked below as well.
        combo->setCurrentIndex(combo->findText(QStringLiteral("UTF-8")));
        utf8_site = d->rows()->topLevelItem(0)->text(0);
        // Going back must give the first text again. That works only when the rows are read from
        // the file's bytes each time and not from text that was already converted.
        combo->setCurrentIndex(combo->findText(QStringLiteral("Shift_JIS（CP932）")));
        back_site = d->rows()->topLevelItem(0)->text(0);
        // The import is made with an encoding other than the guessed one, so the stored site shows
        // which of the two was used.
        combo->setCurrentIndex(combo->findText(QStringLiteral("UTF-8")));
        take_in(d);
    }));
    EXPECT_EQ(items, (QStringList{QStringLiteral("UTF-8"), QStringLiteral("Shift_JIS（CP932）")}));
    EXPECT_EQ(guessed, QStringLiteral("Shift_JIS（CP932）"));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(first_site, QStringLiteral("ﾃｽﾃｽ"));
    EXPECT_EQ(utf8_site, QStringLiteral("ýý"));
    EXPECT_EQ(back_site, QStringLiteral("ﾃｽﾃｽ"));
    ASSERT_EQ(entries_of_user("kana-user").size(), 1u);
    EXPECT_EQ(entries_of_user("kana-user")[0]->text("site"), "ýý");  // as chosen last
}

// Two files in one test: one whose bytes rule out an encoding the user picks, and one whose
// byte-order mark settles the encoding so that there is nothing to pick.
TEST_F(ForeignImportTest, AnEncodingTheBytesCannotBeReadInIsRefusedAndAMarkedOneIsNotOffered) {
    auto& w = open_window(true);
    // "テスト" in CP932: not UTF-8.
    offer_file("sjis.csv",
               "name,url,username,password\r\n\x83\x65\x83\x58\x83\x67,https://t/,u,p\r\n");
    QString after;
    QString site;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        QComboBox* combo = d->encoding_combo();
        // The byte 83 cannot begin a character in UTF-8, so this choice has to fail. The dialog
        // reports it and puts the combo and the rows back as they were.
        combo->setCurrentIndex(combo->findText(QStringLiteral("UTF-8")));
        after = combo->currentText();
        site = d->rows()->topLevelItem(0)->text(0);
        QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
    }));
    EXPECT_EQ(after, QStringLiteral("Shift_JIS（CP932）"));
    EXPECT_EQ(site, QStringLiteral("テスト"));
    const auto errors = dialogs->of_kind(Kind::error);
    // Exactly one: setting the combo back to the old encoding must not set off a second reading
    // and a second message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("UTF-8"))) << errors[0].text.toStdString();

    // The bytes ff fe are the byte-order mark of UTF-16 in little-endian order.
    std::string utf16 = "\xff\xfe";
    // Each ASCII character becomes its own byte and then a zero, so "n" is 6e 00. It is built with
    // push_back because a string made from a literal would end at the first zero byte.
    for (const char c : std::string("name,url,username,password\r\nx,https://x/,u,p\r\n")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    offer_file("utf16.csv", utf16);
    QStringList items;
    // Starts as true, so the check for a disabled combo depends on the callback having read it.
    bool enabled = true;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        for (int i = 0; i < d->encoding_combo()->count(); ++i)
            items << d->encoding_combo()->itemText(i);
        enabled = d->encoding_combo()->isEnabled();
        QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
    }));
    // The one item names the encoding that the mark gave. With no other to choose, the combo is
    // shown but disabled.
    EXPECT_EQ(items, QStringList{QStringLiteral("UTF-16 LE（BOM 付き）")});
    EXPECT_FALSE(enabled);
}

TEST_F(ForeignImportTest, CsvExportWarnsWritesLoginsAndSaysHowManyWereLeftOut) {
    auto& w = open_window(true);
    const fs::path target = dir.path() / "out.csv";
    // Both answers are needed before the click: yes to the plain-text warning, then the path for
    // the save dialog.
    dialogs->yes_no_answers.push_back(true);
    dialogs->save_answers.push_back(ui::qpath(target));
    bool seen = false;
    when_up<ui::ExportFormatDialog>(
        [](ui::ExportFormatDialog* d) { QTest::mouseClick(d->csv_button(), Qt::LeftButton); },
        &seen);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    ASSERT_TRUE(seen);
    // The order is part of the check: the warning first, then the save dialog, then the closing
    // message. The indexes used below rely on it.
    ASSERT_EQ(dialogs->calls.size(), 3u);
    EXPECT_EQ(dialogs->calls[0].kind, Kind::yes_no);
    EXPECT_EQ(dialogs->calls[0].icon, ui::QuestionIcon::warning);
    EXPECT_TRUE(dialogs->calls[0].text.startsWith(
        QStringLiteral("平文（暗号化なし）で保存すると、このファイルを開いた人は")));
    const auto& request = dialogs->calls[1].file_request;
    EXPECT_EQ(request.default_extension, QStringLiteral(".csv"));
    ASSERT_EQ(request.types.size(), 1u);
    EXPECT_EQ(request.types[0].pattern, QStringLiteral("*.csv"));
    EXPECT_EQ(dialogs->calls[2].kind, Kind::info);
    // The one entry left out is the card from SetUp. The CSV has no columns for it, and the
    // message has to say so.
    EXPECT_TRUE(dialogs->calls[2].text.contains(QStringLiteral("カードと銀行口座の 1 件")))
        << dialogs->calls[2].text.toStdString();
    const std::string written = read_file(target);
    // rfind with position 0 can match only at the very start, so this tests for a prefix. It also
    // shows that no byte-order mark stands before the header.
    EXPECT_EQ(written.rfind("name,url,username,password,note\r\n", 0), 0u);
    EXPECT_NE(written.find("bob"), std::string::npos);
    // The card's number must not reach the file in any column.
    EXPECT_EQ(written.find("4111111111111111"), std::string::npos);
}

// Only the CSV export's warning says how to open its file: a spreadsheet may run the cells that
// begin with = + - @ as formulas, and Excel shows Japanese only through its text import. The
// file itself keeps those cells as they are, with no byte-order mark, so browsers read them
// back unchanged.
TEST_F(ForeignImportTest, OnlyTheCsvWarningTellsOfSpreadsheetsAndItsCellsStayAsTheyAre) {
    load_lists(store(),
               Json::array({standard_entry("web", "https://a.example/", "+81 90", "=1+1", "-memo"),
                            standard_entry("web", "Chat", "@me", "@x")}));
    auto& w = open_window(true);
    const QStringList spreadsheet_points{QStringLiteral("ブラウザのインポート"),
                                         QStringLiteral("表計算ソフト"),
                                         QStringLiteral("= + - @ で始まるセル"),
                                         QStringLiteral("数式"),
                                         QStringLiteral("Excel"),
                                         QStringLiteral("「データ → テキストまたは CSV から」")};
    struct Case {
        const char* name;
        // A pointer to the member function that returns the button, so one loop can serve both
        // formats. It is called on the dialog once that is open.
        QPushButton* (ui::ExportFormatDialog::*button)() const;
        std::string file;
        bool csv;
    };
    const Case cases[] = {{"csv", &ui::ExportFormatDialog::csv_button, "out.csv", true},
                          {"plain json", &ui::ExportFormatDialog::plain_button, "out.json", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // calls[0] has to be the warning of this round, so the calls of the round before are
        // dropped.
        dialogs->calls.clear();
        dialogs->yes_no_answers.push_back(true);
        dialogs->save_answers.push_back(ui::qpath(dir.path() / c.file));
        when_up<ui::ExportFormatDialog>([&c](ui::ExportFormatDialog* d) {
            QTest::mouseClick((d->*c.button)(), Qt::LeftButton);
        });
        QTest::mouseClick(w.export_button(), Qt::LeftButton);
        ASSERT_FALSE(dialogs->calls.empty());
        ASSERT_EQ(dialogs->calls[0].kind, Kind::yes_no);
        const QString warning = dialogs->calls[0].text;
        EXPECT_TRUE(warning.contains(
            QStringLiteral("クラウドストレージやメール添付での送信は避けてください。")));
        EXPECT_TRUE(warning.endsWith(QStringLiteral("本当に平文で保存しますか？")));
        for (const QString& point : spreadsheet_points) {
            // Works both ways: each phrase must be in the CSV warning and must be missing from the
            // one for plain JSON.
            EXPECT_EQ(warning.contains(point), c.csv) << point.toStdString() << "\n"
                                                      << warning.toStdString();
        }
        ASSERT_EQ(dialogs->of_kind(Kind::info).size(), 1u);
    }

    // The two rounds wrote to different files, so the JSON export has not replaced this one.
    const std::string written = read_file(dir.path() / "out.csv");
    // A site that is an address fills both name and url. "Chat" is not one, so its url stays
    // empty. The cells that begin with + = - @ have no quote or other sign put before them.
    EXPECT_EQ(written,
              "name,url,username,password,note\r\n"
              "https://a.example/,https://a.example/,+81 90,=1+1,-memo\r\n"
              "Chat,,@me,@x,\r\n");
    const auto back = import_formats::read_foreign_text(written);
    ASSERT_TRUE(back);
    // The text goes back through the same reader and mapping that handle other programs' files.
    // The default options are used, and the current time stands in where the file gives none.
    const import_formats::ForeignImport read =
        import_formats::map_foreign(*back, {}, std::chrono::system_clock::now());
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0]["user"], "+81 90");
    EXPECT_EQ(read.records[0]["password"], "=1+1");
    EXPECT_EQ(read.records[0]["note"], "-memo");
    EXPECT_EQ(read.records[1]["user"], "@me");
    EXPECT_EQ(read.records[1]["password"], "@x");
}

// "上書き" with a file of another program puts in only what that file carries (for a browser's
// CSV: site, user, password, and the note when it has a note column; a category only where the
// import assigns one, as a folder that goes to a category); the rest of the entry stays: its
// two-step key, its category, its other members, and `updated`, which the password check-up
// reads as the password's age, unless a value the file carries changed. The program's own files
// still replace the entry whole.
TEST_F(ForeignImportTest, OverwriteFromAnotherProgramKeepsWhatItsFileCannotCarry) {
    // Holds the time still for the whole test, so an entry changed by a file without a date of its
    // own gets exactly the `now` text below.
    const FakeClock clock(2030, 3, 4, 5, 6, 0);
    const std::string now = "2030-03-04 05:06";
    const std::string key = "otpauth://totp/Mail:bob?secret=JBFHX9CSUMMI2IFV&issuer=Mail";
    // The expected key goes through the same parse and to_uri as an imported one, so it has the
    // program's own spelling and not the one in the file. The std::string copies the text before
    // the temporary behind view() is gone.
    const std::string new_key = std::string(
        totp::to_uri(*totp::parse("otpauth://totp/Mail:bob?secret=KRSXG5DKMVZXIZLT")).view());
    // The date is the revisionDate in the Bitwarden JSON below. It is turned into text by the
    // importer's own functions, so the expected stamp has the same form as the stored one.
    const std::string revised =
        import_formats::updated_stamp(*import_formats::time_from_iso8601("2024-06-01T10:00:00Z"));
    // The entry as it is before each import. It has members that a browser's CSV does not carry,
    // such as `favorite` and `totp`, so an overwrite that replaced the entry whole would lose them
    // and fail the comparison.
    const auto existing = [&] {
        return Json::parse(R"({"category": "private", "site": "https://mail.example.com/",
            "user": "bob", "password": "pw1", "note": "memo", "created": "2019-05-05 12:00",
            "favorite": true, "totp": ")" +
                               key + R"(", "updated": "2020-01-01 00:00"})",
                           nullptr, true, false);
    };
    // Builds an expected entry by naming just what should differ from existing(). All other
    // members must come through the import unchanged.
    const auto with = [&](std::initializer_list<std::pair<const char*, std::string>> changes) {
        Json e = existing();
        for (const auto& [name, value] : changes)
            e[name] = value;
        return e;
    };
    // An empty `totp` is written as null, which stands for a login without a key, and must not
    // clear the key the entry has. The values go into the text without escaping, so they must not
    // contain quotes or backslashes.
    const auto bitwarden = [](const std::string& password, const std::string& totp) {
        return R"({"encrypted": false, "folders": [], "items": [{"type": 1,
            "name": "mail.example.com", "notes": "memo", "revisionDate": "2024-06-01T10:00:00Z",
            "login": {"username": "bob", "password": ")" +
               password + R"(", "totp": )" + (totp.empty() ? "null" : "\"" + totp + "\"") +
               R"(, "uris": [{"uri": "https://mail.example.com/"}]}}]})";
    };
    const std::string bitwarden_csv_header =
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
        "login_totp\r\n";
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        Json expected;
        // The default value lets the rows of the table leave this member out. The text is a
        // category id as held in the combo's data, not a label.
        QString chosen_category = {};  // in the preview; empty: as it came up
    };
    // Unchanged values expect existing() with its 2020 stamp. A change expects the file's own date
    // if it has one, as in the Bitwarden JSON, and `now` for a CSV. The BOB row shows that a user
    // name differing only in case still counts as a duplicate and is then overwritten with the
    // file's spelling.
    const Case cases[] = {
        {"browser CSV without a note column, same values", "chrome.csv",
         "name,url,username,password\r\nmail.example.com,https://mail.example.com/,bob,pw1\r\n",
         existing()},
        {"browser CSV without a note column, new password", "chrome.csv",
         "name,url,username,password\r\nmail.example.com,https://mail.example.com/,BOB,pw2\r\n",
         with({{"user", "BOB"}, {"password", "pw2"}, {"updated", now}})},
        {"browser CSV with a note column, same values", "chrome.csv",
         "name,url,username,password,note\r\n"
         "mail.example.com,https://mail.example.com/,bob,pw1,memo\r\n",
         existing()},
        {"browser CSV with a note column, new note", "chrome.csv",
         "name,url,username,password,note\r\n"
         "mail.example.com,https://mail.example.com/,bob,pw1,new memo\r\n",
         with({{"note", "new memo"}, {"updated", now}})},
        {"Bitwarden JSON, same values", "bitwarden.json", bitwarden("pw1", ""), existing()},
        {"Bitwarden JSON, new password", "bitwarden.json", bitwarden("pw2", ""),
         with({{"password", "pw2"}, {"updated", revised}})},
        {"Bitwarden JSON, new two-step key", "bitwarden.json",
         bitwarden("pw1", "otpauth://totp/Mail:bob?secret=KRSXG5DKMVZXIZLT"),
         with({{"totp", new_key}, {"updated", revised}})},
        {"folder going to the entry's own category", "bitwarden.csv",
         bitwarden_csv_header +
             "プライベート,,login,mail.example.com,memo,,0,https://mail.example.com/,bob,pw1,\r\n",
         existing()},
        {"folder going to another category", "bitwarden.csv",
         bitwarden_csv_header +
             "仕事,,login,mail.example.com,memo,,0,https://mail.example.com/,bob,pw1,\r\n",
         with({{"category", "work"}, {"updated", now}})},
        {"category chosen for all", "chrome.csv",
         "name,url,username,password\r\nmail.example.com,https://mail.example.com/,bob,pw1\r\n",
         with({{"category", "work"}, {"updated", now}}), QStringLiteral("work")},
        {"the program's own plain export", "own.json",
         export_import::plain_export_bytes(entry_list_from_json(Json::array(
             {standard_entry("web", "https://mail.example.com/", "bob", "pw1", "memo")}))),
         standard_entry("web", "https://mail.example.com/", "bob", "pw1", "memo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second entry is not in any of the files. It must still be there, in its place, after
        // each overwrite.
        load_lists(store(), Json::array({existing(), standard_entry("web", "Chat", "ann")}));
        store().save();
        dialogs->calls.clear();
        auto& w = open_window(true);
        offer_file(c.file, c.bytes);
        dialogs->check_answers.push_back(false);  // the file stays
        bool asked = false;
        when_up<ui::DuplicateDialog>(
            [](ui::DuplicateDialog* d) {
                QTest::mouseClick(d->choices()->button(1), Qt::LeftButton);  // overwrite
                QTest::mouseClick(d->import_button(), Qt::LeftButton);
            },
            &asked);
        // The program's own file is imported without a preview. No watch is set for one there,
        // since it would wait for a dialog that does not come.
        const bool foreign = c.file != "own.json";
        bool previewed = false;
        if (foreign) {
            when_up<ui::ForeignImportDialog>(
                [&c](ui::ForeignImportDialog* d) {
                    if (!c.chosen_category.isEmpty()) {
                        QComboBox* combo = d->category_combo();
                        // Set before take_in, and only in the case that names a category. Touching
                        // the combo in the other cases would assign a category and so change their
                        // results.
                        combo->setCurrentIndex(combo->findData(c.chosen_category));
                    }
                    take_in(d);
                },
                &previewed);
        }
        run_import(w);
        // Without the duplicate question no overwrite was chosen, and the comparison below would
        // say nothing about it.
        EXPECT_TRUE(asked);
        EXPECT_EQ(previewed, foreign);
        // Still two: the login was put into the existing entry, not added beside it.
        ASSERT_EQ(store().entries().size(), 2u);
        // Comparing the whole text catches a member that was lost or added as well as a wrong
        // value, and a failure prints both entries in full.
        EXPECT_EQ(store().entries()[0].to_json().dump(), c.expected.dump());
        EXPECT_EQ(store().entries()[1].text("site"), "Chat");
        EXPECT_TRUE(dialogs->of_kind(Kind::error).empty());
        window.reset();
    }
}

}  // namespace
}  // namespace kiv::test
