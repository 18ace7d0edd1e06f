// A change whose write fails leaves the store exactly as it was before the change, whatever the
// failure (a write error, or a vault file that stays absent or not whole): its entries,
// categories and keys are those the vault file holds, and a later save of something else writes
// none of the failed change. Every operation that changes and then writes is in the table.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/files/atomic_file.h"
#include "vault/merge/other_vault.h"
#include "vault/model/vault_file.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {
namespace fs = std::filesystem;

Json site_record(const std::string& site, const std::string& category = "web") {
    return Json{{"category", category},     {"site", site}, {"user", "u"},
                {"password", "pw-" + site}, {"note", ""},   {"updated", "2026-01-01 10:00"}};
}

// What the store holds: its lists and whether it has a recovery code.
struct Held {
    Json entries;
    Json categories;
    bool recovery = false;
    bool operator==(const Held&) const = default;
};

void PrintTo(const Held& held, std::ostream* out) {
    *out << held.entries.dump() << " " << held.categories.dump()
         << (held.recovery ? " with a recovery code" : " without a recovery code");
}

Held held_by(const PasswordStore& store) {
    return {to_json(store.entries()), store.categories(), store.has_recovery_code()};
}

// The members that open the vault file.
std::vector<Json> key_members_of(const Json& vault) {
    std::vector<Json> out;
    for (const char* key : {"salt", "master_hash", "wrapped_dek_master", "recovery_salt",
                            "recovery_hash", "wrapped_dek_recovery"}) {
        out.push_back(vault.value(key, Json()));
    }
    return out;
}

enum class WriteFailure {
    write_error,  // the file system refuses the temporary file
    file_busy,    // the vault file stays cut short (a sync client still writing it)
};

class StoreFailedWriteTest;

struct FailedChange {
    const char* name;
    // Sets up what the change needs (before the store's state is taken as the one to keep).
    std::function<void(StoreFailedWriteTest&)> prepare;
    std::function<void(StoreFailedWriteTest&)> change;
    // Whether the change still writes over a file that is not whole (a restore does).
    bool meets_busy_file = true;
    // Whether the change takes in another copy's contents (a later save then takes them in
    // rightly, so only the rollback itself is checked).
    bool merges = false;
};

class StoreFailedWriteTest
    : public ::testing::TestWithParam<std::tuple<std::size_t, WriteFailure>> {
public:
    void SetUp() override {
        vault_.write(test::format2_vault(
            Json{{"entries", Json::array({site_record("a"), site_record("b", "sns")})},
                 {"categories", Json::array()}}));
        ASSERT_TRUE(store_.login(test::VaultKeys::get().master));
        store_.set_settle_time(std::chrono::milliseconds(0), 1);
        store_.set_computer_name("PC-A");
        // One save of the store's own: the first vault file is then a backup generation.
        store_.upsert_entry(std::nullopt, site_record("c"));
        clock_.advance(std::chrono::seconds(5));
    }

    // The vault file of another PC that took this store's file and added `site`.
    std::string version_elsewhere(const std::string& site) {
        const fs::path ours = app::DATA_FILE;
        app::DATA_FILE = elsewhere_ / "kiv_passwords.dat";
        files::write_atomic(app::DATA_FILE, vault_.bytes());
        {
            PasswordStore other;
            EXPECT_TRUE(other.login(test::VaultKeys::get().master));
            other.set_computer_name("PC-B");
            other.upsert_entry(std::nullopt, site_record(site));
        }
        std::string bytes = files::read_all(app::DATA_FILE);
        app::DATA_FILE = ours;
        return bytes;
    }

    fs::path conflict_copy() const { return vault_.folder() / "kiv_passwords (PC-B).dat"; }

    test::FakeClock clock_{2026, 3, 4, 5, 6, 7};
    test::VaultPath vault_;
    test::TempDir elsewhere_;
    PasswordStore store_;
};

const std::vector<FailedChange>& failed_changes() {
    using T = StoreFailedWriteTest;
    static const std::vector<FailedChange> changes{
        {"add an entry", {}, [](T& t) { t.store_.upsert_entry(std::nullopt, site_record("new")); }},
        {"edit an entry", {}, [](T& t) { t.store_.upsert_entry(0, site_record("a edited")); }},
        {"delete an entry", {}, [](T& t) { t.store_.delete_entry(1); }},
        {"add a category", {}, [](T& t) { EXPECT_TRUE(t.store_.add_category("New")); }},
        {"rename a category",
         {},
         [](T& t) { EXPECT_TRUE(t.store_.rename_category("web", "Renamed")); }},
        {"delete a category",
         {},
         [](T& t) { EXPECT_TRUE(t.store_.delete_category("sns", "other")); }},
        {"move a category", {}, [](T& t) { EXPECT_TRUE(t.store_.move_category("web", 1)); }},
        {"import entries",
         {},
         [](T& t) {
             t.store_.apply_import(Json::array({site_record("imported"), site_record("a")}),
                                   DuplicateChoice::overwrite);
         }},
        {"import entries with their categories",
         {},
         [](T& t) {
             t.store_.apply_import(
                 Json::array({site_record("imported", "c_new")}), DuplicateChoice::skip,
                 Json::array({Json{
                     {"key", "c_new"}, {"label", "New"}, {"icon", "📁"}, {"color", "#123456"}}}));
         }},
        {"a new master password",
         {},
         [](T& t) { t.store_.set_new_master_password("a new master password"); }},
        {"a new recovery code", {}, [](T& t) { t.store_.enable_recovery(); }},
        {"no recovery code", {}, [](T& t) { t.store_.disable_recovery(); }},
        {"restore a backup",
         {},
         [](T& t) {
             const auto kept = backups::list_backups();
             ASSERT_FALSE(kept.empty());
             t.store_.restore_backup(kept.back().second);
         },
         /*meets_busy_file=*/false},
        {"take in a conflict copy",
         [](T& t) { test::write_file(t.conflict_copy(), t.version_elsewhere("theirs")); },
         [](T& t) { t.store_.merge_conflict_copy(t.conflict_copy()); }, true,
         /*merges=*/true},
        {"take in another PC's file",
         [](T& t) {
             const std::string theirs = t.version_elsewhere("theirs");
             t.store_.upsert_entry(std::nullopt, site_record("mine"));
             t.vault_.write_bytes(theirs);
         },
         [](T& t) { t.store_.merge_file_changes(); }, /*meets_busy_file=*/false,
         /*merges=*/true},
    };
    return changes;
}

TEST_P(StoreFailedWriteTest, TheStoreIsAsBeforeTheChangeAndALaterSaveWritesNoneOfIt) {
    const auto [index, failure] = GetParam();
    const FailedChange& c = failed_changes().at(index);
    if (c.prepare) c.prepare(*this);
    const Held before = held_by(store_);
    const std::string file = vault_.bytes();
    const Json file_json = vault_.json();

    if (failure == WriteFailure::write_error) {
        vault_.block_saves();
        EXPECT_THROW(c.change(*this), std::system_error);
        EXPECT_EQ(vault_.bytes(), file);
        vault_.unblock_saves();
    } else {
        vault_.write_bytes(file.substr(0, file.size() / 2));
        EXPECT_THROW(c.change(*this), merge::VaultFileBusy);
        vault_.write_bytes(file);
    }
    EXPECT_EQ(held_by(store_), before);
    if (c.merges) {
        // Taken in once the file can be written: nothing was lost by the rollback.
        c.change(*this);
        EXPECT_EQ(test::decrypt_payload(vault_.json())["entries"], to_json(store_.entries()));
        return;
    }
    // The contents as the file holds them: a later change writes them with nothing else.
    EXPECT_EQ(before.entries, test::decrypt_payload(file_json)["entries"]);
    store_.upsert_entry(std::nullopt, site_record("later"));
    const Json saved = vault_.json();
    const Json payload = test::decrypt_payload(saved);
    Json expected = before.entries;
    expected.push_back(store_.entries().back().to_json());
    EXPECT_EQ(payload["entries"], expected);
    EXPECT_EQ(payload["categories"], before.categories);
    EXPECT_EQ(key_members_of(saved), key_members_of(file_json));
    // And the file still opens with the master password it had.
    PasswordStore reopened;
    EXPECT_TRUE(reopened.login(test::VaultKeys::get().master));
    EXPECT_EQ(reopened.entries().size(), before.entries.size() + 1);
}

// Every change with every failure it can meet.
std::vector<std::tuple<std::size_t, WriteFailure>> failed_writes() {
    std::vector<std::tuple<std::size_t, WriteFailure>> out;
    for (std::size_t i = 0; i < failed_changes().size(); ++i) {
        out.emplace_back(i, WriteFailure::write_error);
        if (failed_changes()[i].meets_busy_file) out.emplace_back(i, WriteFailure::file_busy);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoreFailedWriteTest, ::testing::ValuesIn(failed_writes()),
    [](const ::testing::TestParamInfo<std::tuple<std::size_t, WriteFailure>>& info) {
        std::string name = failed_changes().at(std::get<0>(info.param)).name;
        for (char& ch : name) {
            if (ch == ' ' || ch == '\'') ch = '_';
        }
        return name + (std::get<1>(info.param) == WriteFailure::write_error ? "_write_error"
                                                                            : "_file_busy");
    });

// Locking after a failed change forgets nothing the file holds: the next unlock finds the file's
// contents, and the declined change is nowhere.
TEST(StoreFailedWrite, ALockAfterAFailedChangeFindsTheFileAsItWas) {
    test::VaultPath vault;
    vault.write(test::format2_vault(
        Json{{"entries", Json::array({site_record("a")})}, {"categories", Json::array()}}));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    vault.block_saves();
    EXPECT_THROW(store.upsert_entry(0, site_record("declined")), std::system_error);
    vault.unblock_saves();
    store.lock();
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].text("site"), "a");
    store.save();
    EXPECT_EQ(test::decrypt_payload(vault.json())["entries"][0]["site"], "a");
}

}  // namespace
}  // namespace kiv
