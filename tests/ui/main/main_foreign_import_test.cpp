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
#include "ui/common/qt_text.h"
#include "ui/main/duplicate_dialog.h"
#include "ui/main/export_format_dialog.h"
#include "ui/main/foreign_import_dialog.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/widgets/choice_buttons.h"
#include "vault/model/categories.h"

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
    QList<QWidget*> all = w->findChildren<QWidget*>();
    all.prepend(w);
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

QStringList row_texts(const QTreeWidget* tree, int row) {
    QStringList out;
    for (int col = 0; col < tree->columnCount(); ++col)
        out << tree->topLevelItem(row)->text(col);
    return out;
}

class ForeignImportTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        load_lists(store(), Json::array({standard_entry("web", "Mail", "bob", "pw1"),
                                         card_entry("4111111111111111", "TARO")}));
        store().save();
    }
    std::string vault_bytes() const { return read_file(shared_vault_path()); }
    // Writes `bytes` into the test's folder and queues it as the file the open dialog answers.
    fs::path offer_file(const std::string& name, const std::string& bytes) {
        const fs::path p = dir.path() / name;
        write_file(p, bytes);
        dialogs->open_answers.push_back(ui::qpath(p));
        return p;
    }
    void run_import(ui::MainWindow& w) { QTest::mouseClick(w.import_button(), Qt::LeftButton); }
    // Runs the import with `act` on the preview; false when no preview came up.
    bool import_with(ui::MainWindow& w, std::function<void(ui::ForeignImportDialog*)> act) {
        bool seen = false;
        when_up<ui::ForeignImportDialog>(std::move(act), &seen);
        run_import(w);
        return seen;
    }
    static void take_in(ui::ForeignImportDialog* d) {
        QTest::mouseClick(d->import_button(), Qt::LeftButton);
    }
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
    const std::string before = vault_bytes();
    offer_file("chrome.csv", CHROME_CSV);
    QString source;
    QString counts;
    QString more;
    std::vector<QStringList> rows;
    QStringList problems;
    QStringList texts;
    bool folders_box = true;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
        source = d->source_label()->text();
        counts = d->counts_label()->text();
        more = d->more_label()->text();
        for (int i = 0; i < d->rows()->topLevelItemCount(); ++i)
            rows.push_back(row_texts(d->rows(), i));
        for (int i = 0; i < d->problems()->count(); ++i)
            problems << d->problems()->item(i)->text();
        texts = every_text(d);
        folders_box = d->folders_box() != nullptr;
        QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
    }));
    EXPECT_EQ(source, QStringLiteral("Chrome / Edge の CSV として読み込みました"));
    EXPECT_TRUE(counts.contains(QStringLiteral("ログイン 7 件"))) << counts.toStdString();
    ASSERT_EQ(rows.size(), std::size_t{ui::ForeignImportDialog::PREVIEW_ROWS});
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList{QStringLiteral("社内ポータル"), "taro",
                                              "https://portal.example.jp/login"}));
    EXPECT_EQ(rows[1][1], QStringLiteral("hanako"));
    EXPECT_EQ(more, QStringLiteral("ほか 2 件"));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("9 行目"))) << problems[0].toStdString();
    EXPECT_FALSE(folders_box);  // a browser's file has no folders
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains(QStringLiteral("Pw-Secret"))) << t.toStdString();
    // "キャンセル" writes nothing and says nothing.
    EXPECT_EQ(vault_bytes(), before);
    EXPECT_EQ(store().entries().size(), 2u);
    EXPECT_EQ(dialogs->calls.size(), 1u);  // the open dialog only
    EXPECT_TRUE(fs::exists(dir.path() / "chrome.csv"));
}

TEST_F(ForeignImportTest, TakingInImportsEveryLoginInOneSaveAndOffersToDeleteTheFile) {
    struct Case {
        const char* name;
        std::optional<bool> keep_ticked;  // the tick box when closed; nothing: as it came up
        bool file_gone;
    };
    for (const Case& c : {Case{"as it came up", std::nullopt, true},
                          Case{"left ticked", true, true}, Case{"unticked", false, false}}) {
        SCOPED_TRACE(c.name);
        load_lists(store(), Json::array({standard_entry("web", "Mail", "bob", "pw1")}));
        store().save();
        dialogs->calls.clear();
        auto& w = open_window(true);
        const std::string before = vault_bytes();
        const fs::path file = offer_file("chrome.csv", CHROME_CSV);
        if (c.keep_ticked) dialogs->check_answers.push_back(*c.keep_ticked);
        ASSERT_TRUE(import_with(w, take_in));

        EXPECT_EQ(store().entries().size(), 8u);
        const auto taro = entries_of_user("taro");
        ASSERT_EQ(taro.size(), 1u);
        EXPECT_EQ(taro[0]->text("password"), "Pw-Secret-1");
        EXPECT_EQ(w.tree_model()->rowCount(), 8);
        EXPECT_NE(vault_bytes(), before);  // saved

        const auto offers = dialogs->of_kind(Kind::info_with_check);
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_EQ(offers[0].title, QStringLiteral("完了"));
        EXPECT_TRUE(offers[0].text.startsWith(
            QStringLiteral("インポートが完了しました\n（新規 7 件、スキップ 0 件、上書き 0 件）")));
        EXPECT_TRUE(offers[0].text.contains(
            QStringLiteral("SSDでは削除しても内容が完全に消えるとは限りません")));
        EXPECT_EQ(offers[0].check_text, QStringLiteral("元のCSVファイルを削除する"));
        EXPECT_TRUE(offers[0].checked);
        EXPECT_EQ(fs::exists(file), !c.file_gone);
        EXPECT_TRUE(dialogs->of_kind(Kind::error).empty());
        window.reset();
    }
}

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
        shown = d->hidden_fields_label()->isVisible();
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
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString note = model->index(row, ui::EntryListModel::NOTE).data().toString();
        EXPECT_FALSE(note.contains(QStringLiteral("Hidden-"))) << note.toStdString();
    }
}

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
        if (d->folders_box() != nullptr) d->folders_box()->setChecked(true);
        after_tick =
            d->folder_places_label()->isVisible() ? d->folder_places_label()->text() : QString();
        take_in(d);
    }));
    EXPECT_EQ(before_tick, QStringLiteral("フォルダーの行き先: 仕事 → 仕事・業務、メール → "
                                          "メール・SNS、趣味 → 内容に合わせる"));
    EXPECT_EQ(after_tick, QStringLiteral("フォルダーの行き先: 仕事 → 仕事・業務、メール → "
                                         "メール・SNS、趣味 → 趣味"));
    EXPECT_EQ(entries_of_user("in-work").at(0)->text("category"), "work");
    EXPECT_EQ(entries_of_user("in-sns").at(0)->text("category"), "sns");
    QStringList labels;
    for (const Json& c : store().categories())
        labels << ui::qs(entry_text(c, "label"));
    EXPECT_EQ(labels.count(QStringLiteral("趣味")), 1);
    EXPECT_FALSE(labels.contains(QStringLiteral("仕事")));
    EXPECT_FALSE(labels.contains(QStringLiteral("メール")));
}

// A file of many folders is described in a line: the first ones where they go, then how many
// more; likewise the new categories once folders become categories. All of them are taken in.
TEST_F(ForeignImportTest, ManyFoldersAreListedFirstAndCountedAfter) {
    auto& w = open_window(true);
    constexpr std::size_t folders = ui::ForeignImportDialog::LISTED_FOLDERS + 3;
    std::string csv =
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
        "login_totp\n";
    QStringList places;
    QStringList created;
    for (std::size_t i = 0; i < folders; ++i) {
        const std::string folder = "棚" + std::to_string(i);
        csv += folder + ",,login,n,,,0,,many-" + std::to_string(i) + ",p,\n";
        if (i < ui::ForeignImportDialog::LISTED_FOLDERS) {
            places << ui::qs(folder) + QStringLiteral(" → ") + ui::qs(folder);
            created << ui::qs(folder);
        }
    }
    offer_file("bitwarden.csv", csv);
    QString places_text;
    QString created_text;
    ASSERT_TRUE(import_with(w, [&](ui::ForeignImportDialog* d) {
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
    EXPECT_EQ(entries_of_user("many-" + std::to_string(folders - 1)).size(), 1u);
    QStringList labels;
    for (const Json& c : store().categories())
        labels << ui::qs(entry_text(c, "label"));
    EXPECT_TRUE(labels.contains(ui::qs("棚" + std::to_string(folders - 1))));
}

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
            d->folders_box()->setChecked(true);
        }
        places = d->folder_places_label()->text();
        take_in(d);
    }));
    EXPECT_EQ(box, QStringLiteral("タグをカテゴリとして取り込む"));
    EXPECT_EQ(places, QStringLiteral("タグの行き先: 家族 → 家族、仕事 → 仕事・業務"));
    EXPECT_EQ(entries_of_user("tag-work").at(0)->text("category"), "work");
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
        const int app = combo->findData(QStringLiteral("app"));
        ASSERT_GE(app, 0);
        chosen_label = combo->itemText(app);
        combo->setCurrentIndex(app);
        shown = d->rows()->topLevelItem(0)->text(3);
        take_in(d);
    }));
    ASSERT_FALSE(fitting.isEmpty());
    EXPECT_EQ(fitting[0], QStringLiteral("内容に合わせる"));
    EXPECT_EQ(shown, chosen_label);  // the preview shows where the rows go
    std::size_t in_app = 0;
    for (const Entry& e : store().entries())
        in_app += e.text("category") == "app" ? 1 : 0;
    EXPECT_EQ(in_app, 7u);
    EXPECT_EQ(entries_of_user("taro").at(0)->text("category"), "app");
}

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
        dialogs->calls.clear();
        dialogs->open_answers.push_back(ui::qpath(dir.path() / "chrome.csv"));
        dialogs->check_answers.push_back(false);
        const std::string before = vault_bytes();
        int lines = 0;
        bool asked = false;
        when_up<ui::DuplicateDialog>(
            [&](ui::DuplicateDialog* d) {
                lines = d->list()->count();
                if (cancel) {
                    QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
                    return;
                }
                QTest::mouseClick(d->choices()->button(2), Qt::LeftButton);  // both
                QTest::mouseClick(d->import_button(), Qt::LeftButton);
            },
            &asked);
        ASSERT_TRUE(import_with(w, take_in));
        ASSERT_TRUE(asked);
        EXPECT_EQ(lines, 7);
        if (cancel) {
            EXPECT_EQ(store().entries().size(), 9u);
            EXPECT_EQ(vault_bytes(), before);
            EXPECT_TRUE(dialogs->of_kind(Kind::info_with_check).empty());
        } else {
            EXPECT_EQ(store().entries().size(), 16u);
            const auto offers = dialogs->of_kind(Kind::info_with_check);
            ASSERT_EQ(offers.size(), 1u);
            EXPECT_TRUE(offers[0].text.startsWith(QStringLiteral(
                "インポートが完了しました\n（新規 7 件、スキップ 0 件、上書き 0 件）")));
        }
    }
}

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
            first_choice.push_back(combo->currentIndex());
        }
        // Item i + 1 is column i.
        d->column_combos()[0]->setCurrentIndex(1);
        d->column_combos()[1]->setCurrentIndex(2);
        d->column_combos()[2]->setCurrentIndex(3);
        d->column_combos()[3]->setCurrentIndex(4);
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
    EXPECT_EQ(chosen_for("other_header.csv", "Alpha,Beta,Gamma,Epsilon\r\nx,y,z,w\r\n"),
              first_choice);
    EXPECT_NE(first_choice, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ForeignImportTest, CsvExportWarnsWritesLoginsAndSaysHowManyWereLeftOut) {
    auto& w = open_window(true);
    const fs::path target = dir.path() / "out.csv";
    dialogs->yes_no_answers.push_back(true);
    dialogs->save_answers.push_back(ui::qpath(target));
    bool seen = false;
    when_up<ui::ExportFormatDialog>(
        [](ui::ExportFormatDialog* d) { QTest::mouseClick(d->csv_button(), Qt::LeftButton); },
        &seen);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    ASSERT_TRUE(seen);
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
    EXPECT_TRUE(dialogs->calls[2].text.contains(QStringLiteral("カードと銀行口座の 1 件")))
        << dialogs->calls[2].text.toStdString();
    const std::string written = read_file(target);
    EXPECT_EQ(written.rfind("name,url,username,password,note\r\n", 0), 0u);
    EXPECT_NE(written.find("bob"), std::string::npos);
    EXPECT_EQ(written.find("4111111111111111"), std::string::npos);
}

}  // namespace
}  // namespace kiv::test
