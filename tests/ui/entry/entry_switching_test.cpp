// The entry dialog behind its widgets: field memory and cross-mapping when the category changes,
// the unsaved-changes question with its three answers, loading entries (with the fallbacks),
// the required-field warnings, the records stored for each set, and a failed vault write.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <filesystem>
#include <functional>

#include "app/data_file.h"
#include "ui/entry/entry_dialog_peer.h"
#include "ui/entry/entry_dialog_test_helpers.h"
#include "ui/entry/note_box.h"
#include "ui/support/input_fields.h"
#include "ui/support/member_names.h"

namespace kiv::test {
namespace {

using Kind = DialogCall::Kind;
using ui::YesNoCancel;

class EntrySwitchingTest : public EntryDialogFixture {};

TEST_F(EntrySwitchingTest, StandardToCardAndBackReturnsTheFirstValues) {
    auto& d = open_dialog("add", std::nullopt, "web");
    type("site", "example.com");
    type("user", "taro");
    type("password", "pw123");
    click_chip("card");
    EXPECT_EQ(text_of("holder"), "taro");
    EXPECT_EQ(text_of("card_number"), "pw123");
    for (const char* empty : {"card_brand", "expiry", "csc"})
        EXPECT_EQ(text_of(empty), "") << empty;
    // Whatever is typed in the card set meanwhile, the standard set gets its own values back.
    type("holder", "HANAKO");
    type("card_number", "4111");
    type("csc", "999");
    click_chip("web");
    EXPECT_EQ(text_of("site"), "example.com");
    EXPECT_EQ(text_of("user"), "taro");
    EXPECT_EQ(text_of("password"), "pw123");
    // And the card set remembers what was typed there.
    click_chip("card");
    EXPECT_EQ(text_of("holder"), "HANAKO");
    EXPECT_EQ(text_of("card_number"), "4111");
    EXPECT_EQ(text_of("csc"), "999");
    EXPECT_EQ(EntryDialogPeer::_field_cache(d).at("std").at("password"), "pw123");
}

TEST_F(EntrySwitchingTest, CardToBankCarriesHolderAndNumberOnly) {
    open_dialog("add", std::nullopt, "card");
    type("card_brand", "VISA");
    type("card_number", "4111222233334444");
    type("expiry", "12/30");
    type("holder", "TARO");
    type("csc", "123");
    click_chip("bank");
    EXPECT_EQ(text_of("bank_holder"), "TARO");
    EXPECT_EQ(text_of("account_number"), "4111222233334444");
    for (const char* empty : {"bank_name", "branch_name", "bank_type"})
        EXPECT_EQ(text_of(empty), "") << empty;
}

TEST_F(EntrySwitchingTest, OnlyAPasswordIsNotCarriedIntoTheBankSet) {
    auto& d = open_dialog("add", std::nullopt, "web");
    type("password", "secret");
    click_chip("bank");
    for (const auto& spec : ui::entry::field_specs("bank"))
        EXPECT_EQ(text_of(spec.key), "") << spec.key;
    EXPECT_EQ(d.field_mode(), "bank");
}

TEST_F(EntrySwitchingTest, CategoriesSharingASetKeepEveryValueAndTheNoteStays) {
    auto& d = open_dialog("add", std::nullopt, "web");
    type("site", "s");
    type("user", "u");
    EntryDialogPeer::_set_note(d, "a\nb\nc");
    click_chip("app");
    EXPECT_EQ(text_of("site"), "s");
    EXPECT_EQ(text_of("user"), "u");
    click_chip("bank");
    click_chip("card");
    EXPECT_EQ(EntryDialogPeer::_get_note(d), "a\nb\nc");
    EXPECT_EQ(d.note_box()->rows(), 3);
}

TEST_F(EntrySwitchingTest, MemoryWinsOverMappingAndMappingFillsOnlyBlankSets) {
    open_dialog("add", std::nullopt, "bank");
    type("bank_name", "B1");
    click_chip("web");
    EXPECT_EQ(text_of("site"), "B1");  // mapped into the blank standard set
    type("site", "own site");
    click_chip("card");  // nothing maps from site into the card set
    EXPECT_EQ(text_of("holder"), "");
    type("holder", "H");
    click_chip("bank");  // the bank set remembers its own values
    EXPECT_EQ(text_of("bank_name"), "B1");
    EXPECT_EQ(text_of("bank_holder"), "");
    click_chip("web");
    EXPECT_EQ(text_of("site"), "own site");
}

// Closing without a question, or with one, by what was done.
TEST_F(EntrySwitchingTest, CloseAsksOnlyWhenSomethingNonBlankChanged) {
    load_lists(store(), Json::array({standard_entry("web", "s", "u", "p", "note")}));
    struct Case {
        const char* name;
        bool edit;
        std::function<void(EntryDialogFixture&)> act;
        bool asks;
    };
    const std::vector<Case> cases{
        {"untouched add", false, [](EntryDialogFixture&) {}, false},
        {"typed and deleted", false,
         [](EntryDialogFixture& f) {
             f.type("site", "abc");
             f.type("site", "");
         },
         false},
        {"only spaces", false,
         [](EntryDialogFixture& f) {
             f.type("site", "   ");
             f.type("password", "\u3000");
         },
         false},
        {"note of spaces", false,
         [](EntryDialogFixture& f) { EntryDialogPeer::_set_note(*f.dlg, " \n "); }, false},
        {"category only (add)", false, [](EntryDialogFixture& f) { f.click_chip("sns"); }, false},
        {"category only (edit)", true, [](EntryDialogFixture& f) { f.click_chip("app"); }, false},
        {"untouched edit", true, [](EntryDialogFixture&) {}, false},
        {"typed", false, [](EntryDialogFixture& f) { f.type("user", "x"); }, true},
        {"note typed", false,
         [](EntryDialogFixture& f) { EntryDialogPeer::_set_note(*f.dlg, "memo"); }, true},
        {"edit changed", true, [](EntryDialogFixture& f) { f.type("password", "p2"); }, true},
        {"edit note trimmed same", true,
         [](EntryDialogFixture& f) { EntryDialogPeer::_set_note(*f.dlg, "  note \n"); }, false},
        // A visit to another set leaves mapped values there: closing then asks.
        {"visited set left with values", true,
         [](EntryDialogFixture& f) {
             f.click_chip("card");
             f.click_chip("web");
         },
         true},
    };
    for (const auto& c : cases) {
        dialogs->calls.clear();
        auto& d = c.edit ? open_dialog("edit", 0) : open_dialog("add");
        c.act(*this);
        dialogs->yes_no_cancel_answers.push_back(YesNoCancel::no);
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(dialog_gone()) << c.name;
        const auto asked = dialogs->of_kind(Kind::yes_no_cancel);
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u) << c.name;
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].title, "確認");
            EXPECT_EQ(asked[0].text, "保存されていない変更があります。保存しますか？");
        }
        dialogs->yes_no_cancel_answers.clear();
    }
    // Nothing was stored by any of them: the entry is as it was.
    ASSERT_EQ(store().entries().size(), 1u);
    EXPECT_EQ(store().entries()[0].to_json(), standard_entry("web", "s", "u", "p", "note"));
    EXPECT_EQ(saves, 0);
}

TEST_F(EntrySwitchingTest, TheThreeAnswersAndEveryWayToClose) {
    auto& d = open_dialog("add", std::nullopt, "web");
    type("site", "only site");
    // Cancel (and a box closed without an answer) keeps everything.
    dialogs->yes_no_cancel_answers = {YesNoCancel::cancel};
    EntryDialogPeer::_try_close(d);
    EXPECT_FALSE(dialog_gone());
    QTest::mouseClick(d.cancel_button(), Qt::LeftButton);  // empty queue: cancel
    d.close();                                             // the title bar's close button
    EXPECT_FALSE(dialog_gone());
    EXPECT_EQ(dialogs->of_kind(Kind::yes_no_cancel).size(), 3u);
    EXPECT_EQ(text_of("site"), "only site");

    // Yes with a required field missing: the warning, and the dialog stays with its values.
    dialogs->yes_no_cancel_answers = {YesNoCancel::yes};
    EntryDialogPeer::_try_close(d);
    EXPECT_FALSE(dialog_gone());
    const auto warnings = dialogs->of_kind(Kind::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "入力エラー");
    EXPECT_EQ(warnings[0].text, "サービス名・ユーザー名・パスワードは必須です。");
    EXPECT_EQ(warnings[0].owner, dlg.data());
    EXPECT_EQ(text_of("site"), "only site");
    EXPECT_EQ(d.cat_var(), "web");
    EXPECT_TRUE(store().entries().empty());

    // Yes with everything given: stored, on_save called, closed.
    type("user", "u");
    type("password", "p");
    dialogs->yes_no_cancel_answers = {YesNoCancel::yes};
    EntryDialogPeer::_try_close(d);
    EXPECT_TRUE(dialog_gone());
    ASSERT_EQ(store().entries().size(), 1u);
    EXPECT_EQ(store().entries()[0].value("site"), "only site");
    EXPECT_EQ(saves, 1);
}

TEST_F(EntrySwitchingTest, RequiredFieldWarningsLeaveEverythingAsItWas) {
    struct Case {
        std::string cat;
        QString text;
    };
    const std::vector<Case> cases{
        {"web", "サービス名・ユーザー名・パスワードは必須です。"},
        {"card", "カード番号・有効期限（MM/YY）・名義・CSC はすべて必須です。"},
        {"bank", "銀行名・支店名・口座番号は必須です。"},
    };
    auto& d = open_dialog();
    for (const auto& c : cases) {
        dialogs->calls.clear();
        click_chip(c.cat);
        const std::string first_key = ui::entry::field_specs(d.field_mode())[1].key;
        type(first_key, "partial");
        QTest::mouseClick(d.save_button(), Qt::LeftButton);
        ASSERT_EQ(dialogs->calls.size(), 1u) << c.cat;
        EXPECT_EQ(dialogs->calls[0].kind, Kind::warning);
        EXPECT_EQ(dialogs->calls[0].title, "入力エラー");
        EXPECT_EQ(dialogs->calls[0].text, c.text);
        EXPECT_EQ(text_of(first_key), "partial");
        EXPECT_EQ(d.cat_var(), c.cat);
    }
    EXPECT_FALSE(dialog_gone());
    EXPECT_TRUE(store().entries().empty());
    EXPECT_EQ(saves, 0);
}

TEST_F(EntrySwitchingTest, SavesAStandardLoginWithTheSelectedKeyAndUntrimmedPassword) {
    auto& d = open_dialog("add", std::nullopt, "sns");
    type("site", "  mail.example  ");
    type("user", " me ");
    type("password", " ");
    EntryDialogPeer::_set_note(d, "\n first\nsecond \n\n");
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
    EXPECT_TRUE(dialog_gone());
    ASSERT_EQ(store().entries().size(), 1u);
    const Json e = store().entries()[0].to_json();
    EXPECT_EQ(keys_of(e), (std::vector<std::string>{"category", "site", "user", "password", "note",
                                                    "updated"}));
    EXPECT_EQ(e["category"], "sns");
    EXPECT_EQ(e["site"], "mail.example");
    EXPECT_EQ(e["user"], "me");
    EXPECT_EQ(e["password"], " ");
    EXPECT_EQ(e["note"], "first\nsecond");
    EXPECT_EQ(saves, 1);
    // Written to the vault file: a fresh store reads it back.
    PasswordStore other;
    ASSERT_TRUE(other.login(MASTER));
    EXPECT_EQ(other.entries(), store().entries());
}

TEST_F(EntrySwitchingTest, SavesCardAndBankRecordsWithDerivedMembers) {
    auto& d = open_dialog("add", std::nullopt, "card");
    type("card_brand", "JCB");
    type("card_number", "123");
    type("expiry", "01/29");
    type("holder", "TARO");
    type("csc", "555");
    ASSERT_TRUE(EntryDialogPeer::_save(d));
    ASSERT_TRUE(dialog_gone());
    auto& d2 = open_dialog("add", std::nullopt, "bank");
    type("bank_name", "みずほ銀行");
    type("branch_name", "渋谷支店");
    type("account_number", "7654321");
    type("bank_type", "普通");
    ASSERT_TRUE(EntryDialogPeer::_save(d2));
    ASSERT_TRUE(dialog_gone());
    ASSERT_EQ(store().entries().size(), 2u);
    const Json card = store().entries()[0].to_json();
    EXPECT_EQ(card["site"], "JCB ••••123");
    EXPECT_EQ(card["user"], "TARO");
    EXPECT_EQ(card["password"], "");
    EXPECT_EQ(card["expiry_mm_yy"], "01/29");
    EXPECT_EQ(keys_of(card).back(), "updated");
    const Json bank = store().entries()[1].to_json();
    EXPECT_EQ(bank["site"], "みずほ銀行");
    EXPECT_EQ(bank["user"], "渋谷支店 ／ 7654321");
    EXPECT_EQ(bank["bank_deposit_type"], "普通");
    EXPECT_EQ(bank["bank_holder"], "");
    // The other sets' remembered values are not stored.
    EXPECT_FALSE(bank.contains("card_number"));
}

TEST_F(EntrySwitchingTest, EditingOpensWithFallbacksAndTheRecordReplacesTheEntryWhole) {
    Json moved = standard_entry("card", "site", "holder name", "4111000011112222");
    moved["imported_extra"] = "x";
    Json card = card_entry("4111111111111234", "TARO");
    card["note"] = "l1\nl2\nl3";
    load_lists(store(), Json::array({moved, card, standard_entry("bank", "Bank S", "acc-1", "")}));

    // A standard record sitting in the card category.
    auto& d = open_dialog("edit", 0);
    EXPECT_EQ(d.cat_var(), "card");
    EXPECT_EQ(text_of("card_number"), "4111000011112222");
    EXPECT_EQ(text_of("holder"), "holder name");
    QTest::mouseClick(d.save_button(), Qt::LeftButton);  // expiry and CSC are still needed
    EXPECT_EQ(dialogs->of_kind(Kind::warning).size(), 1u);
    type("expiry", "02/28");
    type("csc", "000");
    ASSERT_TRUE(EntryDialogPeer::_save(d));
    ASSERT_TRUE(dialog_gone());
    EXPECT_FALSE(store().entries()[0].contains("imported_extra"));
    EXPECT_EQ(store().entries()[0].value("site"), "カード ••••2222");

    // A card entry switched to a login category: holder and number come in, site is typed.
    auto& d2 = open_dialog("edit", 1);
    EXPECT_EQ(EntryDialogPeer::_get_note(d2), "l1\nl2\nl3");
    EXPECT_EQ(d2.note_box()->rows(), 3);
    click_chip("web");
    EXPECT_EQ(text_of("user"), "TARO");
    EXPECT_EQ(text_of("password"), "4111111111111234");
    EXPECT_EQ(text_of("site"), "");
    EXPECT_FALSE(EntryDialogPeer::_save(d2));
    type("site", "now a login");
    ASSERT_TRUE(EntryDialogPeer::_save(d2));
    ASSERT_TRUE(dialog_gone());
    const Json e = store().entries()[1].to_json();
    EXPECT_EQ(keys_of(e), (std::vector<std::string>{"category", "site", "user", "password", "note",
                                                    "updated"}));
    EXPECT_EQ(e["category"], "web");
    EXPECT_NE(e["updated"], "2024-01-01 10:00");

    // A standard record in the bank category: site as bank name, user as account number.
    auto& d3 = open_dialog("edit", 2);
    EXPECT_EQ(d3.field_mode(), "bank");
    EXPECT_EQ(text_of("bank_name"), "Bank S");
    EXPECT_EQ(text_of("account_number"), "acc-1");
    EXPECT_EQ(text_of("branch_name"), "");
    EXPECT_EQ(store().entries().size(), 3u);
}

TEST_F(EntrySwitchingTest, ValuesLongerThanQtsDefaultFieldLimitSurviveAnEdit) {
    // As an import can bring them: no field may cut them when another value is edited.
    const std::string site = std::string(LONG_TEXT_LENGTH, 's') + "-end";
    const std::string password = std::string(LONG_TEXT_LENGTH, 'p') + "-end";
    load_lists(store(), Json::array({standard_entry("web", site, "u", password)}));
    auto& d = open_dialog("edit", 0);
    EXPECT_EQ(text_of("password").size(), static_cast<qsizetype>(password.size()));
    type("user", "u2");
    ASSERT_TRUE(EntryDialogPeer::_save(d));
    const Entry& saved = store().entries()[0];
    EXPECT_EQ(saved.value("user"), "u2");
    EXPECT_EQ(saved.text("site").size(), site.size());
    EXPECT_TRUE(saved.text("site") == site);
    EXPECT_EQ(saved.text("password").size(), password.size());
    EXPECT_TRUE(saved.text("password") == password);
}

TEST_F(EntrySwitchingTest, ANoteTheUserDidNotEditIsSavedExactlyAsLoaded) {
    // What the text widget would give back changed: a no-break space, the line and paragraph
    // separators, CR and CR LF.
    const std::string note = "a\u00a0b\u2028c\u2029d\re\r\nf";
    load_lists(store(), Json::array({standard_entry("web", "s", "u", "p", note)}));
    auto& d = open_dialog("edit", 0);
    type("user", "u2");
    click_chip("sns");  // the note is carried through a switch of category
    ASSERT_TRUE(EntryDialogPeer::_save(d));
    ASSERT_TRUE(dialog_gone());
    EXPECT_EQ(store().entries()[0].value("note"), note);

    // Once edited, every character stays as it stands in the box; the breaks between its lines
    // (CR, CR LF and U+2029 made such breaks when the note was loaded) are saved as LF.
    auto& d2 = open_dialog("edit", 0);
    d2.note_box()->moveCursor(QTextCursor::End);
    d2.note_box()->insertPlainText(QStringLiteral("g"));
    ASSERT_TRUE(EntryDialogPeer::_save(d2));
    EXPECT_EQ(store().entries()[0].value("note"), "a\u00a0b\u2028c\nd\ne\nfg");
}

// What the user types or pastes into the note is what is saved, character for character.
TEST_F(EntrySwitchingTest, ANoteIsSavedAsTypedOrPasted) {
    const auto press = [](QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(w, &up);
    };
    const auto paste = [](ui::NoteBox* box, QMimeData* data) {
        QGuiApplication::clipboard()->setMimeData(data);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    };
    struct Case {
        const char* name;
        std::function<void(ui::NoteBox*)> input;
        std::string saved;
        int rows;
    };
    const std::vector<Case> cases = {
        {"no-break space typed",
         [&](ui::NoteBox* box) {
             QTest::keyClicks(box, QStringLiteral("10"));
             press(box, Qt::Key_nobreakspace, Qt::NoModifier, QStringLiteral("\u00a0"));
             QTest::keyClicks(box, QStringLiteral("km"));
         },
         "10\u00a0km", 2},
        {"plain text pasted",
         [&](ui::NoteBox* box) {
             auto* data = new QMimeData;
             data->setText(QStringLiteral("PIN\u00a01234\u2028\ufffc\u3000end"));
             paste(box, data);
         },
         "PIN\u00a01234\u2028\ufffc\u3000end", 2},
        {"markup pasted: its plain text",
         [&](ui::NoteBox* box) {
             auto* data = new QMimeData;
             data->setData(QStringLiteral("text/markdown"), "**bold** ![logo](logo.png)");
             data->setHtml(QStringLiteral("<b>bold</b> <img src=\"logo.png\">"));
             data->setText(QStringLiteral("bold\u00a0logo"));
             paste(box, data);
         },
         "bold\u00a0logo", 2},
        {"Return, with Shift or without, starts a line",
         [&](ui::NoteBox* box) {
             QTest::keyClicks(box, QStringLiteral("a"));
             QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
             QTest::keyClicks(box, QStringLiteral("b"));
             QTest::keyClick(box, Qt::Key_Return);
             QTest::keyClicks(box, QStringLiteral("c"));
             QTest::keyClick(box, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
             QTest::keyClicks(box, QStringLiteral("d"));
         },
         "a\nb\nc\nd", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_lists(store(), Json::array({standard_entry("web", "s", "u", "p")}));
        auto& d = open_dialog("edit", 0);
        ui::NoteBox* box = d.note_box();
        box->setFocus();
        c.input(box);
        EXPECT_EQ(box->rows(), c.rows);
        ASSERT_TRUE(EntryDialogPeer::_save(d));
        ASSERT_TRUE(dialog_gone());
        EXPECT_EQ(store().entries()[0].value("note"), c.saved);
    }
}

TEST_F(EntrySwitchingTest, TextCopiedFromTheNoteKeepsItsCharacters) {
    auto& d = open_dialog();
    EntryDialogPeer::_set_note(d, QStringLiteral("a\u00a0b\nc"));
    d.note_box()->selectAll();
    d.note_box()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\u00a0b\nc"));
}

TEST_F(EntrySwitchingTest, EntryWithoutACategoryOpensInTheFallback) {
    load_lists(store(), Json::array({standard_entry("", "nocat", "u", "p")}));
    auto& d = open_dialog("edit", 0);
    EXPECT_EQ(d.cat_var(), "other");
    EXPECT_TRUE(d.cat_btns().at("other").chip->isChecked());
    EXPECT_EQ(text_of("site"), "nocat");
}

TEST_F(EntrySwitchingTest, FailedVaultWriteShowsTheReasonKeepsTheDialogAndARetrySaves) {
    auto& d = open_dialog("add", std::nullopt, "web");
    type("site", "s");
    type("user", "u");
    type("password", "p");
    EntryDialogPeer::_set_note(d, "memo");
    TempDir dir;
    app::DATA_FILE = dir / "missing-folder" / "vault.dat";
    EXPECT_FALSE(EntryDialogPeer::_save(d));
    const auto errors = dialogs->of_kind(Kind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "エラー");
    EXPECT_TRUE(errors[0].text.startsWith("データファイルを保存できませんでした。\n"));
    EXPECT_GT(errors[0].text.size(), QString("データファイルを保存できませんでした。\n").size());
    EXPECT_FALSE(dialog_gone());
    EXPECT_EQ(text_of("site"), "s");
    EXPECT_EQ(text_of("password"), "p");
    EXPECT_EQ(EntryDialogPeer::_get_note(d), "memo");
    EXPECT_EQ(d.cat_var(), "web");
    // The store has taken the entry back: nothing for the list behind to show.
    EXPECT_TRUE(store().entries().empty());
    EXPECT_EQ(saves, 0);

    // Once the vault can be written again, "保存" stores the entry once.
    app::DATA_FILE = shared_vault_path();
    type("user", "u2");
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
    EXPECT_TRUE(dialog_gone());
    ASSERT_EQ(store().entries().size(), 1u);
    EXPECT_EQ(store().entries()[0].value("user"), "u2");
    EXPECT_EQ(saves, 1);
    PasswordStore other;
    ASSERT_TRUE(other.login(MASTER));
    EXPECT_EQ(other.entries().size(), 1u);
}

// An edit whose "保存" failed, closed with "キャンセル" and "いいえ": the list shows what the vault
// file holds all along, the file is untouched, a later save of another change writes none of the
// edit, and a lock loses nothing the file holds.
TEST_F(EntrySwitchingTest, NoAfterAFailedSaveLeavesTheListAsTheFileHoldsIt) {
    load_lists(store(), Json::array({standard_entry("web", "kept", "u", "pw-kept"),
                                     standard_entry("web", "other", "u")}));
    store().save();
    auto& w = open_window(/*show=*/true);
    select_row(w, 0);
    MainWindowPeer::open_detail(w);
    dlg = find_top_level<ui::EntryDialog>();
    ASSERT_FALSE(dlg.isNull());
    type("site", "declined");
    const std::string file_before = read_file(shared_vault_path());
    // The vault's folder refuses the write.
    std::filesystem::path blocker = shared_vault_path();
    blocker += ".tmp";
    std::filesystem::create_directories(blocker);
    QTest::mouseClick(dlg->save_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->of_kind(Kind::error).size(), 1u);
    ASSERT_FALSE(dialog_gone());
    EXPECT_EQ(text_of("site"), "declined");
    EXPECT_EQ(column_texts(w, 1), (std::vector<QString>{"kept", "other"}));

    dialogs->yes_no_cancel_answers = {YesNoCancel::no};
    QTest::mouseClick(dlg->cancel_button(), Qt::LeftButton);
    const auto asked = dialogs->of_kind(Kind::yes_no_cancel);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("保存されていない変更があります。保存しますか？"));
    EXPECT_TRUE(dialog_gone());
    EXPECT_EQ(column_texts(w, 1), (std::vector<QString>{"kept", "other"}));
    std::filesystem::remove_all(blocker);
    EXPECT_EQ(read_file(shared_vault_path()), file_before);

    // Another change saved afterwards writes the list as shown, without the declined edit.
    select_row(w, 1);
    dialogs->yes_no_answers.push_back(true);
    MainWindowPeer::delete_entry(w);
    EXPECT_EQ(column_texts(w, 1), (std::vector<QString>{"kept"}));
    w._auto_lock();
    ASSERT_TRUE(store().login(MASTER));
    ASSERT_EQ(store().entries().size(), 1u);
    EXPECT_EQ(store().entries()[0].text("site"), "kept");
    EXPECT_EQ(store().entries()[0].text("password"), "pw-kept");
}

TEST_F(EntrySwitchingTest, TypedTextsAreEmptiedWhenTheDialogCloses) {
    auto& d = open_dialog("add", std::nullopt, "web");
    type("password", "top-secret");
    click_chip("card");
    type("csc", "123");
    QPointer<QLineEdit> csc = d.field("csc");
    dialogs->yes_no_cancel_answers = {YesNoCancel::no};
    EntryDialogPeer::_try_close(d);
    // Emptied at once, before the deferred deletion.
    ASSERT_FALSE(csc.isNull());
    EXPECT_EQ(csc->text(), "");
    EXPECT_TRUE(EntryDialogPeer::_field_cache(d).empty());
    EXPECT_EQ(EntryDialogPeer::_get_note(d), "");
    EXPECT_TRUE(dialog_gone());
}

}  // namespace
}  // namespace kiv::test
