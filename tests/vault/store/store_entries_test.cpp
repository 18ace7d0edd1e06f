// The store's entry, category, export and import operations: each saves through the write path,
// refusals write nothing, and the vault file mirrors the store afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/model/categories.h"
#include "vault/model/default_categories.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"
#include "vault/transfer/export_import.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {
namespace fs = std::filesystem;
using std::chrono::seconds;

// Drives one unlocked store over a real vault file and compares the two after each operation. The
// three entries built here are the starting state: index 0 a web login, index 1 a card, index 2 an
// sns login with an extra member x, and an empty category list. The fixture encrypts them into the
// vault file and logs in; a test then changes the store and decrypts the file again to see what
// was saved. Refusals and failures are checked the other way round, by comparing the file's raw
// bytes before and after.
Json entries_sample_payload() {
    return json_text::parse(R"({"entries": [
        {"category": "web", "site": "Mail", "user": "taro", "password": "p1", "note": "",
         "updated": "2024-01-01 10:00"},
        {"category": "card", "card_brand": "VISA", "card_number": "4111111111111111",
         "expiry_mm_yy": "12/30", "cardholder": "TARO", "csc": "123", "note": "",
         "site": "VISA ••••1111", "user": "TARO", "password": "", "updated": "2024-01-02 10:00"},
        {"category": "sns", "site": "Chat", "user": "hana", "password": "p3", "x": [1]}],
      "categories": []})");
}

// One unlocked store per test over a vault file built without a derivation; the login derives
// once.
class StoreEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { open(entries_sample_payload()); }

    // Overwrites the vault file and then logs in, so the store's contents come from the payload. A
    // test that already has the store open calls lock() first.
    void open(const Json& payload) {
        vault_.write(test::format2_vault(payload));
        ASSERT_TRUE(store_.login(test::VaultKeys::get().master));
    }
    // Reads the vault from disk and decrypts it without going through store_, so a change that
    // reached only memory shows up as a difference.
    Json file_payload() const { return test::decrypt_payload(vault_.json()); }
    void expect_file_mirrors_store() const {
        const Json payload = file_payload();
        EXPECT_EQ(payload["entries"], to_json(store_.entries()));
        EXPECT_EQ(payload["categories"], store_.categories());
    }

    // Members are built in this order and destroyed in reverse, so the fixed time is set up before
    // the vault and store exist and outlasts both.
    test::FakeClock clock_{2025, 6, 7, 8, 9, 10};
    test::VaultPath vault_;
    PasswordStore store_;
};

// Passing nullopt appends, so the new entry lands at index 3 after the three sample ones; passing
// an index replaces that entry in place.
TEST_F(StoreEntriesTest, UpsertStampsTheLocalTimeAndSaves) {
    const Json data = {
        {"category", "web"}, {"site", "New"}, {"user", "u"}, {"password", "p"}, {"note", "n"}};
    store_.upsert_entry(std::nullopt, data);
    ASSERT_EQ(store_.entries().size(), 4u);
    // The clock stands at 08:09:10 and the stamp keeps only minutes, hence 08:09.
    EXPECT_EQ(store_.entries()[3].value("updated"), "2025-06-07 08:09");
    EXPECT_FALSE(data.contains("updated"));
    expect_file_mirrors_store();

    // Saving a card entry under a standard category replaces it whole: its card members go.
    clock_.advance(std::chrono::minutes(2));
    store_.upsert_entry(
        1, {{"category", "other"}, {"site", "S"}, {"user", "U"}, {"password", "P"}, {"note", ""}});
    // Comparing the dumped text pins the member order as well as the values, with updated last.
    EXPECT_EQ(json_text::dump_compact(store_.entries()[1].to_json()),
              R"({"category": "other", "site": "S", "user": "U", "password": "P", "note": "", )"
              R"("updated": "2025-06-07 08:11"})");
    expect_file_mirrors_store();

    store_.delete_entry(0);
    EXPECT_EQ(store_.entries().size(), 3u);
    // Removing index 0 shifts the rest down, so the entry saved above at index 1 is now first.
    EXPECT_EQ(store_.entries()[0].value("site"), "S");
    expect_file_mirrors_store();
}

TEST_F(StoreEntriesTest, CategoryRefusalsWriteNothing) {
    const std::string bytes = vault_.bytes();
    const auto mtime = fs::last_write_time(vault_.path());
    // U+3000 is the ideographic space, so a name made only of wide and plain spaces counts as
    // blank.
    EXPECT_FALSE(store_.add_category(" \u3000 "));
    EXPECT_FALSE(store_.rename_category("web", ""));
    EXPECT_FALSE(store_.rename_category("nope", "x"));
    // A category can't hand its entries over to itself, and the next call names a key that doesn't
    // exist.
    EXPECT_FALSE(store_.delete_category("card", "card"));
    EXPECT_FALSE(store_.delete_category("nope", "other"));
    // web is first and other is last in the list, so neither can move further outwards.
    EXPECT_FALSE(store_.move_category("web", -1));
    EXPECT_FALSE(store_.move_category("other", 1));
    EXPECT_EQ(vault_.bytes(), bytes);
    EXPECT_EQ(fs::last_write_time(vault_.path()), mtime);
    // A save also leaves a backup, so a missing backup folder shows that neither the login nor the
    // refused calls saved.
    EXPECT_FALSE(fs::exists(backups::backup_dir_path()));
}

TEST_F(StoreEntriesTest, CategoryChangesSave) {
    ASSERT_TRUE(store_.add_category("趣味"));
    // The empty category list in the payload gives the store nine standard categories, 0 to 8, so
    // an added one is at index 9.
    EXPECT_EQ(store_.categories()[9]["icon"], "🔗");
    expect_file_mirrors_store();
    ASSERT_TRUE(store_.rename_category("web", "ウェブ"));
    expect_file_mirrors_store();
    ASSERT_TRUE(store_.move_category("app", -1));
    EXPECT_EQ(store_.categories()[0]["key"], "app");
    expect_file_mirrors_store();

    // Deleting a category moves its entries to the second key. Unlike an upsert, this changes only
    // the category: the card number stays in the entry.
    ASSERT_TRUE(store_.delete_category("card", "other"));
    const Json card = store_.entries()[1].to_json();
    EXPECT_EQ(card["category"], "other");
    EXPECT_EQ(card["card_number"], "4111111111111111");
    // A key that is no longer in the list still resolves, to a fallback with this icon.
    EXPECT_EQ(resolve_cat(store_.categories(), "card")["icon"], "❓");
    expect_file_mirrors_store();

    store_.ensure_category_key("c_0123456789");  // no save of its own
    EXPECT_NE(file_payload()["categories"], store_.categories());
}

TEST_F(StoreEntriesTest, DeletingTheLastCategoryIsRefused) {
    // Eight of the nine standard categories go, each handing its entries to other, which is then
    // the only one left.
    for (const char* key : {"web", "app", "card", "bank", "work", "pc", "sns", "private"}) {
        ASSERT_TRUE(store_.delete_category(key, "other")) << key;
    }
    const std::string bytes = vault_.bytes();
    EXPECT_FALSE(store_.delete_category("other", "web"));
    EXPECT_EQ(vault_.bytes(), bytes);
}

TEST_F(StoreEntriesTest, SidebarRowsStartWithAll) {
    const Json rows = sidebar_category_rows(store_.categories());
    // One All row comes before the nine categories, so category i is at row i + 1.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], CAT_ALL.to_json());
    EXPECT_EQ(rows[1], store_.categories()[0]);
    EXPECT_EQ(resolve_cat(store_.categories(), "bank"), store_.categories()[3]);
}

TEST_F(StoreEntriesTest, ImportingOwnPlainExportSkipsAllButStillSavesWithABackup) {
    const fs::path file = vault_.folder() / "export.json";
    store_.export_json_plain(test::u8text(file));
    EXPECT_FALSE(is_encrypted_export_file(file));
    const Json imported = store_.parse_import_file(test::u8text(file), std::nullopt);
    EXPECT_EQ(store_.find_duplicates(imported).size(), 3u);
    const std::string before = vault_.bytes();
    clock_.advance(seconds(1));
    // The first count is entries added and the second is entries skipped; all three match entries
    // already in the store.
    EXPECT_EQ(store_.apply_import(imported, DuplicateChoice::skip), (ImportCounts{0, 3, 0}));
    EXPECT_NE(vault_.bytes(), before);  // written again: a fresh token
    const auto saved = backups::list_backups();
    ASSERT_EQ(saved.size(), 1u);
    // The backup holds the bytes from before the import, so it is taken before the vault file is
    // replaced.
    EXPECT_EQ(test::read_file(saved[0].second), before);
    expect_file_mirrors_store();
}

TEST_F(StoreEntriesTest, EncryptedExportImportsIntoTheStore) {
    const fs::path file = vault_.folder() / "export.kiv.json";
    store_.export_json(test::u8text(file), "export password");
    ASSERT_TRUE(is_encrypted_export_file(file));
    const Json imported = store_.parse_import_file(test::u8text(file), Secret("export password"));
    EXPECT_EQ(imported, to_json(store_.entries()));
    // With keep_both the same three entries are added although each one is a duplicate, giving 3 +
    // 3 = 6.
    EXPECT_EQ(store_.apply_import(imported, DuplicateChoice::keep_both), (ImportCounts{3, 0, 0}));
    EXPECT_EQ(store_.entries().size(), 6u);
    expect_file_mirrors_store();
}

TEST_F(StoreEntriesTest, PlainExportRoundTripsThroughAnEmptyVaultByteForByte) {
    const fs::path first = vault_.folder() / "first.json";
    const fs::path second = vault_.folder() / "second.json";
    store_.export_json_plain(test::u8text(first));
    store_.lock();
    open(json_text::parse(R"({"entries": []})"));
    ASSERT_TRUE(store_.entries().empty());
    EXPECT_EQ(store_.apply_import(store_.parse_import_file(test::u8text(first), std::nullopt)),
              (ImportCounts{3, 0, 0}));
    store_.export_json_plain(test::u8text(second));
    // Equal bytes mean that the import keeps each entry's own updated time instead of stamping the
    // clock's, and keeps the extra member x.
    EXPECT_EQ(test::read_file(second), test::read_file(first));
}

TEST_F(StoreEntriesTest, ATwoStepKeyStandsBeforeUpdatedAndTravelsThroughBothExports) {
    constexpr std::string_view KEY = "otpauth://totp/Mail:taro?secret=MZXW6YTBOI&issuer=Mail";
    store_.upsert_entry(0, {{"category", "web"},
                            {"site", "Mail"},
                            {"user", "taro"},
                            {"password", "p1"},
                            {"note", ""},
                            {"totp", KEY}});
    EXPECT_EQ(json_text::dump_compact(store_.entries()[0].to_json()),
              R"({"category": "web", "site": "Mail", "user": "taro", "password": "p1", )"
              R"("note": "", "totp": ")" +
                  std::string(KEY) + R"(", "updated": "2025-06-07 08:09"})");
    // Wherever the key comes in the data it is written just before `updated`; an empty one is
    // not written at all.
    store_.upsert_entry(2, {{"category", "sns"},
                            {"totp", ""},
                            {"site", "Chat"},
                            {"user", "hana"},
                            {"password", "p3"},
                            {"note", ""}});
    // The sample entry's member x is gone as well, since the upsert replaces the entry whole.
    EXPECT_EQ(json_text::dump_compact(store_.entries()[2].to_json()),
              R"({"category": "sns", "site": "Chat", "user": "hana", "password": "p3", )"
              R"("note": "", "updated": "2025-06-07 08:09"})");
    store_.upsert_entry(std::nullopt, {{"category", "sns"},
                                       {"totp", KEY},
                                       {"site", "Chat"},
                                       {"user", "jiro"},
                                       {"password", "p4"}});
    // The data had no note and none is filled in, so totp follows password directly.
    EXPECT_EQ(json_text::dump_compact(store_.entries()[3].to_json()),
              R"({"category": "sns", "site": "Chat", "user": "jiro", "password": "p4", )"
              R"("totp": ")" +
                  std::string(KEY) + R"(", "updated": "2025-06-07 08:09"})");
    // Back to three entries, which the import counts below rely on.
    store_.delete_entry(3);
    expect_file_mirrors_store();
    const std::string saved = to_json(store_.entries()).dump();

    const fs::path plain = vault_.folder() / "plain.json";
    const fs::path encrypted = vault_.folder() / "export.kiv.json";
    store_.export_json_plain(test::u8text(plain));
    store_.export_json(test::u8text(encrypted), "export password");
    for (const auto& [file, password] :
         {std::pair{plain, std::optional<Secret>()},
          std::pair{encrypted, std::optional<Secret>(Secret("export password"))}}) {
        // Each pass starts from an emptied vault, so the entries compared below can only have come
        // from that export.
        store_.lock();
        open(json_text::parse(R"({"entries": []})"));
        const Json imported = store_.parse_import_file(test::u8text(file), password);
        EXPECT_EQ(store_.apply_import(imported, DuplicateChoice::skip), (ImportCounts{3, 0, 0}));
        EXPECT_EQ(to_json(store_.entries()).dump(), saved) << file;
        EXPECT_EQ(file_payload()["entries"][0]["totp"], KEY) << file;
        // The key is no part of the duplicate key: the same login without it is a duplicate.
        Json same = imported;
        same[0].erase("totp");
        EXPECT_EQ(store_.find_duplicates(same).size(), 3u) << file;
    }
}

TEST_F(StoreEntriesTest, ARefusedImportLeavesStoreAndFileAlone) {
    const fs::path file = vault_.folder() / "bad.json";
    // The first record is valid and the second is a number, not an object; one bad record refuses
    // the whole file.
    test::write_file(file, R"([{"category": "c_aaaaaaaaaa", "site": "ok"}, 7])");
    EXPECT_THROW(store_.parse_import_file(test::u8text(file), std::nullopt), ImportError);
    const EntryList entries = store_.entries();
    const Json categories = store_.categories();
    const std::string bytes = vault_.bytes();
    // Here the bad record has a number as its user. The valid one before it must not be added
    // either, so the checks below cover entries, categories and file.
    EXPECT_THROW(store_.apply_import(json_text::parse(R"([{"site": "ok"}, {"user": 1}])")),
                 ImportError);
    EXPECT_EQ(store_.entries(), entries);
    EXPECT_EQ(store_.categories(), categories);
    EXPECT_EQ(vault_.bytes(), bytes);
}

TEST_F(StoreEntriesTest, ImportCreatesCategoriesAndAFailedSaveReachesTheCaller) {
    const Json imported =
        json_text::parse(R"([{"category": "c_0123456789", "site": "n", "user": "u"},)"
                         R"( {"site": "no category", "user": "u"}])");
    const std::string bytes = vault_.bytes();
    const Json categories = store_.categories();
    vault_.block_saves();
    EXPECT_ANY_THROW(store_.apply_import(imported));
    EXPECT_EQ(vault_.bytes(), bytes);
    // Taken back, as every change whose save failed: the store holds what the file holds.
    EXPECT_EQ(store_.entries().size(), 3u);
    // The failed import had a new category to create, c_0123456789, and that is taken back along
    // with the entries.
    EXPECT_EQ(store_.categories(), categories);
    vault_.unblock_saves();
    store_.apply_import(imported);
    ASSERT_EQ(store_.entries().size(), 5u);
    // The two entries land at 3 and 4; the one without a category falls back to other.
    EXPECT_EQ(store_.entries()[4].value("category"), "other");
    // The import carries no name for the new category, so its key serves as the label.
    EXPECT_EQ(store_.categories().back()["label"], "c_0123456789");
    expect_file_mirrors_store();
}

TEST_F(StoreEntriesTest, RestoringABackupBringsBackTheMasterPasswordOfItsTime) {
    const EntryList entries = store_.entries();
    clock_.advance(seconds(1));
    // Changing the master password saves the vault, and the backup made by that save is still
    // encrypted under the old password.
    ASSERT_TRUE(store_.set_new_master_password("a brand new master").has_value());
    const auto saved = backups::list_backups();
    ASSERT_EQ(saved.size(), 1u);
    backups::restore_from_backup(saved[0].second);

    // A second store has to read the restored file from disk, whereas store_ still holds its state
    // from before the restore.
    PasswordStore fresh;
    EXPECT_FALSE(fresh.login("a brand new master"));
    ASSERT_TRUE(fresh.login(test::VaultKeys::get().master));
    EXPECT_EQ(fresh.entries(), entries);
}

TEST_F(StoreEntriesTest, DupKeyNeedsNoStoreState) {
    EXPECT_EQ(test::StorePeer::dup_key({{"site", "\u3000A "}, {"user", "B"}}),
              std::make_pair(std::string("a"), std::string("b")));
}

}  // namespace
}  // namespace kiv
