// A vault kept in a synced folder, as the main window follows it: what another PC saved shows up
// once the sync client replaces the file (never under an open dialog, and never announced for the
// window's own saves), without undoing what this PC saved meanwhile; what the user must know of a
// merge stays in the window's notices; conflict copies are offered once, under a name cleaned for
// the message; and a vault set up anew on another PC gets the user's choice.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/data_file.h"
#include "ui/common/failure_reason.h"
#include "ui/common/masked_prompt_dialog.h"
#include "ui/common/store_error_text.h"
#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/main/sync_follower.h"
#include "ui/main/vault_file_watcher.h"
#include "ui/style/masked_field.h"
#include "ui/widgets/notice_bar.h"
#include "vault/merge/other_vault.h"

namespace kiv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* OTHER_MASTER = "the other pc's own master password";
const QString MERGED_TEXT = QStringLiteral("他のパソコンでの変更を読み込みました");
const QString COPY_NAME = QStringLiteral("kiv_passwords (PC-B).dat");

// What the tests share (their key derivations are the slow part): this PC's store (the
// window's), the file of a new vault it set up, and the file of a vault set up anew on another
// PC under OTHER_MASTER, holding one entry "stranger-site".
struct Pcs {
    TempDir dir;
    PasswordStore mine;
    std::string empty_vault;
    std::string stranger_vault;
};

Pcs& pcs() {
    static Pcs* pcs = [] {
        auto* p = new Pcs;
        const fs::path previous = app::DATA_FILE;
        app::DATA_FILE = p->dir / "first.dat";
        p->mine.setup(MASTER, /*want_recovery=*/false);
        p->empty_vault = read_file(app::DATA_FILE);
        PasswordStore stranger;
        app::DATA_FILE = p->dir / "stranger.dat";
        stranger.setup(OTHER_MASTER, /*want_recovery=*/false);
        stranger.upsert_entry(std::nullopt, standard_entry("web", "stranger-site", "s"));
        p->stranger_vault = read_file(app::DATA_FILE);
        app::DATA_FILE = previous;
        return p;
    }();
    return *pcs;
}

// Waits (running the event loop) until `condition` holds; false when it did not within 3 s.
bool soon(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 3000);
}

bool has(const std::vector<QString>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), QString::fromUtf8(text)) != texts.end();
}

std::vector<QString> sites(const PasswordStore& store) {
    std::vector<QString> out;
    for (const Entry& e : store.entries())
        out.push_back(QString::fromStdString(e.text("site")));
    return out;
}

// The store's entries as "site=password" texts, sorted.
std::vector<std::string> passwords(const PasswordStore& store) {
    std::vector<std::string> out;
    for (const Entry& e : store.entries())
        out.push_back(e.text("site") + "=" + e.text("password"));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<QString> sorted(std::vector<QString> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Changes one member of the entry titled `site` and saves.
void change_member(PasswordStore& store, const std::string& site, const char* key,
                   const std::string& value) {
    for (std::size_t i = 0; i < store.entries().size(); ++i) {
        if (store.entries()[i].text("site") != site) continue;
        Json record = store.entries()[i].to_json();
        record[key] = value;
        store.upsert_entry(i, record);
        return;
    }
    ADD_FAILURE() << "no entry " << site;
}

const QString ONE_CONFLICT =
    QStringLiteral("1件の項目が両方のパソコンで変更されていました。両方を残しました");
const QString MASTER_NOTICE = QStringLiteral(
    "マスターパスワードが別のパソコンで変更されました。次回からは新しいパスワードでログインしてくだ"
    "さい");
const QString RECOVERY_NOTICE =
    QStringLiteral("回復コードが別のパソコンで変更されました。以前の回復コードは使えません");
const QString OFFER_TEXT =
    QStringLiteral("同期の競合で作られたファイルがあります。取り込みますか？\n");
const QString NOTHING_NEW_TEXT = QStringLiteral("競合ファイルに新しい内容はありませんでした");

class MainSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        ui::TimerDurations d;
        d.vault_change_settle_ms = 30;
        d.vault_merge_retry_ms = 20;
        d.status_message_clear_ms = 60000;
        durations = std::make_unique<ui::ScopedTimerDurations>(d);
        app::_save_config(Json{{"declined_conflict_copies", Json::array()}});

        // This PC: one entry "mine-site", saved in a folder of this test's own.
        app::DATA_FILE = vault;
        write_file(vault, pcs().empty_vault);
        if (mine().is_unlocked()) mine().lock();  // a test before may have taken other keys
        ASSERT_TRUE(mine().login(MASTER));
        // Saved as any change is, so that the other PC sees a version that grew from the empty one.
        mine().upsert_entry(std::nullopt, standard_entry("web", "mine-site", "me"));
        // The other PC starts from the same file, with nothing of the tests before (it would keep
        // what it saved there as changes of its own).
        write_file(other_file, read_file(vault));
        app::DATA_FILE = other_file;
        ASSERT_TRUE(other_pc.login(MASTER));
        app::DATA_FILE = vault;
        ASSERT_EQ(sites(other_pc), std::vector<QString>{"mine-site"});
    }
    void TearDown() override {
        window.reset();
        flush_events();
        mine().set_other_vault_resolver(nullptr);
        durations.reset();
        app::DATA_FILE = previous;
    }

    static PasswordStore& mine() { return pcs().mine; }

    ui::MainWindow& open_window() {
        window = std::make_unique<ui::MainWindow>(mine());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    // The other PC saves a new entry in its copy of the vault file.
    void other_pc_adds(const std::string& site) {
        app::DATA_FILE = other_file;
        other_pc.upsert_entry(std::nullopt, standard_entry("web", site, "them"));
        app::DATA_FILE = vault;
    }
    void other_pc_changes(const std::string& site, const char* key, const std::string& value) {
        app::DATA_FILE = other_file;
        change_member(other_pc, site, key, value);
        app::DATA_FILE = vault;
    }
    // The sync client brings the other PC's file: written beside the vault file, then renamed
    // over it.
    void sync_by_rename(const std::string& bytes) {
        const fs::path part = folder / ".kiv_passwords.dat.partial";
        write_file(part, bytes);
        fs::rename(part, vault);
    }
    // ... or written into the vault file itself.
    void sync_in_place(const std::string& bytes) {
        std::ofstream out(vault, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    fs::path put_conflict_copy(const std::string& bytes) {
        const fs::path copy = folder / COPY_NAME.toStdString();
        write_file(copy, bytes);
        return copy;
    }
    // What the vault file holds, as the other PC reads it (its keys must open it).
    std::vector<QString> sites_in_vault_file() {
        write_file(other_file, read_file(vault));
        app::DATA_FILE = other_file;
        other_pc.merge_file_changes();
        app::DATA_FILE = vault;
        return sites(other_pc);
    }
    // Opens the entry dialog for a new entry and types one in, unsaved.
    static ui::EntryDialog* open_new_entry(ui::MainWindow& w) {
        MainWindowPeer::open_add(w);
        auto* dialog = find_top_level<ui::EntryDialog>();
        if (dialog == nullptr) return nullptr;
        dialog->field("site")->setText(QStringLiteral("typed-here"));
        dialog->field("user")->setText(QStringLiteral("me"));
        dialog->field("password")->setText(QStringLiteral("pw"));
        return dialog;
    }
    std::vector<DialogCall> calls(DialogCall::Kind kind) const { return dialogs->of_kind(kind); }
    std::vector<QString> shown_sites() const { return column_texts(*window, 1); }
    QString footer() const { return window->status_label()->text(); }
    QStringList notices() const { return window->notice_bar()->notices(); }

    const fs::path previous = app::DATA_FILE;
    TempDir dir;
    const fs::path folder = dir / "synced";
    const fs::path vault = [this] {
        fs::create_directories(folder);
        return folder / "kiv_passwords.dat";
    }();
    const fs::path other_file = dir / "other_pc.dat";
    PasswordStore other_pc;
    ScopedScriptedDialogs dialogs;
    std::unique_ptr<ui::ScopedTimerDurations> durations;
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(MainSyncTest, WhatAnotherPcSavedShowsUpWhenTheSyncClientReplacesOrRewritesTheFile) {
    open_window();
    other_pc_adds("by-rename");
    sync_by_rename(read_file(other_file));
    ASSERT_TRUE(soon([&] { return has(shown_sites(), "by-rename"); }));
    EXPECT_TRUE(has(shown_sites(), "mine-site"));
    ASSERT_TRUE(soon([&] { return footer() == MERGED_TEXT; })) << qPrintable(footer());

    // The rename ended the watch on the replaced file: it watches the new one.
    MainWindowPeer::clear_status(*window);
    other_pc_adds("in-place");
    sync_in_place(read_file(other_file));
    ASSERT_TRUE(soon([&] { return has(shown_sites(), "in-place"); }));
    ASSERT_TRUE(soon([&] { return footer() == MERGED_TEXT; })) << qPrintable(footer());
    EXPECT_TRUE(calls(DialogCall::Kind::error).empty());
}

TEST_F(MainSyncTest, BothPcsChangedOneEntryAndTheSyncClientKeptThisPcsFileAsACopyBothAreKept) {
    mine().set_computer_name("PC-A");
    other_pc.set_computer_name("PC-B");
    // Both PCs save a new password of the same entry before either file goes over.
    change_member(mine(), "mine-site", "password", "this-pc-pw");
    other_pc_changes("mine-site", "password", "other-pc-pw");
    open_window();
    std::vector<QString> sites_when_offered;
    QStringList notices_when_offered;
    dialogs->on_call = [&](const DialogCall& call) {
        if (call.kind != DialogCall::Kind::yes_no) return;
        sites_when_offered = shown_sites();
        notices_when_offered = notices();
    };
    dialogs->yes_no_answers.push_back(true);

    // The sync client keeps this PC's file under a copy's name and puts the other PC's in its
    // place.
    const fs::path copy = folder / "kiv_passwords (1).dat";
    fs::rename(vault, copy);
    sync_by_rename(read_file(other_file));

    ASSERT_TRUE(soon([&] { return footer() == NOTHING_NEW_TEXT; })) << qPrintable(footer());
    EXPECT_EQ(notices(), QStringList{ONE_CONFLICT}) << qPrintable(notices().join('|'));
    // Both PCs merging these two versions write the same one: the version with the smaller id
    // keeps the title, the other's is the twin, named after the PC that made it.
    const std::vector<std::string> this_pc_leads{"mine-site (PC-B)=other-pc-pw",
                                                 "mine-site=this-pc-pw"};
    const std::vector<std::string> other_pc_leads{"mine-site (PC-A)=this-pc-pw",
                                                  "mine-site=other-pc-pw"};
    const std::vector<std::string> kept = passwords(mine());
    EXPECT_TRUE(kept == this_pc_leads || kept == other_pc_leads) << testing::PrintToString(kept);
    const std::vector<QString> both = sorted(sites(mine()));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(sorted(shown_sites()), both);
    EXPECT_EQ(sorted(sites_in_vault_file()), both);
    // The file was taken in before the copy was offered.
    const auto asked = calls(DialogCall::Kind::yes_no);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, OFFER_TEXT + QStringLiteral("kiv_passwords (1).dat"));
    EXPECT_EQ(sorted(sites_when_offered), both);
    EXPECT_EQ(notices_when_offered, QStringList{ONE_CONFLICT});
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(calls(DialogCall::Kind::error).empty());
}

TEST_F(MainSyncTest, AnOlderFileOfTheOtherPcDoesNotUndoWhatThisPcSavedMeanwhile) {
    open_window();
    other_pc_adds("from-other-pc");
    // Saved here after the other PC's file was made: that file never sees these.
    mine().upsert_entry(std::nullopt, standard_entry("web", "added-here", "me"));
    change_member(mine(), "mine-site", "user", "changed-here");
    sync_by_rename(read_file(other_file));

    ASSERT_TRUE(soon([&] { return has(shown_sites(), "from-other-pc"); }));
    EXPECT_EQ(sorted(shown_sites()),
              (std::vector<QString>{"added-here", "from-other-pc", "mine-site"}));
    EXPECT_TRUE(has(column_texts(*window, 2), "changed-here"));
    EXPECT_EQ(sorted(sites_in_vault_file()),
              (std::vector<QString>{"added-here", "from-other-pc", "mine-site"}));
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(MainSyncTest, AnEntryDialogsSaveThatMeetsTheOtherPcsChangeOfTheEntryLeavesANotice) {
    other_pc.set_computer_name("PC-B");
    open_window();
    select_row(*window, 0);
    MainWindowPeer::open_detail(*window);
    auto* dialog = find_top_level<ui::EntryDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field("password")->setText(QStringLiteral("typed-here"));
    other_pc_changes("mine-site", "password", "other-pc-pw");
    sync_by_rename(read_file(other_file));
    ASSERT_TRUE(soon([&] { return window->sync_follower().waiting(); }));

    QTest::mouseClick(dialog->save_button(), Qt::LeftButton);
    ASSERT_TRUE(soon([&] { return find_top_level<ui::EntryDialog>() == nullptr; }));
    EXPECT_EQ(notices(), QStringList{ONE_CONFLICT}) << qPrintable(notices().join('|'));
    EXPECT_EQ(passwords(mine()),
              (std::vector<std::string>{"mine-site (PC-B)=other-pc-pw", "mine-site=typed-here"}));
    EXPECT_TRUE(calls(DialogCall::Kind::error).empty());
}

TEST_F(MainSyncTest, AMasterPasswordOrRecoveryCodeChangedOnTheOtherPcLeavesANoticeEach) {
    open_window();
    const auto top_of = [this](const QWidget* w) { return w->mapTo(window.get(), QPoint()).y(); };
    const int list_top = top_of(window->tree());
    app::DATA_FILE = other_file;
    other_pc.set_new_master_password("a new master password set on the other pc");
    app::DATA_FILE = vault;
    sync_by_rename(read_file(other_file));
    ASSERT_TRUE(soon([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{MASTER_NOTICE}) << qPrintable(notices().join('|'));

    app::DATA_FILE = other_file;
    other_pc.enable_recovery();
    app::DATA_FILE = vault;
    sync_by_rename(read_file(other_file));
    ASSERT_TRUE(soon([&] { return notices().size() > 1; })) << notices().size();
    EXPECT_EQ(notices(), (QStringList{MASTER_NOTICE, RECOVERY_NOTICE}))
        << qPrintable(notices().join('|'));
    // Above the list, which makes room for it.
    flush_events();
    const ui::NoticeBar* bar = window->notice_bar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GT(bar->height(), 0);
    EXPECT_LE(top_of(bar) + bar->height(), top_of(window->search_entry()));
    EXPECT_GE(top_of(window->tree()), list_top + bar->height());
}

TEST_F(MainSyncTest, NoticesGoToTheWindowOpenNowNotToOneLockedBeforeIt) {
    other_pc.set_computer_name("PC-B");
    open_window()._auto_lock();  // without a login window to go to, it closes
    ASSERT_FALSE(mine().is_unlocked());
    ASSERT_TRUE(mine().login(MASTER));
    std::unique_ptr<ui::MainWindow> locked = std::move(window);
    open_window();
    locked.reset();  // the locked window goes after the new one has installed its listener

    change_member(mine(), "mine-site", "password", "this-pc-pw");
    other_pc_changes("mine-site", "password", "other-pc-pw");
    sync_by_rename(read_file(other_file));
    ASSERT_TRUE(soon([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{ONE_CONFLICT}) << qPrintable(notices().join('|'));
}

TEST_F(MainSyncTest, NothingIsTakenInUnderAnOpenEntryDialogItsSaveKeepsBothChanges) {
    auto* dialog = open_new_entry(open_window());
    ASSERT_NE(dialog, nullptr);

    other_pc_adds("from-other-pc");
    sync_by_rename(read_file(other_file));
    ASSERT_TRUE(soon([&] { return window->sync_follower().waiting(); }));
    QTest::qWait(150);  // several settle and retry times
    EXPECT_FALSE(has(shown_sites(), "from-other-pc"));
    EXPECT_EQ(sites(mine()), std::vector<QString>{"mine-site"});

    QTest::mouseClick(dialog->save_button(), Qt::LeftButton);
    ASSERT_TRUE(soon([&] { return find_top_level<ui::EntryDialog>() == nullptr; }));
    for (const char* site : {"mine-site", "from-other-pc", "typed-here"}) {
        SCOPED_TRACE(site);
        ASSERT_TRUE(soon([&] { return has(shown_sites(), site); }));
        EXPECT_TRUE(has(sites_in_vault_file(), site));
    }
    QTest::qWait(100);
    EXPECT_FALSE(window->sync_follower().waiting());
    EXPECT_TRUE(calls(DialogCall::Kind::error).empty());
}

TEST_F(MainSyncTest, TheWindowsOwnSaveIsNotAnnouncedAsAnotherPcsChange) {
    open_window();
    QSignalSpy changes(&window->sync_follower().watcher(),
                       &ui::VaultFileWatcher::vault_file_changed);
    select_row(*window, 0);
    dialogs->yes_no_answers.push_back(true);
    MainWindowPeer::delete_entry(*window);
    ASSERT_TRUE(sites(mine()).empty());
    ASSERT_TRUE(soon([&] { return changes.count() > 0; }));  // the save did reach the watcher
    QTest::qWait(100);
    EXPECT_NE(footer(), MERGED_TEXT);
    EXPECT_TRUE(shown_sites().empty());
}

TEST_F(MainSyncTest, AConflictCopyIsOfferedTakenInAndMovedIntoTheBackups) {
    open_window();
    other_pc_adds("in-the-copy");
    dialogs->yes_no_answers.push_back(true);
    const fs::path copy = put_conflict_copy(read_file(other_file));  // a change of the folder

    ASSERT_TRUE(soon([&] { return has(shown_sites(), "in-the-copy"); }));
    const auto asked = calls(DialogCall::Kind::yes_no);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(
        asked[0].text,
        QStringLiteral("同期の競合で作られたファイルがあります。取り込みますか？\n") + COPY_NAME);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(folder / ".kiv_backup" / copy.filename()));
    EXPECT_TRUE(has(sites_in_vault_file(), "in-the-copy"));
    EXPECT_TRUE(calls(DialogCall::Kind::error).empty());
}

TEST_F(MainSyncTest, ADeclinedConflictCopyStaysAndIsNotOfferedAgainNotEvenInANewWindow) {
    other_pc_adds("in-the-copy");
    const fs::path copy = put_conflict_copy(read_file(other_file));
    open_window();  // found when the window opens; the queue is empty: "いいえ"
    ASSERT_TRUE(soon([&] { return calls(DialogCall::Kind::yes_no).size() == 1u; }))
        << calls(DialogCall::Kind::yes_no).size();

    write_file(folder / "unrelated.txt", "x");  // the folder changes again
    QTest::qWait(150);
    window.reset();
    flush_events();
    open_window();
    QTest::qWait(150);
    EXPECT_EQ(calls(DialogCall::Kind::yes_no).size(), 1u);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_FALSE(has(shown_sites(), "in-the-copy"));

    // A later conflict the sync client names the same way (the first copy removed, a new one
    // made) is another copy: offered again.
    other_pc_adds("in-a-later-copy");
    fs::remove(copy);
    put_conflict_copy(read_file(other_file));
    ASSERT_TRUE(soon([&] { return calls(DialogCall::Kind::yes_no).size() == 2u; }))
        << calls(DialogCall::Kind::yes_no).size();
}

TEST_F(MainSyncTest, ACopysNameIsShownWithoutControlOrDirectionCharactersAndShortened) {
    const std::string name =
        "kiv_passwords (\u202Egpj.exe\u2028PC-B " + std::string(50, 'x') + ").dat";
    const QString shown = QStringLiteral("kiv_passwords (gpj.exePC-B xxx\u2026") +
                          QString(24, QLatin1Char('x')) + QStringLiteral(").dat");
    write_file(folder / u8path(name), pcs().stranger_vault);
    dialogs->yes_no_answers.push_back(true);
    dialogs->choice_answers.push_back(0);  // 取り込む, then no password: nothing taken in
    open_window();

    ASSERT_TRUE(soon([&] { return calls(DialogCall::Kind::masked).size() == 1u; }));
    EXPECT_EQ(calls(DialogCall::Kind::yes_no).at(0).text, OFFER_TEXT + shown);
    const QString quoted = QStringLiteral("「") + shown + QStringLiteral("」");
    EXPECT_TRUE(calls(DialogCall::Kind::choice).at(0).text.contains(quoted));
    EXPECT_TRUE(calls(DialogCall::Kind::masked).at(0).text.contains(quoted));
}

TEST_F(MainSyncTest, ACopyUnchangedSinceTheWindowLastLookedIsNotReadAgain) {
    // Not a vault when the window first looks, and as long as the vault's bytes.
    const std::string vault_bytes = read_file(other_file);
    const fs::path copy = put_conflict_copy(std::string(vault_bytes.size(), 'x'));
    open_window();
    ASSERT_TRUE(soon([&] { return !window->sync_follower().waiting(); }));
    QSignalSpy looks(&window->sync_follower().watcher(), &ui::VaultFileWatcher::folder_changed);

    // A vault now, without a trace in its size or time: the window's answer stands.
    const fs::file_time_type modified = fs::last_write_time(copy);
    write_file(copy, vault_bytes);
    fs::last_write_time(copy, modified);
    write_file(folder / "unrelated.txt", "x");
    ASSERT_TRUE(soon([&] { return looks.count() > 0; }));
    EXPECT_TRUE(calls(DialogCall::Kind::yes_no).empty());

    fs::last_write_time(copy, modified + std::chrono::seconds(2));
    write_file(folder / "unrelated-2.txt", "x");
    ASSERT_TRUE(soon([&] { return calls(DialogCall::Kind::yes_no).size() == 1u; }));
}

TEST_F(MainSyncTest, AConflictCopyUnderAnotherDataKeyIsTakenInWithItsOwnPassword) {
    put_conflict_copy(pcs().stranger_vault);
    dialogs->yes_no_answers.push_back(true);
    dialogs->choice_answers.push_back(0);  // 取り込む
    dialogs->masked_answers.push_back(std::string(OTHER_MASTER));
    open_window();

    ASSERT_TRUE(soon([&] { return has(shown_sites(), "stranger-site"); }));
    EXPECT_TRUE(has(shown_sites(), "mine-site"));
    const auto choice = calls(DialogCall::Kind::choice);
    ASSERT_EQ(choice.size(), 1u);
    // A copy cannot take the vault file's place.
    EXPECT_EQ(choice[0].choices,
              (std::vector<QString>{"取り込む", "このパソコンの内容を残す", "キャンセル"}));
    EXPECT_EQ(calls(DialogCall::Kind::masked).size(), 1u);
}

// The vault file replaced by a vault set up anew on another PC, under another master password.
class MainOtherVaultTest : public MainSyncTest {
protected:
    void replace_with_stranger_vault() { sync_by_rename(pcs().stranger_vault); }
    static std::vector<QString> all_four() {
        return {"取り込む", "このパソコンの内容を残す", "他のパソコンの内容を使う", "キャンセル"};
    }
};

TEST_F(MainOtherVaultTest, TakeInAsksItsPasswordAgainAfterAWrongOne) {
    open_window();
    dialogs->choice_answers.push_back(0);
    dialogs->masked_answers = {std::string("not the password"), std::string(OTHER_MASTER)};
    replace_with_stranger_vault();

    ASSERT_TRUE(soon([&] { return has(shown_sites(), "stranger-site"); }));
    EXPECT_TRUE(has(shown_sites(), "mine-site"));
    ASSERT_EQ(calls(DialogCall::Kind::choice).size(), 1u);
    EXPECT_EQ(calls(DialogCall::Kind::choice)[0].choices, all_four());
    EXPECT_EQ(calls(DialogCall::Kind::masked).size(), 2u);
    const auto errors = calls(DialogCall::Kind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, QStringLiteral("マスターパスワードが違います。"));
    // Written back merged.
    ASSERT_TRUE(soon([&] { return read_file(vault) != pcs().stranger_vault; }));
    EXPECT_FALSE(mine().file_changed_elsewhere());
}

TEST_F(MainOtherVaultTest, KeepMineWritesThisPcsContentsOverIt) {
    open_window();
    dialogs->choice_answers.push_back(1);
    replace_with_stranger_vault();
    ASSERT_TRUE(soon([&] { return calls(DialogCall::Kind::choice).size() == 1u; }))
        << calls(DialogCall::Kind::choice).size();
    ASSERT_TRUE(soon([&] { return read_file(vault) != pcs().stranger_vault; }));
    EXPECT_EQ(sites_in_vault_file(), std::vector<QString>{"mine-site"});
    EXPECT_EQ(shown_sites(), std::vector<QString>{"mine-site"});
    EXPECT_TRUE(mine().is_unlocked());
}

TEST_F(MainOtherVaultTest, UseOtherLocksTheWindowAndWritesNothing) {
    open_window();
    dialogs->choice_answers.push_back(2);
    replace_with_stranger_vault();
    ASSERT_TRUE(soon([&] { return !mine().is_unlocked(); }));
    EXPECT_EQ(read_file(vault), pcs().stranger_vault);
}

TEST_F(MainOtherVaultTest, CancelLeavesTheFileAndIsNotAskedAgainUntilTheFileChanges) {
    open_window();
    dialogs->choice_answers.push_back(3);
    replace_with_stranger_vault();
    ASSERT_TRUE(soon([&] { return calls(DialogCall::Kind::choice).size() == 1u; }))
        << calls(DialogCall::Kind::choice).size();
    write_file(folder / "unrelated.txt", "x");
    QTest::qWait(150);
    EXPECT_EQ(calls(DialogCall::Kind::choice).size(), 1u);
    EXPECT_EQ(read_file(vault), pcs().stranger_vault);
    EXPECT_EQ(shown_sites(), std::vector<QString>{"mine-site"});
    EXPECT_TRUE(mine().is_unlocked());
}

TEST_F(MainOtherVaultTest, CancelDuringASaveWritesNothingAndSaysWhy) {
    auto* dialog = open_new_entry(open_window());
    ASSERT_NE(dialog, nullptr);
    replace_with_stranger_vault();
    ASSERT_TRUE(soon([&] { return window->sync_follower().waiting(); }));

    QTest::mouseClick(dialog->save_button(), Qt::LeftButton);  // the choice box: closed
    const auto choice = calls(DialogCall::Kind::choice);
    ASSERT_EQ(choice.size(), 1u);
    // Nothing waits to be saved only when there is no save.
    EXPECT_EQ(choice[0].choices,
              (std::vector<QString>{"取り込む", "このパソコンの内容を残す", "キャンセル"}));
    EXPECT_EQ(read_file(vault), pcs().stranger_vault);
    const auto errors = calls(DialogCall::Kind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, ui::store_error_text(merge::OtherVaultNotMerged("another data key")));
    EXPECT_TRUE(errors[0].text.contains(ui::OTHER_VAULT_TEXT));
    EXPECT_NE(find_top_level<ui::EntryDialog>(), nullptr);  // what was typed is still there
}

// The question of a vault set up anew does not claim that this PC's password fails (that vault
// may have the same one): it says the vault was made anew, for the file and for a copy alike.
TEST_F(MainOtherVaultTest, TheQuestionSaysTheVaultWasMadeAnewAndAsksForThatVaultsPassword) {
    const QString made_anew = QStringLiteral(
        "別の保管庫として作り直されています。その保管庫のマスターパスワードを入力してください");
    struct Case {
        const char* name;
        bool copy;
    };
    for (const Case& c : {Case{"the vault file", false}, Case{"a conflict copy", true}}) {
        SCOPED_TRACE(c.name);
        dialogs->calls.clear();
        if (c.copy) {
            put_conflict_copy(pcs().stranger_vault);
            dialogs->yes_no_answers.push_back(true);
        }
        dialogs->choice_answers.push_back(c.copy ? 2 : 3);  // キャンセル
        open_window();
        if (!c.copy) replace_with_stranger_vault();
        ASSERT_TRUE(soon([&] { return calls(DialogCall::Kind::choice).size() == 1u; }));
        const QString text = calls(DialogCall::Kind::choice)[0].text;
        EXPECT_TRUE(text.contains(made_anew)) << text.toStdString();
        EXPECT_FALSE(
            text.contains(QStringLiteral("このパソコンのマスターパスワードでは開けません")));
        EXPECT_EQ(text.contains(QStringLiteral("「") + COPY_NAME + QStringLiteral("」")), c.copy);
        EXPECT_TRUE(text.contains(QStringLiteral("取り込む: ")));
        window.reset();
        flush_events();
        fs::remove(folder / COPY_NAME.toStdString());
        write_file(vault, read_file(other_file));
    }
}

// Answers each masked prompt shown (the real one) in turn: `look` sees it first, then the text is
// typed and the prompt accepted, or (nothing) cancelled.
class MaskedPromptAnswers {
public:
    MaskedPromptAnswers(std::vector<std::optional<QString>> answers,
                        std::function<void(ui::MaskedPromptDialog*)> look)
        : answers_(std::move(answers)), look_(std::move(look)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { _answer(); });
        poll_.start(10);
    }
    std::size_t answered() const { return answered_; }

private:
    void _answer() {
        auto* prompt = qobject_cast<ui::MaskedPromptDialog*>(QApplication::activeModalWidget());
        // Each prompt once (the next may be made where the last one was).
        if (prompt == nullptr || !prompt->isVisible() || prompt->property(SEEN).toBool()) return;
        prompt->setProperty(SEEN, true);
        look_(prompt);
        const std::optional<QString> answer =
            answered_ < answers_.size() ? answers_[answered_] : std::nullopt;
        ++answered_;
        if (!answer) {
            QTest::keyClick(prompt->field(), Qt::Key_Escape);
            return;
        }
        QTest::keyClicks(prompt->field(), *answer);
        QTest::keyClick(prompt->field(), Qt::Key_Return);
    }

    std::vector<std::optional<QString>> answers_;
    std::function<void(ui::MaskedPromptDialog*)> look_;
    static constexpr const char* SEEN = "answered_by_the_test";
    QTimer poll_;
    std::size_t answered_ = 0;
};

// The other PC changed the master password with the old one locked out: this PC asks once, in the
// masked prompt of the password fields, for the new password (again after a wrong one) and takes
// the other PC's change in; cancelled, it goes on with what it holds and writes nothing over the
// file. Never the question of a vault set up anew.
class MainMasterChangedTest : public MainSyncTest {
protected:
    static constexpr const char* NEW_MASTER = "the new master password of both pcs";

    // Answers the prompts with `answers`; the file the other PC wrote.
    std::string change_on_the_other_pc_and_answer(std::vector<std::optional<QString>> answers) {
        dialogs->show_masked_prompts = true;
        open_window();
        other_pc_adds("theirs-site");
        app::DATA_FILE = other_file;
        other_pc.set_new_master_password(NEW_MASTER, true);
        app::DATA_FILE = vault;
        const std::string theirs = read_file(other_file);
        MaskedPromptAnswers prompts(answers, [this](ui::MaskedPromptDialog* p) {
            texts.push_back(p->text_label()->text());
            masked.push_back(qobject_cast<ui::MaskedField*>(p->field()) != nullptr &&
                             p->field()->isVisible() &&
                             p->field()->echoMode() == QLineEdit::Password);
        });
        sync_by_rename(theirs);
        EXPECT_TRUE(soon([&] { return prompts.answered() == answers.size(); }));
        QTest::qWait(50);
        EXPECT_EQ(texts.size(), answers.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(texts[i].startsWith(
                QStringLiteral("マスターパスワードが別のパソコンで変更されました。\n")))
                << texts[i].toStdString();
            EXPECT_TRUE(masked[i]) << i;
        }
        EXPECT_TRUE(calls(DialogCall::Kind::choice).empty());
        return theirs;
    }

    std::vector<QString> texts;
    std::vector<bool> masked;
};

TEST_F(MainMasterChangedTest, TheNewPasswordAfterAWrongOneTakesTheChangeIn) {
    change_on_the_other_pc_and_answer({QStringLiteral("wrong"), QString::fromUtf8(NEW_MASTER)});
    ASSERT_TRUE(soon([&] { return has(shown_sites(), "theirs-site"); }));
    const auto errors = calls(DialogCall::Kind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, QStringLiteral("マスターパスワードが違います。"));
    EXPECT_TRUE(notices().contains(MASTER_NOTICE));
    PasswordStore reopened;
    EXPECT_FALSE(reopened.login(MASTER));
    EXPECT_TRUE(reopened.login(NEW_MASTER));
}

TEST_F(MainMasterChangedTest, CancelGoesOnWithWhatIsHereAndWritesNothing) {
    const std::string theirs = change_on_the_other_pc_and_answer({std::nullopt});
    QTest::qWait(100);
    EXPECT_EQ(read_file(vault), theirs);
    EXPECT_EQ(shown_sites(), std::vector<QString>{"mine-site"});
    EXPECT_TRUE(mine().is_unlocked());
    EXPECT_TRUE(calls(DialogCall::Kind::error).empty());
}
}  // namespace
}  // namespace kiv::test
