// The export and import flows of the main window, driven offscreen through the dialog seam: the
// format chooser, both exports with their dialogs and texts, write failures, the import with its
// password, failures, the duplicate dialog and its three policies, and every cancel point.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "app/data_file.h"
#include "app/paths.h"
#include "ui/common/qt_text.h"
#include "ui/main/category_row.h"
#include "ui/main/duplicate_dialog.h"
#include "ui/main/export_flow.h"
#include "ui/main/export_flow_peer.h"
#include "ui/main/export_format_dialog.h"
#include "ui/main/import_flow.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/widgets/choice_buttons.h"
#include "ui/widgets/wrap_label.h"
#include "vault/transfer/export_import.h"

namespace kiv::test {
namespace {

using Kind = DialogCall::Kind;
namespace fs = std::filesystem;

// Has to run before the click that opens the chooser, since the tests read the results right after
// that click. The parameter is a pointer to one of the dialog's button getters, so one helper
// serves all its buttons. It is captured by value because the callback can run after this function
// has returned.
void choose_format(QPushButton* (ui::ExportFormatDialog::*button)() const) {
    when_up<ui::ExportFormatDialog>(
        [button](ui::ExportFormatDialog* d) { QTest::mouseClick((d->*button)(), Qt::LeftButton); });
}

const QString ENCRYPTED_PROMPT = QStringLiteral(
    "このバックアップファイルを守るパスワードを決めてください。\n（マスターパスワードと同じでも構い"
    "ません。\n"
    "\u3000インポートするときに、ここで決めたパスワードが必要です）");
const QString CONFIRM_PROMPT = QStringLiteral("確認のため、もう一度入力してください");
const QString PLAIN_WARNING = QStringLiteral(
    "平文（暗号化なし）で保存すると、このファイルを開いた人は\nすべてのIDとパスワードを読むことがで"
    "きます。\n\n"
    "保存先の管理に十分注意してください。\nクラウドストレージやメール添付での送信は避けてください。"
    "\n\n"
    "本当に平文で保存しますか？");

// The argument order is new, skipped, overwritten, and each arg() fills the lowest placeholder
// left. So done_text(1, 2, 0) ends in "新規 1 件、スキップ 2 件、上書き 0 件".
QString done_text(int added, int skipped, int overwritten) {
    return QStringLiteral("インポートが完了しました\n（新規 %1 件、スキップ %2 件、上書き %3 件）")
        .arg(added)
        .arg(skipped)
        .arg(overwritten);
}

// Gives each test a vault with two logins and one card, and a separate folder for export and
// import files. The vault file is not in that folder, so an empty folder after a cancelled export
// proves that no file was left there.
class ExportImportTest : public MainWindowFixture {
protected:
    // The base fixture is set up first because store() comes from it. The save at the end puts the
    // three entries on disk, so that vault_bytes() has a state to compare with.
    void SetUp() override {
        MainWindowFixture::SetUp();
        load_lists(store(), Json::array({standard_entry("web", "Mail", "bob", "pw1"),
                                         standard_entry("app", "Chat", "ann", "pw2"),
                                         card_entry("4111111111111111", "TARO")}));
        store().save();
    }
    // Reads the file and not the store, so comparing two results shows whether an import or export
    // touched the vault on disk.
    std::string vault_bytes() const { return read_file(shared_vault_path()); }
    // Builds a path and creates nothing. A name such as "missing-folder/x.json" therefore leads to
    // a folder that isn't there, which the write failure test needs.
    QString out(const std::string& name) const { return ui::qpath(dir / name); }
    // Writes `entries` as a plain export file and returns its path.
    QString plain_file(const Json& entries, const std::string& name = "in.json") const {
        write_file(dir / name, export_import::plain_export_bytes(entry_list_from_json(entries)));
        return out(name);
    }
    // The file name is fixed, so a second call in the same test replaces the first file. Tests
    // that need two encrypted files at once have to write one of them under another name.
    QString encrypted_file(const Json& entries, const std::string& password) const {
        write_file(dir / "in_enc.json",
                   export_import::encrypted_export_bytes(entry_list_from_json(entries), password));
        return out("in_enc.json");
    }
    // The flow has run to its end when the click returns. The scripted answers and any when_up
    // callback must be in place before this call.
    void run_import(ui::MainWindow& w) { QTest::mouseClick(w.import_button(), Qt::LeftButton); }
    // Returns the names in the store's order, so comparing the list also checks where an entry
    // ended up. The fixture's card, whose number ends in 1111, shows up as "VISA ••••1111".
    std::vector<std::string> sites() {
        std::vector<std::string> s;
        for (const Entry& e : store().entries())
            s.push_back(e.text("site"));
        return s;
    }

    TempDir dir;
};

// --- export ---------------------------------------------------------------------------------

TEST_F(ExportImportTest, ChooserLooksAsSpecifiedAndItsCloseButtonExportsNothing) {
    auto& w = open_window(/*show=*/true);
    // The values are copied out while the chooser is up, because it is gone once the click below
    // returns. The checks then work on the copies.
    bool seen = false;
    QString title;
    QStringList texts;
    QSize size;
    bool fixed = false;
    when_up<ui::ExportFormatDialog>(
        [&](ui::ExportFormatDialog* d) {
            title = d->windowTitle();
            for (auto* b : {d->encrypted_button(), d->plain_button(), d->cancel_button()})
                texts << b->text();
            size = d->size();
            // Equal minimum and maximum sizes mean that the user can't resize the dialog.
            fixed = d->minimumSize() == d->maximumSize();
            EXPECT_TRUE(d->isModal());
            d->close();  // the window frame's close button
        },
        &seen);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    // Stops here if the chooser never came up, since the copied values would then still be the
    // defaults they started with.
    ASSERT_TRUE(seen);
    EXPECT_EQ(title, QStringLiteral("エクスポート形式の選択"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("🔒 暗号化して保存（推奨）"),
                                  QStringLiteral("⚠ 平文で保存（暗号化なし）"),
                                  QStringLiteral("キャンセル")}));
    EXPECT_GE(size.width(), 360);
    EXPECT_GE(size.height(), 200);
    EXPECT_TRUE(fixed);
    // The chooser is a real widget and isn't recorded in calls. An empty list means that no
    // prompt, file dialog or message followed the close.
    EXPECT_TRUE(dialogs->calls.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_EQ(find_top_level<ui::ExportFormatDialog>(), nullptr);
}

// Calls the chooser step alone through the peer, without the prompts that would follow a click on
// the export button. The answers are the strings "encrypted" and "plain", and cancel gives no
// value at all, not an empty string.
TEST_F(ExportImportTest, ChooserAnswers) {
    auto& w = open_window(true);
    ui::ExportFlow flow(w);
    choose_format(&ui::ExportFormatDialog::encrypted_button);
    EXPECT_EQ(ExportFlowPeer::_ask_export_format(flow), std::optional<std::string>("encrypted"));
    choose_format(&ui::ExportFormatDialog::plain_button);
    EXPECT_EQ(ExportFlowPeer::_ask_export_format(flow), std::optional<std::string>("plain"));
    choose_format(&ui::ExportFormatDialog::cancel_button);
    EXPECT_EQ(ExportFlowPeer::_ask_export_format(flow), std::nullopt);
}

TEST_F(ExportImportTest, EncryptedExportAsksTwiceSavesAndTellsWhere) {
    auto& w = open_window(true);
    const QString path = out("passwords_backup.json");
    // The answers are used up in order, one for the password and one for its confirmation. They
    // must be equal for the flow to reach the file dialog.
    dialogs->masked_answers = {"export pw", "export pw"};
    dialogs->save_answers.push_back(path);
    choose_format(&ui::ExportFormatDialog::encrypted_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);

    // The whole conversation is password, confirmation, file dialog, message. This is an ASSERT
    // because the lines below index into the list and would read past its end if a step were
    // missing.
    ASSERT_EQ(dialogs->calls.size(), 4u);
    const DialogCall& prompt = dialogs->calls[0];
    EXPECT_EQ(prompt.kind, Kind::masked);
    EXPECT_EQ(prompt.title, QStringLiteral("バックアップの保護"));
    EXPECT_EQ(prompt.text, ENCRYPTED_PROMPT);
    EXPECT_EQ(prompt.owner.data(), static_cast<QWidget*>(&w));
    const DialogCall& again = dialogs->calls[1];
    EXPECT_EQ(again.kind, Kind::masked);
    EXPECT_EQ(again.title, QStringLiteral("バックアップの保護"));
    EXPECT_EQ(again.text, CONFIRM_PROMPT);
    EXPECT_EQ(again.owner.data(), static_cast<QWidget*>(&w));
    const DialogCall& save = dialogs->calls[2];
    EXPECT_EQ(save.kind, Kind::save_file);
    EXPECT_EQ(save.title, QStringLiteral("エクスポート先"));
    EXPECT_EQ(save.file_request.initial_file, QStringLiteral("passwords_backup.json"));
    EXPECT_EQ(save.file_request.default_extension, QStringLiteral(".json"));
    // The proposed folder is the one that holds the vault file, not the folder of the answer given
    // above.
    EXPECT_EQ(save.file_request.initial_dir, ui::qpath(shared_vault_path().parent_path()));
    EXPECT_TRUE(save.file_request.confirm_overwrite);  // no question of the flow's own
    ASSERT_EQ(save.file_request.types.size(), 1u);
    EXPECT_EQ(save.file_request.types[0].label, QStringLiteral("JSONファイル"));
    EXPECT_EQ(save.file_request.types[0].pattern, QStringLiteral("*.json"));
    const DialogCall& done = dialogs->calls[3];
    EXPECT_EQ(done.kind, Kind::info);
    EXPECT_EQ(done.title, QStringLiteral("完了"));
    EXPECT_EQ(done.text,
              QStringLiteral("エクスポートしました:\n%1\n\nこのファイルは暗号化されています。\n"
                             "インポート時に先ほどのパスワードが必要です。")
                  .arg(path));

    // The file is complete: it opens with that password and holds the entries as stored.
    ASSERT_TRUE(is_encrypted_export_file(ui::to_path(path)));
    // Reading the file back with the import's own parser proves more than its presence: the
    // password typed in the prompts opens it, and the content equals the store's entries as JSON.
    EXPECT_EQ(export_import::parse_import_file(ui::to_path(path), Secret(std::string("export pw"))),
              to_json(store().entries()));
    EXPECT_THROW(export_import::parse_import_file(ui::to_path(path), Secret(std::string("other"))),
                 ImportError);
}

TEST_F(ExportImportTest, EveryCancelOfTheEncryptedExportWritesNothing) {
    // In passwords, no value stands for a cancelled prompt and an empty string for a prompt
    // confirmed with nothing typed. Both must end the flow in the same way. The field prompts
    // counts the masked prompts expected before that end.
    struct Case {
        const char* name;
        std::deque<std::optional<std::string>> passwords;
        std::size_t prompts;
        bool save_dialog_expected;
    };
    // The cases follow the flow step by step. An empty confirmation gives two prompts and no file
    // dialog, so 2 calls in all. With both passwords equal the file dialog comes as well, which
    // makes 3.
    const Case cases[] = {
        {"prompt cancelled", {std::nullopt}, 1, false},
        {"empty password", {std::string()}, 1, false},
        {"confirmation cancelled", {std::string("pw"), std::nullopt}, 2, false},
        {"confirmation empty", {std::string("pw"), std::string()}, 2, false},
        {"file dialog cancelled", {std::string("pw"), std::string("pw")}, 2, true},
    };
    auto& w = open_window(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->calls.clear();
        // Assigned and not appended, so answers that an earlier case left unused can't slip into
        // this one.
        dialogs->masked_answers = c.passwords;
        dialogs->save_answers = {std::nullopt};
        choose_format(&ui::ExportFormatDialog::encrypted_button);
        QTest::mouseClick(w.export_button(), Qt::LeftButton);
        EXPECT_EQ(dialogs->of_kind(Kind::masked).size(), c.prompts);
        EXPECT_EQ(dialogs->of_kind(Kind::save_file).size(), c.save_dialog_expected ? 1u : 0u);
        // The total equals the prompts plus the file dialog, which leaves no room for a message:
        // cancelling is silent.
        EXPECT_EQ(dialogs->calls.size(), c.prompts + (c.save_dialog_expected ? 1u : 0u));
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
    // The chooser's own cancel button: not even the prompt.
    dialogs->calls.clear();
    choose_format(&ui::ExportFormatDialog::cancel_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->calls.empty());
}

// A typing error in either prompt would make the backup impossible to open: two passwords that
// differ (in a letter's case, by a trailing space, by a character) are reported, and nothing is
// asked or written after that.
TEST_F(ExportImportTest, TwoDifferentExportPasswordsAreReportedAndNothingIsWritten) {
    auto& w = open_window(true);
    // Compared with the first answer "export pw", these differ by a capital letter, a trailing
    // space, a missing character and an added one. A comparison that trimmed blanks or ignored
    // case would let one of the first two through.
    for (const char* second : {"Export pw", "export pw ", "export p", "export pw2"}) {
        SCOPED_TRACE(second);
        dialogs->calls.clear();
        dialogs->masked_answers = {std::string("export pw"), std::string(second)};
        // An answer for the file dialog is ready on purpose. If the flow went on after the
        // mismatch, it would write this file and the checks below would notice.
        dialogs->save_answers = {out("never.json")};
        choose_format(&ui::ExportFormatDialog::encrypted_button);
        QTest::mouseClick(w.export_button(), Qt::LeftButton);
        // Both prompts come before the warning, so the passwords are compared only after the
        // second has been entered.
        ASSERT_EQ(dialogs->calls.size(), 3u);
        const DialogCall& told = dialogs->calls[2];
        EXPECT_EQ(told.kind, Kind::warning);
        EXPECT_EQ(told.title, QStringLiteral("入力エラー"));
        EXPECT_EQ(told.text,
                  QStringLiteral("2回入力したパスワードが一致しませんでした。\n"
                                 "エクスポートはしていません。もう一度やり直してください。"));
        EXPECT_EQ(told.owner.data(), static_cast<QWidget*>(&w));
        EXPECT_TRUE(dialogs->of_kind(Kind::save_file).empty());
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

// Turns the folders into one string, so a single comparison covers their number, their order and
// their names.
std::string joined(const QStringList& folders) {
    return folders.join(QStringLiteral(" | ")).toStdString();
}

// The start folder of each file dialog, in this order: the encrypted export, the plain one, the
// CSV, the import. Every export is cancelled in its file dialog.
std::string start_folders(ui::MainWindow& w, ScriptedDialogs& dialogs) {
    // Cleared first, because the loop below collects the folders from all the calls recorded
    // since. A second run in the same test would otherwise return the first run's folders too.
    dialogs.calls.clear();
    dialogs.masked_answers = {std::string("pw"), std::string("pw")};
    choose_format(&ui::ExportFormatDialog::encrypted_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    // These two exports write without encryption. A yes is queued for each pass, since the plain
    // export's warning would otherwise end the flow before its file dialog. No file answer is
    // queued, which counts as a cancel.
    for (auto button :
         {&ui::ExportFormatDialog::plain_button, &ui::ExportFormatDialog::csv_button}) {
        dialogs.yes_no_answers = {true};
        choose_format(button);
        QTest::mouseClick(w.export_button(), Qt::LeftButton);
    }
    QTest::mouseClick(w.import_button(), Qt::LeftButton);
    QStringList folders;
    // Prompts and questions are recorded in the same list but have no start folder, so only the
    // save and open dialogs are taken. A full run gives four folders.
    for (const DialogCall& c : dialogs.calls) {
        if (c.kind == Kind::save_file || c.kind == Kind::open_file)
            folders << c.file_request.initial_dir;
    }
    return joined(folders);
}

// Asks Qt at each call and keeps nothing, so a changed HOME can take effect between two calls.
fs::path standard_folder(QStandardPaths::StandardLocation location) {
    return ui::to_path(QStandardPaths::writableLocation(location));
}

// True when `inner` is `outer` or lies inside it, by their names.
bool lies_in(const fs::path& inner, const fs::path& outer) {
    // Works on the path text alone, so neither folder has to exist. With outer "/h", inner
    // "/h/Documents" gives "Documents" and "/h" gives ".", both true, while "/x" gives "../x",
    // which is false. An empty result, as for a relative path against an absolute one, counts as
    // false.
    const fs::path rel = inner.lexically_normal().lexically_relative(outer.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

// The encrypted export and the import start in the vault file's folder (in Documents when that
// folder is gone); the files without encryption in the Documents folder, since the vault's
// folder is often a synced one.
TEST_F(ExportImportTest, FileDialogsStartInTheVaultsFolderButPlainFilesInDocuments) {
    const fs::path documents = standard_folder(QStandardPaths::DocumentsLocation);
    // The folder is created only when it lies in the home folder that home_dir() names. A
    // Documents folder anywhere else is left as it is, and if it doesn't exist the test is
    // skipped.
    if (lies_in(documents, home_dir())) fs::create_directories(documents);
    if (!fs::is_directory(documents)) GTEST_SKIP() << "no Documents folder";
    auto& w = open_window(true);
    const QString vault_folder = ui::qpath(shared_vault_path().parent_path());
    const QString in_documents = ui::qpath(documents);
    EXPECT_EQ(start_folders(w, *dialogs),
              joined({vault_folder, in_documents, in_documents, vault_folder}));

    // The second half checks the fallback. The folder of the default data file is created so that
    // it can be proposed, while "removed-folder" is never made. The encrypted export and the
    // import then move to the default file's folder, and the two unencrypted exports stay in
    // Documents.
    const fs::path first_start_folder = app::paths().DEFAULT_DATA_FILE.parent_path();
    fs::create_directories(first_start_folder);
    app::DATA_FILE = dir / "removed-folder" / "vault.dat";
    const QString in_first_start_folder = ui::qpath(first_start_folder);
    EXPECT_EQ(start_folders(w, *dialogs),
              joined({in_first_start_folder, in_documents, in_documents, in_first_start_folder}));
}

// A file without encryption is proposed in Documents, else in Downloads, whichever is there and
// lies apart from the vault's folder: neither that folder, nor one that holds it, nor one inside
// it. A vault kept in the home folder itself ties only that folder (no sync service keeps a whole
// home folder). When neither fits, the home folder.
TEST_F(ExportImportTest, PlainFilesAreNeverProposedInOrAroundTheVaultsFolder) {
    struct Case {
        const char* name;
        std::string vault;      // below the home folder; "" for the shared vault, apart from it
        std::string documents;  // below the home folder, as the desktop's user folders name it
        bool documents_there;
        bool downloads_there;
        std::string expected;  // below the home folder; "" for the home folder itself
    };
    // With the vault in "OneDrive" and Documents at "OneDrive/ドキュメント", Documents lies inside the
    // vault's folder, so Downloads is expected. With the vault directly in the home folder,
    // Documents lies inside that folder too but is still proposed. In the last case Documents
    // holds the vault and Downloads is missing, which leaves the home folder.
    const Case cases[] = {
        {"vault apart", "", "Documents", true, true, "Documents"},
        {"no Documents", "", "Documents", false, true, "Downloads"},
        {"vault in Documents", "Documents/vault.dat", "Documents", true, true, "Downloads"},
        {"vault below Documents", "Documents/同期 フォルダー/vault.dat", "Documents", true, true,
         "Downloads"},
        {"Documents inside the vault's folder", "OneDrive/vault.dat", "OneDrive/ドキュメント", true,
         true, "Downloads"},
        {"vault in the home folder", "vault.dat", "Documents", true, true, "Documents"},
        {"neither there", "", "Documents", false, false, ""},
        {"vault in Documents, no Downloads", "Documents/vault.dat", "Documents", true, false, ""},
    };
    auto& w = open_window(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that a Documents or Downloads folder made for an earlier
        // case can't change the result of this one.
        TempDir root;
        const fs::path home = root / "ホーム";
        // On Linux the user folders are read from this file below HOME, which is how a case can
        // give Documents another name. Downloads has no line here and is created below under its
        // usual name.
        fs::create_directories(home / ".config");
        write_file(home / ".config" / "user-dirs.dirs",
                   "XDG_DOCUMENTS_DIR=\"$HOME/" + c.documents + "\"\n");
        const ScopedEnv scoped_home("HOME", u8text(home));
        // The changed HOME must really move both folders. Where the platform takes them from
        // elsewhere, the cases would be measured against the user's real folders, so the test is
        // skipped before any Documents or Downloads folder is created.
        if (!lies_in(standard_folder(QStandardPaths::DocumentsLocation), home) ||
            !lies_in(standard_folder(QStandardPaths::DownloadLocation), home)) {
            GTEST_SKIP() << "the user folders do not follow HOME here";
        }
        if (c.documents_there) fs::create_directories(home / u8path(c.documents));
        if (c.downloads_there) fs::create_directories(home / "Downloads");
        app::DATA_FILE = c.vault.empty() ? shared_vault_path() : home / u8path(c.vault);
        // The vault's folder has to exist, or the encrypted export and the import would start in
        // their fallback folder. The vault file itself is not needed, as no export or import is
        // carried through here.
        fs::create_directories(app::DATA_FILE.parent_path());
        const QString expected = ui::qpath(c.expected.empty() ? home : home / u8path(c.expected));
        const QString vault_folder = ui::qpath(app::DATA_FILE.parent_path());
        // The vault's folder is expected at both ends, for the encrypted export and the import.
        // The two values in the middle are the plain export and the CSV, the ones each case is
        // about.
        EXPECT_EQ(start_folders(w, *dialogs),
                  joined({vault_folder, expected, expected, vault_folder}));
        // Put back at the end of each pass, because the path may point into this pass's temporary
        // folder, which belongs to root and ends with it.
        app::DATA_FILE = shared_vault_path();
    }
}

// Goes through the same export three times, each time one step further: no to the warning, yes
// with a cancelled file dialog, and yes with a file. The calls are cleared in between so that the
// counts and indexes start from zero.
TEST_F(ExportImportTest, PlainExportWarnsFirstThenSavesWithItsOwnTexts) {
    auto& w = open_window(true);
    // "No" to the warning: nothing else.
    dialogs->yes_no_answers.push_back(false);
    choose_format(&ui::ExportFormatDialog::plain_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, Kind::yes_no);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->calls[0].text, PLAIN_WARNING);
    EXPECT_EQ(dialogs->calls[0].icon, ui::QuestionIcon::warning);

    // Yes, then the file dialog cancelled: nothing written, no message.
    dialogs->calls.clear();
    dialogs->yes_no_answers.push_back(true);
    dialogs->save_answers.push_back(std::nullopt);
    choose_format(&ui::ExportFormatDialog::plain_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    // The two calls are the warning and the file dialog. A message after the cancel would make it
    // three.
    EXPECT_EQ(dialogs->calls.size(), 2u);
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // Yes and a file.
    dialogs->calls.clear();
    const QString path = out("plain.json");
    dialogs->yes_no_answers.push_back(true);
    dialogs->save_answers.push_back(path);
    choose_format(&ui::ExportFormatDialog::plain_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 3u);
    // A reference into the recorded calls, valid as long as that list isn't changed. Index 1 is
    // the file dialog, between the warning and the final message.
    const auto& request = dialogs->calls[1].file_request;
    EXPECT_EQ(request.title, QStringLiteral("エクスポート先（平文）"));
    EXPECT_EQ(request.initial_file, QStringLiteral("passwords_backup_plain.json"));
    EXPECT_EQ(request.default_extension, QStringLiteral(".json"));
    ASSERT_EQ(request.types.size(), 1u);
    EXPECT_EQ(request.types[0].label, QStringLiteral("JSONファイル"));
    EXPECT_EQ(request.types[0].pattern, QStringLiteral("*.json"));
    EXPECT_EQ(dialogs->calls[2].kind, Kind::info);
    EXPECT_EQ(dialogs->calls[2].title, QStringLiteral("完了"));
    EXPECT_EQ(dialogs->calls[2].text,
              QStringLiteral("エクスポートしました（平文）:\n%1\n\n"
                             "このファイルは暗号化されていません。取り扱いにご注意ください。")
                  .arg(path));
    // The file must match byte for byte what the export function makes of the store's entries, so
    // the window's flow adds and changes nothing.
    EXPECT_EQ(read_file(ui::to_path(path)), export_import::plain_export_bytes(store().entries()));
}

TEST_F(ExportImportTest, AWriteFailureIsAnErrorWithTheReasonAndNeverDone) {
    auto& w = open_window(true);
    // The folder is never created, so opening the file for writing fails. The scripted file dialog
    // hands the path on as it is, where a real one might refuse it.
    const QString path = out("missing-folder/x.json");
    dialogs->yes_no_answers.push_back(true);
    dialogs->save_answers.push_back(path);
    choose_format(&ui::ExportFormatDialog::plain_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->of_kind(Kind::info).empty());
    const auto errors = dialogs->of_kind(Kind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("エラー"));
    // The fixed beginning and the reason with the full path are checked separately, so text
    // between or after them doesn't matter. The failing text is printed because the path differs
    // from run to run.
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("エクスポートに失敗しました:\n")));
    EXPECT_TRUE(errors[0].text.contains(
        QStringLiteral("ファイルまたはフォルダーが見つかりません（") + path + QStringLiteral("）")))
        << errors[0].text.toStdString();

    // The encrypted flow reports the same way.
    dialogs->calls.clear();
    dialogs->masked_answers = {std::string("pw"), std::string("pw")};
    dialogs->save_answers.push_back(path);
    choose_format(&ui::ExportFormatDialog::encrypted_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->of_kind(Kind::info).empty());
    EXPECT_EQ(dialogs->of_kind(Kind::error).size(), 1u);
}

// Choosing the vault file would replace the encrypted vault with the plain export. Neither the yes
// to the warning nor the choice in the file dialog is enough to allow it: the flow ends in one
// error and the vault's bytes stay the same.
TEST_F(ExportImportTest, TheVaultFileItselfIsRefusedAsExportTarget) {
    auto& w = open_window(true);
    const std::string before = vault_bytes();
    dialogs->yes_no_answers.push_back(true);
    dialogs->save_answers.push_back(ui::qpath(shared_vault_path()));
    choose_format(&ui::ExportFormatDialog::plain_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->of_kind(Kind::info).empty());
    ASSERT_EQ(dialogs->of_kind(Kind::error).size(), 1u);
    EXPECT_EQ(dialogs->of_kind(Kind::error)[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(vault_bytes(), before);
}

// --- import ---------------------------------------------------------------------------------

TEST_F(ExportImportTest, PlainFileImportsWithoutPasswordOrDuplicateQuestion) {
    auto& w = open_window(true);
    const std::string vault_before = vault_bytes();
    const QString path = plain_file(
        Json::array({standard_entry("web", "New1", "x"), standard_entry("web", "New2", "y")}));
    dialogs->open_answers.push_back(path);
    run_import(w);
    // Only the file dialog and the final message. A password prompt would be a third call, and so
    // would any other question or warning.
    ASSERT_EQ(dialogs->calls.size(), 2u);
    const DialogCall& open = dialogs->calls[0];
    EXPECT_EQ(open.kind, Kind::open_file);
    EXPECT_EQ(open.title, QStringLiteral("インポートするファイル"));
    ASSERT_EQ(open.file_request.types.size(), 3u);
    EXPECT_EQ(open.file_request.types[0].label, QStringLiteral("インポートできるファイル"));
    EXPECT_EQ(open.file_request.types[0].pattern, QStringLiteral("*.json *.csv"));
    EXPECT_EQ(open.file_request.types[1].label, QStringLiteral("JSONファイル"));
    EXPECT_EQ(open.file_request.types[1].pattern, QStringLiteral("*.json"));
    EXPECT_EQ(open.file_request.types[2].label, QStringLiteral("CSVファイル"));
    EXPECT_EQ(open.file_request.types[2].pattern, QStringLiteral("*.csv"));
    EXPECT_EQ(dialogs->calls[1].kind, Kind::info);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("完了"));
    EXPECT_EQ(dialogs->calls[1].text, done_text(2, 0, 0));
    // The new entries come after the three existing ones, in the order of the file.
    EXPECT_EQ(sites(), (std::vector<std::string>{"Mail", "Chat", "VISA ••••1111", "New1", "New2"}));
    // Three entries from the fixture and two from the file. The window's list has to follow the
    // import without being opened again.
    EXPECT_EQ(w.tree_model()->rowCount(), 5);
    EXPECT_NE(vault_bytes(), vault_before);  // written by the import
}

TEST_F(ExportImportTest, EncryptedFileAsksItsPasswordAndImports) {
    auto& w = open_window(true);
    dialogs->open_answers.push_back(
        encrypted_file(Json::array({standard_entry("web", "Secret", "s")}), "file pw"));
    dialogs->masked_answers.push_back("file pw");
    run_import(w);
    // The prompt comes after the file dialog, since the chosen file decides whether a password is
    // needed. The plain import above has no such call.
    ASSERT_EQ(dialogs->calls.size(), 3u);
    EXPECT_EQ(dialogs->calls[1].kind, Kind::masked);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("バックアップのパスワード"));
    EXPECT_EQ(dialogs->calls[1].text,
              QStringLiteral("このバックアップファイルのパスワードを入力してください。"));
    EXPECT_EQ(dialogs->calls[2].text, done_text(1, 0, 0));
    EXPECT_EQ(store().entries().size(), 4u);
}

TEST_F(ExportImportTest, FailuresShowTheReasonAndChangeNothing) {
    // An object that holds an entries list is still not an export file, because the list itself
    // has to be the outermost value.
    write_file(dir / "object.json", R"({"entries": []})");
    write_file(dir / "broken.json", "[{\"site\": ");
    // The first element is a usable entry and the second is a number. The import must refuse the
    // file as a whole: the store is compared afterwards, so a kept "ok" entry would fail the test.
    // The message counts from one, hence "2 件目".
    write_file(dir / "refused.json", R"([{"site": "ok", "user": "u"}, 42])");
    struct Case {
        const char* name;
        QString path;
        std::optional<std::string> password;  // answered to the prompt, if one comes
        QString expected;                     // the whole text; empty: only the prefix checked
    };
    // The vault file is reported as an unsupported format and not as a wrong password. Where no
    // password is given, an unexpected prompt would be cancelled, and the missing error would then
    // fail the case.
    const Case cases[] = {
        {"wrong password", encrypted_file(Json::array({standard_entry("web", "S", "s")}), "right"),
         std::string("wrong"),
         QStringLiteral("インポート失敗:\nパスワードが違うか、ファイルが壊れています")},
        {"not an export", out("object.json"), std::nullopt,
         QStringLiteral("インポート失敗:\n対応していない形式のファイルです")},
        {"the vault file", ui::qpath(shared_vault_path()), std::nullopt,
         QStringLiteral("インポート失敗:\n対応していない形式のファイルです")},
        {"not JSON", out("broken.json"), std::nullopt, QString()},
        {"missing file", out("gone.json"), std::nullopt, QString()},
        {"element not an entry", out("refused.json"), std::nullopt,
         QStringLiteral(
             "インポート失敗:\nインポートできません: 2 件目の項目がエントリの形式ではありません")},
    };
    auto& w = open_window(true);
    const EntryList entries_before = store().entries();
    const Json categories_before = store().categories();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, so a change to the vault file is reported under the case that
        // caused it.
        const std::string vault_before = vault_bytes();
        dialogs->calls.clear();
        dialogs->open_answers = {c.path};
        dialogs->masked_answers = {c.password};
        run_import(w);
        EXPECT_TRUE(dialogs->of_kind(Kind::info).empty());
        const auto errors = dialogs->of_kind(Kind::error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].title, QStringLiteral("エラー"));
        // For broken JSON and a missing file the reason's wording isn't fixed here. The test asks
        // for the prefix and for at least one character after it, so an empty reason would fail.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("インポート失敗:\n")));
            EXPECT_GT(errors[0].text.size(), QStringLiteral("インポート失敗:\n").size());
        } else {
            EXPECT_EQ(errors[0].text, c.expected);
        }
        // The store in memory and the file on disk are checked separately, since a failed import
        // could change one without the other.
        EXPECT_EQ(store().entries(), entries_before);
        EXPECT_EQ(store().categories(), categories_before);
        EXPECT_EQ(vault_bytes(), vault_before);
    }
}

TEST_F(ExportImportTest, EveryCancelOfTheImportWritesNothing) {
    auto& w = open_window(true);
    const std::string vault_before = vault_bytes();
    const EntryList entries_before = store().entries();
    // The open dialog cancelled.
    run_import(w);
    // No answer was queued, which the scripted dialogs treat as a cancel. The one call is the open
    // dialog itself.
    EXPECT_EQ(dialogs->calls.size(), 1u);
    // The password prompt cancelled, and answered with nothing.
    const QString enc = encrypted_file(Json::array({standard_entry("web", "S", "s")}), "pw");
    for (const auto& answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
        dialogs->calls.clear();
        dialogs->open_answers = {enc};
        dialogs->masked_answers = {answer};
        run_import(w);
        EXPECT_EQ(dialogs->calls.size(), 2u);  // open, prompt: no message
    }
    // The duplicate dialog cancelled, and closed: also the entry that is not a duplicate stays out.
    const QString dup = plain_file(
        Json::array({standard_entry("web", "Mail", "bob"), standard_entry("web", "Fresh", "f")}));
    for (bool by_close_button : {false, true}) {
        dialogs->calls.clear();
        dialogs->open_answers = {dup};
        bool seen = false;
        // The duplicate dialog is a real widget and isn't recorded in calls. Without the seen
        // flag, an import that ended before showing it would also leave just one call and pass.
        when_up<ui::DuplicateDialog>(
            [by_close_button](ui::DuplicateDialog* d) {
                if (by_close_button) {
                    d->close();
                } else {
                    QTest::mouseClick(d->cancel_button(), Qt::LeftButton);
                }
            },
            &seen);
        run_import(w);
        EXPECT_TRUE(seen);
        EXPECT_EQ(dialogs->calls.size(), 1u);  // open only: no message
    }
    // Checked once after all the cancel points, which is enough because nothing in between puts
    // the store or the vault file back.
    EXPECT_EQ(store().entries(), entries_before);
    EXPECT_EQ(vault_bytes(), vault_before);
}

TEST_F(ExportImportTest, DuplicateDialogListsEachPairAndCountsThem) {
    auto& w = open_window(true);
    // Two imported entries match "Mail / bob" (case and blanks, the ideographic one included).
    const QString path = plain_file(Json::array({
        standard_entry("web", " MAIL ", "Bob\u3000"),
        standard_entry("web", "New", "n"),
        standard_entry("web", "mail", "BOB"),
    }));
    dialogs->open_answers.push_back(path);
    QStringList lines;
    QString title;
    QString text;
    // Starts at -1 so that a dialog that never came up can't be taken for one with the first
    // choice selected.
    int chosen = -1;
    QSize size;
    when_up<ui::DuplicateDialog>([&](ui::DuplicateDialog* d) {
        title = d->windowTitle();
        for (int i = 0; i < d->list()->count(); ++i)
            lines << d->list()->item(i)->text();
        for (auto* label : d->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("サービス名"))) text = label->text();
        }
        chosen = d->choices()->chosen();
        size = d->size();
        QTest::mouseClick(d->import_button(), Qt::LeftButton);
    });
    run_import(w);
    EXPECT_EQ(title, QStringLiteral("重複データの確認"));
    // The blanks are ignored for matching but kept for display. Each line is two spaces, the site,
    // " / " and the user, so " MAIL " comes out with three spaces before it and two after. "New"
    // has no match and isn't listed.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("   MAIL  / Bob\u3000"),
                                  QStringLiteral("  mail / BOB")}));
    EXPECT_EQ(text,
              QStringLiteral("サービス名・ユーザー名が既存のデータと同じものが 2 件あります。\n"
                             "取り込み方を選んでください（すべての重複に同じ扱いを適用します）。"));
    EXPECT_EQ(chosen, 0);  // "skip"
    EXPECT_GE(size.width(), 440);
    EXPECT_GE(size.height(), 400);
    ASSERT_EQ(dialogs->of_kind(Kind::info).size(), 1u);
    // The import button was pressed without touching the choices, so the default applies: both
    // matches are skipped and "New" is added, which gives 1, 2, 0.
    EXPECT_EQ(dialogs->of_kind(Kind::info)[0].text, done_text(1, 2, 0));
}

// However many duplicates there are, the number and its "件" stay on one line of the
// explanation as painted.
TEST_F(ExportImportTest, DuplicateCountKeepsItsCounterOnItsLine) {
    auto& w = open_window(true);
    // A count with one digit and one with two, as the longer number shifts where the lines break.
    for (const std::size_t n : {1u, 12u}) {
        SCOPED_TRACE(n);
        std::vector<std::pair<Json, std::size_t>> dups;
        for (std::size_t i = 0; i < n; ++i)
            dups.emplace_back(standard_entry("web", "s", "u"), 0);
        ui::DuplicateDialog d(&w, dups);
        // The dialog has to be shown and its events handled first, because the line breaks depend
        // on the width that the label gets.
        d.show();
        flush_events();
        ui::WrapLabel* explanation = nullptr;
        for (auto* label : d.findChildren<ui::WrapLabel*>()) {
            if (label->text().startsWith(QStringLiteral("サービス名"))) explanation = label;
        }
        ASSERT_NE(explanation, nullptr);
        // This is the text with the breaks as painted. A break between the number and the words
        // after it would split the searched phrase, and contains() would fail.
        const QString shown = explanation->shown_text();
        EXPECT_TRUE(shown.contains(QStringLiteral("%1 件あります。").arg(n)))
            << shown.toStdString();
    }
}

TEST_F(ExportImportTest, EachPolicyCountsWhereItShould) {
    struct Case {
        int choice;
        int added, skipped, overwritten;
        std::vector<std::string> sites;
    };
    // The file holds "mail / BOB", which matches "Mail / bob", and the new entry "New". Choice 0
    // skips the match, so 1 added and 1 skipped. Choice 1 overwrites it in place, so the first
    // site turns into "mail". Choice 2 adds both, which gives 2 added and five entries.
    const Case cases[] = {
        {0, 1, 1, 0, {"Mail", "Chat", "VISA ••••1111", "New"}},
        {1, 1, 0, 1, {"mail", "Chat", "VISA ••••1111", "New"}},
        {2, 2, 0, 0, {"Mail", "Chat", "VISA ••••1111", "mail", "New"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // SetUp runs once for the whole test, so the lists are loaded again here to undo what the
        // previous policy did. The window is opened after that and starts from the same three
        // entries each time.
        load_lists(store(), Json::array({standard_entry("web", "Mail", "bob", "pw1"),
                                         standard_entry("app", "Chat", "ann", "pw2"),
                                         card_entry("4111111111111111", "TARO")}));
        auto& w = open_window(true);
        dialogs->calls.clear();
        dialogs->open_answers = {plain_file(Json::array(
            {standard_entry("web", "mail", "BOB", "new pw"), standard_entry("web", "New", "n")}))};
        when_up<ui::DuplicateDialog>([&](ui::DuplicateDialog* d) {
            QTest::mouseClick(d->choices()->button(c.choice), Qt::LeftButton);
            // The number of the button must also be the index in POLICIES(). If the two orders
            // drifted apart, the user would get another policy than the one selected.
            EXPECT_EQ(d->chosen(), ui::DuplicateDialog::POLICIES()[c.choice]);
            QTest::mouseClick(d->import_button(), Qt::LeftButton);
        });
        run_import(w);
        ASSERT_EQ(dialogs->of_kind(Kind::info).size(), 1u);
        EXPECT_EQ(dialogs->of_kind(Kind::info)[0].text,
                  done_text(c.added, c.skipped, c.overwritten));
        EXPECT_EQ(sites(), c.sites);
        EXPECT_EQ(w.tree_model()->rowCount(), static_cast<int>(c.sites.size()));
    }
}

TEST_F(ExportImportTest, ANewCategoryFromTheImportAppearsInTheSidebarWithItsCount) {
    auto& w = open_window(true);
    // The category must be absent at first, otherwise its row below would prove nothing about the
    // import.
    ASSERT_EQ(w.cat_buttons().count("c_0123456789"), 0u);
    dialogs->open_answers.push_back(
        plain_file(Json::array({standard_entry("c_0123456789", "Imported", "i"),
                                standard_entry("c_0123456789", "Imported2", "j")})));
    run_import(w);
    ASSERT_EQ(w.cat_buttons().count("c_0123456789"), 1u);
    ui::CategoryRow* row = w.cat_buttons().at("c_0123456789");
    // The file gives the category no name of its own, just the key on its entries, so the row's
    // label is expected to contain that key.
    EXPECT_TRUE(row->label()->text().contains(QStringLiteral("c_0123456789")));
    // Both imported entries belong to the new category, so the count has to be brought up to date
    // along with the row.
    EXPECT_EQ(row->count()->text(), QStringLiteral("2"));
}

TEST_F(ExportImportTest, ExportThenImportBackWithSkipCountsEverythingSkipped) {
    auto& w = open_window(true);
    const QString path = out("round.json");
    dialogs->masked_answers = {std::string("round pw"), std::string("round pw")};
    dialogs->save_answers.push_back(path);
    choose_format(&ui::ExportFormatDialog::encrypted_button);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    // The export ended with its own message. Without clearing it, the check below for exactly one
    // message would count two.
    dialogs->calls.clear();
    dialogs->open_answers.push_back(path);
    // The export used up both of its answers, so this one goes to the import's prompt. It must be
    // the password the file was saved with.
    dialogs->masked_answers.push_back("round pw");
    when_up<ui::DuplicateDialog>(
        [](ui::DuplicateDialog* d) { QTest::mouseClick(d->import_button(), Qt::LeftButton); });
    run_import(w);
    ASSERT_EQ(dialogs->of_kind(Kind::info).size(), 1u);
    // All three entries are recognised as duplicates of themselves, the card included, and the
    // dialog's default choice skips them. Nothing is added, so the result is 0, 3, 0.
    EXPECT_EQ(dialogs->of_kind(Kind::info)[0].text, done_text(0, 3, 0));
}

}  // namespace
}  // namespace kiv::test
