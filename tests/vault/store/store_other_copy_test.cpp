// The store and another copy of its vault file: a file replaced under an unlocked store is never
// written over unread. Under the same data key it is merged without a question (also after a new
// master password there); under another data key the owner's resolver decides; a file that is not
// a whole vault is kept in the backups before the store's own state goes over it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

Json record(const std::string& site) {
    return Json{{"category", "web"}, {"site", site}, {"user", "u"},
                {"password", "p"},   {"note", ""},   {"updated", "2026-12-01 10:00"}};
}

Json payload_of(const std::vector<std::string>& sites) {
    Json entries = Json::array();
    for (const std::string& site : sites)
        entries.push_back(record(site));
    return Json{{"entries", entries}, {"categories", Json::array()}};
}

std::vector<std::string> sites_of(const PasswordStore& store) {
    std::vector<std::string> out;
    for (const Entry& e : store.entries())
        out.push_back(e.text("site"));
    return out;
}

// Whether one of the backups holds exactly these bytes.
bool kept_in_backups(const std::string& bytes) {
    for (const auto& [label, path] : backups::list_backups()) {
        if (test::read_file(path) == bytes) return true;
    }
    return false;
}

constexpr const char* OTHER_MASTER = "another master password";

class StoreOtherCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        vault_.write(test::format2_vault(payload_of({"mine"})));
        ASSERT_TRUE(store_.login(test::VaultKeys::get().master));
    }

    // The bytes of a vault set up anew (another data key, OTHER_MASTER) holding `sites`.
    std::string vault_set_up_elsewhere(const std::vector<std::string>& sites) {
        const fs::path ours = app::DATA_FILE;
        app::DATA_FILE = elsewhere_ / "kiv_passwords.dat";
        {
            PasswordStore other;
            other.setup(OTHER_MASTER, false);
            for (const std::string& site : sites)
                other.upsert_entry(std::nullopt, record(site));
        }
        std::string bytes = files::read_all(app::DATA_FILE);
        app::DATA_FILE = ours;
        return bytes;
    }

    // Records the questions and answers them in turn.
    struct ScriptedResolver {
        std::vector<merge::OtherVaultAnswer> answers;
        std::vector<merge::OtherVaultQuestion> asked;
    };
    void install(std::vector<std::pair<merge::OtherVaultChoice, std::string>> answers) {
        for (auto& [choice, password] : answers) {
            merge::OtherVaultAnswer answer{choice, std::nullopt};
            if (!password.empty()) answer.password = Secret(password);
            resolver_.answers.push_back(std::move(answer));
        }
        store_.set_other_vault_resolver([this](const merge::OtherVaultQuestion& q) {
            resolver_.asked.push_back(q);
            if (resolver_.answers.empty()) return merge::OtherVaultAnswer{};
            merge::OtherVaultAnswer a = std::move(resolver_.answers.front());
            resolver_.answers.erase(resolver_.answers.begin());
            return a;
        });
    }

    test::FakeClock clock_{2027, 1, 2, 10, 0, 0};
    test::VaultPath vault_;
    test::TempDir elsewhere_;
    PasswordStore store_;
    ScriptedResolver resolver_;
};

TEST_F(StoreOtherCopyTest, AFileAsLastSeenIsNeitherMergedNorWrittenByTheWatcher) {
    store_.upsert_entry(std::nullopt, record("second"));
    const std::string written = vault_.bytes();
    EXPECT_FALSE(store_.file_changed_elsewhere());
    const merge::MergeOutcome outcome = store_.merge_file_changes();
    EXPECT_FALSE(outcome.changed_elsewhere);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(vault_.bytes(), written);
}

TEST_F(StoreOtherCopyTest, AMasterPasswordChangedElsewhereIsTakenOverWithoutAQuestion) {
    install({});
    // The other PC: the same vault, a new master password and one more entry.
    const Json before = vault_.json();
    {
        PasswordStore other;
        ASSERT_TRUE(other.login(test::VaultKeys::get().master));
        other.upsert_entry(std::nullopt, record("theirs"));
        other.set_new_master_password(OTHER_MASTER);
    }
    ASSERT_NE(vault_.json()["salt"], before["salt"]);
    ASSERT_TRUE(store_.file_changed_elsewhere());

    store_.upsert_entry(std::nullopt, record("mine 2"));
    EXPECT_TRUE(resolver_.asked.empty());
    EXPECT_EQ(sites_of(store_), (std::vector<std::string>{"mine", "mine 2", "theirs"}));
    // Written under the newer master password: the old one no longer opens the file.
    PasswordStore reopened;
    EXPECT_FALSE(reopened.login(test::VaultKeys::get().master));
    ASSERT_TRUE(reopened.login(OTHER_MASTER));
    EXPECT_EQ(sites_of(reopened), sites_of(store_));
}

TEST_F(StoreOtherCopyTest, ThePreMergeFileIsKeptInTheBackupsEvenWithinTheSameSecond) {
    store_.upsert_entry(std::nullopt, record("first"));  // takes this second's backup name
    PasswordStore other;
    ASSERT_TRUE(other.login(test::VaultKeys::get().master));
    other.upsert_entry(std::nullopt, record("theirs"));
    const std::string theirs = vault_.bytes();

    store_.upsert_entry(std::nullopt, record("mine 2"));
    EXPECT_TRUE(kept_in_backups(theirs));
}

TEST_F(StoreOtherCopyTest, WhatTheOtherCopyRemovedStaysRestorableFromTheBackups) {
    store_.upsert_entry(std::nullopt, record("second"));
    const std::string ours = vault_.bytes();
    // The other PC deletes it in its copy; the sync client brings that file over ours.
    const fs::path ours_path = app::DATA_FILE;
    app::DATA_FILE = elsewhere_ / "kiv_passwords.dat";
    files::write_atomic(app::DATA_FILE, ours);
    {
        PasswordStore other;
        ASSERT_TRUE(other.login(test::VaultKeys::get().master));
        other.delete_entry(1);
    }
    const std::string theirs = files::read_all(app::DATA_FILE);
    app::DATA_FILE = ours_path;
    files::write_atomic(app::DATA_FILE, theirs);

    EXPECT_TRUE(store_.merge_file_changes().merged);
    EXPECT_EQ(sites_of(store_), (std::vector<std::string>{"mine"}));
    EXPECT_TRUE(kept_in_backups(ours));
}

TEST_F(StoreOtherCopyTest, AVaultSetUpElsewhereIsNeverWrittenOverWithoutTheOwnersChoice) {
    const std::string theirs = vault_set_up_elsewhere({"theirs"});
    vault_.write_bytes(theirs);

    // No resolver: nothing is written, and the change is taken back.
    EXPECT_THROW(store_.upsert_entry(std::nullopt, record("mine 2")), merge::OtherVaultNotMerged);
    EXPECT_EQ(vault_.bytes(), theirs);
    EXPECT_EQ(sites_of(store_), (std::vector<std::string>{"mine"}));

    // Cancel: the same.
    install({{merge::OtherVaultChoice::cancel, ""}});
    EXPECT_THROW(store_.save(), merge::OtherVaultNotMerged);
    EXPECT_EQ(vault_.bytes(), theirs);
    ASSERT_EQ(resolver_.asked.size(), 1U);
    EXPECT_TRUE(resolver_.asked[0].during_save);
    EXPECT_FALSE(resolver_.asked[0].is_conflict_copy);
    EXPECT_EQ(resolver_.asked[0].file, app::DATA_FILE);
}

TEST_F(StoreOtherCopyTest, AVaultSetUpElsewhereIsMergedWithItsOwnPasswordAskedAgainWhenWrong) {
    vault_.write_bytes(vault_set_up_elsewhere({"theirs"}));
    install({{merge::OtherVaultChoice::merge, "wrong password"},
             {merge::OtherVaultChoice::merge, OTHER_MASTER}});

    const merge::MergeOutcome outcome = store_.merge_file_changes();
    ASSERT_EQ(resolver_.asked.size(), 2U);
    EXPECT_FALSE(resolver_.asked[0].after_wrong_password);
    EXPECT_TRUE(resolver_.asked[1].after_wrong_password);
    EXPECT_FALSE(resolver_.asked[1].during_save);
    EXPECT_TRUE(outcome.merged);
    EXPECT_TRUE(outcome.written);
    // Sharing no history, both sides' entries are kept.
    EXPECT_EQ(sites_of(store_), (std::vector<std::string>{"mine", "theirs"}));
    // The newer vault's keys are kept, so the other PC can open the merged file with its own.
    PasswordStore reopened;
    ASSERT_TRUE(reopened.login(OTHER_MASTER));
    EXPECT_EQ(sites_of(reopened), sites_of(store_));
}

TEST_F(StoreOtherCopyTest, KeepingMineWritesItOverTheOtherVaultAfterABackupOfIt) {
    const std::string theirs = vault_set_up_elsewhere({"theirs"});
    vault_.write_bytes(theirs);
    install({{merge::OtherVaultChoice::keep_mine, ""}});

    const merge::MergeOutcome outcome = store_.merge_file_changes();
    EXPECT_FALSE(outcome.merged);
    EXPECT_TRUE(outcome.written);
    PasswordStore reopened;
    ASSERT_TRUE(reopened.login(test::VaultKeys::get().master));
    EXPECT_EQ(sites_of(reopened), (std::vector<std::string>{"mine"}));
    EXPECT_TRUE(kept_in_backups(theirs));
}

TEST_F(StoreOtherCopyTest, UsingTheOtherVaultWritesNothing) {
    const std::string theirs = vault_set_up_elsewhere({"theirs"});
    vault_.write_bytes(theirs);
    install({{merge::OtherVaultChoice::use_other, ""}});

    const merge::MergeOutcome outcome = store_.merge_file_changes();
    EXPECT_TRUE(outcome.use_other);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(vault_.bytes(), theirs);
    // This PC's version stays restorable.
    bool mine_kept = false;
    for (const auto& [label, path] : backups::list_backups()) {
        const Json payload = test::decrypt_payload(json_text::parse(test::read_file(path)));
        mine_kept |= payload["entries"].size() == 1 && payload["entries"][0]["site"] == "mine";
    }
    EXPECT_TRUE(mine_kept);
}

// A conflict copy named like a backup generation is kept in the backups under a name that is
// never listed, pruned or taken for the newest backup.
TEST_F(StoreOtherCopyTest, ACopyNamedLikeAGenerationIsKeptUnderAnotherName) {
    const fs::path copy = vault_.folder() / "kiv_passwords_20991231_235959.dat";
    files::write_atomic(copy, vault_.bytes());
    store_.merge_conflict_copy(copy);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(backups::backup_dir_path() / "taken kiv_passwords_20991231_235959.dat"));
    for (const auto& [label, path] : backups::list_backups())
        EXPECT_NE(label, "2099-12-31 23:59:59");
}

// A sync client still writing the file in place (or another program holding it): the watcher
// leaves it alone, a save waits and then refuses without writing over it, and the change is taken
// back; made again once the file is whole, it is saved.
TEST_F(StoreOtherCopyTest, AFileThatIsNotAWholeVaultIsNeverWrittenOverNorKeptAsABackup) {
    store_.set_settle_time(std::chrono::milliseconds(0), 3);
    const std::string whole = vault_.bytes();
    const std::string torn = whole.substr(0, 40);
    vault_.write_bytes(torn);
    const merge::MergeOutcome outcome = store_.merge_file_changes();
    EXPECT_FALSE(outcome.merged);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(vault_.bytes(), torn);

    EXPECT_THROW(store_.upsert_entry(std::nullopt, record("mine 2")), merge::VaultFileBusy);
    EXPECT_EQ(vault_.bytes(), torn);
    EXPECT_FALSE(kept_in_backups(torn));
    EXPECT_EQ(sites_of(store_), (std::vector<std::string>{"mine"}));

    // The write finished: the change made again goes through.
    vault_.write_bytes(whole);
    store_.upsert_entry(std::nullopt, record("mine 2"));
    PasswordStore reopened;
    ASSERT_TRUE(reopened.login(test::VaultKeys::get().master));
    EXPECT_EQ(sites_of(reopened), (std::vector<std::string>{"mine", "mine 2"}));
    EXPECT_FALSE(kept_in_backups(torn));
}

TEST_F(StoreOtherCopyTest, AConflictCopyUnderAnotherDataKeyAsksForItsPasswordAndKeepsOurKeys) {
    const fs::path copy = vault_.folder() / "kiv_passwords (PC-B).dat";
    files::write_atomic(copy, vault_set_up_elsewhere({"theirs"}));
    install({{merge::OtherVaultChoice::merge, OTHER_MASTER}});

    const merge::MergeOutcome outcome = store_.merge_conflict_copy(copy);
    ASSERT_EQ(resolver_.asked.size(), 1U);
    EXPECT_TRUE(resolver_.asked[0].is_conflict_copy);
    EXPECT_EQ(resolver_.asked[0].file, copy);
    EXPECT_TRUE(outcome.merged);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(backups::backup_dir_path() / "kiv_passwords (PC-B).dat"));
    PasswordStore reopened;
    ASSERT_TRUE(reopened.login(test::VaultKeys::get().master));
    EXPECT_EQ(sites_of(reopened), (std::vector<std::string>{"mine", "theirs"}));
}

TEST_F(StoreOtherCopyTest, AConflictCopyLeftAsItIsWhenItsPasswordIsNotGiven) {
    const fs::path copy = vault_.folder() / "kiv_passwords (PC-B).dat";
    files::write_atomic(copy, vault_set_up_elsewhere({"theirs"}));
    install({{merge::OtherVaultChoice::cancel, ""}});
    const std::string before = vault_.bytes();

    EXPECT_TRUE(store_.merge_conflict_copy(copy).cancelled);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(vault_.bytes(), before);
}

}  // namespace
}  // namespace kiv
