/*
 * Exercises a password store against vault files on disk: first setup, login, recovery unlock,
 * saving, key changes, the older format and damaged input, then the repair of a decrypted payload.
 * StoreTest pairs a vault path with a locked store, and FailedSaveTest and BadFileTest build on
 * it. A typical test writes a file made with ready keys, unlocks, acts, and then reads the file
 * back through helpers, so that the store is not its own witness. The store is given no path; it
 * finds its file through app::DATA_FILE. The last group feeds payloads in through StorePeer and
 * needs neither a file nor a login.
 */
#include "vault/store/password_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/model/default_categories.h"
#include "vault/model/vault_file.h"
#include "vault/store/backups.h"
#include "vault/store/store_test_peer.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

using test::VaultKeys;
using test::VaultPath;

// The members that carry key material: salts, verifiers and the wrapped data key. The entries
// token is left out because it differs after every save, even when the keys do not.
const char* const kKeyMembers[] = {"salt",          "master_hash",        "recovery_salt",
                                   "recovery_hash", "wrapped_dek_master", "wrapped_dek_recovery"};

Json parse(const char* text) {
    return json_text::parse(text);
}

// Test data with a trap in each part. "zeta" stands first, so sorting the members would show;
// "extra" and "x" are members the program does not know; the second entry has no category; the
// third uses a custom category that is listed here but is not among the defaults. Several tests
// address the entries by position, so keep their order.
Json sample_payload() {
    return parse(R"({"entries": [
        {"zeta": "first member", "category": "web", "site": "例.jp", "user": "a",
         "password": "p1", "note": "line\nbreak", "updated": "2024-01-01 10:00",
         "extra": {"nested": [1, 2]}},
        {"site": "no category member", "password": "p2"},
        {"category": "c_custom0001", "site": "custom", "password": "p3"}],
      "categories": [
        {"key": "web", "label": "Webサービス", "icon": "🌐", "color": "#2196f3", "x": 1},
        {"key": "c_custom0001", "label": "趣味", "icon": "🎸", "color": "#795548"},
        {"key": "other", "label": "未分類", "icon": "📂", "color": "#607d8b"}]})");
}

// Reduces a vault to its key members as one text. Two files give the same text when salts,
// verifiers and wrappings agree, whatever their entries tokens are, which is how the tests tell
// that a save kept the keys.
std::string key_members(const Json& vault) {
    Json out = Json::object();
    // Indexing a const object cannot add a missing member, so the vault passed in must hold every
    // name in the list.
    for (const char* key : kKeyMembers)
        out[key] = vault[key];
    return json_text::dump_compact(out);
}

// Returns the names in stored order, so comparing the result with a list checks presence and order
// at once.
std::vector<std::string> member_names(const Json& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it)
        names.push_back(it.key());
    return names;
}

// The exact order in which a vault file is written. "entries" comes last, so the short key
// members, the salts among them, stay near the start of the file however large the payload grows.
const std::vector<std::string> kFormat2Order{"format",
                                             "salt",
                                             "master_hash",
                                             "recovery_salt",
                                             "recovery_hash",
                                             "wrapped_dek_master",
                                             "wrapped_dek_recovery",
                                             "entries"};

// A store over a vault built from VaultKeys (no derivation until the store derives).
class StoreTest : public ::testing::Test {
protected:
    // The result is dropped on purpose: asking for the key set here puts the cost of making it in
    // the setup, before the test body runs.
    void SetUp() override { (void)VaultKeys::get(); }
    const VaultKeys& keys() const { return VaultKeys::get(); }
    // A failed ASSERT leaves just this helper. The test is marked as failed but its body goes on,
    // so checks after unlock() may then report follow-up failures.
    void unlock() { ASSERT_TRUE(store.login(keys().master)); }

    // Declared before the store: members are built in this order and destroyed in reverse, so the
    // path is in place before the store exists and outlives it.
    VaultPath vault;
    PasswordStore store;
};

TEST_F(StoreTest, ANewStoreIsLockedEmptyAndReadsNothing) {
    EXPECT_FALSE(store.is_unlocked());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.categories().is_array() && store.categories().empty());
    EXPECT_FALSE(store.pending_recovery_code.has_value());
    EXPECT_FALSE(store.file_exists());
    EXPECT_FALSE(store.file_format().has_value());
    EXPECT_FALSE(store.is_file_readable());
    EXPECT_FALSE(store.recovery_available());
    // The queries above answer a missing file with false or an empty value, while the raw read
    // reports it as a system error.
    EXPECT_THROW(test::StorePeer::read_raw(store), std::system_error);
    // A logic_error and not a system_error: the save is refused because the store is locked, and
    // the check below shows that no file was made on the way.
    EXPECT_THROW(store.save(), std::logic_error);
    EXPECT_FALSE(store.file_exists());
}

// Presence and readability are separate answers. A folder at the vault path counts as present, yet
// it is not readable, and a login on it returns false without throwing.
TEST_F(StoreTest, FileExistsForAFolderToo) {
    std::filesystem::create_directory(vault.path());
    EXPECT_TRUE(store.file_exists());
    EXPECT_FALSE(store.is_file_readable());
    EXPECT_FALSE(store.login(keys().master));
}

TEST_F(StoreTest, SetupWithRecoveryWritesAFormat2VaultThatBothSecretsOpen) {
    const auto code = store.setup("new master password", true);
    ASSERT_TRUE(code.has_value());
    // Four groups of five characters joined by dashes, from an alphabet without I, O, 0 and 1.
    // ABCDE-FGHJK-LMNPQ-RSTUV fits; a code holding a zero or the letter O would not.
    EXPECT_TRUE(std::regex_match(std::string(code->view()),
                                 std::regex("([A-HJ-NP-Z2-9]{5}-){3}[A-HJ-NP-Z2-9]{5}")));
    EXPECT_TRUE(store.is_unlocked());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.categories(), vault::default_categories_copy());

    const std::string bytes = vault.bytes();
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_TRUE(bytes.starts_with("{\"format\": 2, \"salt\": \"")) << bytes;
    const Json file = json_text::parse(bytes);
    EXPECT_EQ(member_names(file), kFormat2Order);
    // Parsing and dumping again must give the same bytes, so the file is in exactly the form that
    // dump_compact writes, separators and member order included.
    EXPECT_EQ(json_text::dump_compact(file), bytes);
    EXPECT_EQ(crypto::b64_decode(file["salt"].get<std::string>())->size(), 16u);
    EXPECT_EQ(crypto::b64_decode(file["recovery_salt"].get<std::string>())->size(), 16u);
    EXPECT_NE(file["salt"], file["recovery_salt"]);
    // 44 characters is the padded Base64 length of 32 bytes: 11 groups of up to three bytes, four
    // characters per group.
    EXPECT_EQ(file["master_hash"].get<std::string>().size(), 44u);
    EXPECT_TRUE(store.recovery_available());
    EXPECT_EQ(store.file_format(), 2);
    EXPECT_TRUE(store.is_file_readable());

    store.lock();
    ASSERT_TRUE(store.login("new master password"));
    // Setup hands its code back as the return value. The pending member is for a login that had to
    // create a code itself, as the upgrade of a format 1 file does.
    EXPECT_FALSE(store.pending_recovery_code.has_value());
    EXPECT_EQ(store.categories(), vault::default_categories_copy());
    store.lock();
    EXPECT_TRUE(store.unlock_with_recovery_code(code->view()));
    EXPECT_EQ(vault.bytes(), bytes);  // a recovery unlock writes nothing
}

// Declining a recovery code does not drop the three recovery members. They stay in their usual
// places as empty text, so the file has the same shape either way.
TEST_F(StoreTest, SetupWithoutRecoveryLeavesTheRecoveryMembersEmpty) {
    EXPECT_FALSE(store.setup("another master", false).has_value());
    const Json file = vault.json();
    EXPECT_EQ(member_names(file), kFormat2Order);
    EXPECT_EQ(file["recovery_salt"], "");
    EXPECT_EQ(file["recovery_hash"], "");
    EXPECT_EQ(file["wrapped_dek_recovery"], "");
    EXPECT_FALSE(store.has_recovery_code());
    EXPECT_FALSE(store.recovery_available());
    // The choice of no recovery code survives a password change.
    EXPECT_FALSE(store.set_new_master_password("changed master").has_value());
    EXPECT_EQ(vault.json()["wrapped_dek_recovery"], "");
    // The code is well formed, but with no recovery wrapping in the file there is nothing it could
    // open.
    EXPECT_FALSE(store.unlock_with_recovery_code("ABCDE-FGHJK-LMNPQ-RSTUV"));
}

TEST_F(StoreTest, SetupOverAVaultReplacesItAndBacksTheOldOneUp) {
    vault.write(test::format2_vault(sample_payload()));
    const std::string old_bytes = vault.bytes();
    ASSERT_TRUE(store.setup("fresh start password", true).has_value());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.categories(), vault::default_categories_copy());
    // One backup, holding the old file byte for byte: the replaced vault was copied before the new
    // one was written over it. The second part of a list item is the path of the backup.
    const auto saved = backups::list_backups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(test::read_file(saved[0].second), old_bytes);
    EXPECT_NE(vault.bytes(), old_bytes);
}

// The data location window may have been closed on a proposed place whose folder is missing.
TEST_F(StoreTest, SetupMakesTheMissingFoldersOfTheVaultFile) {
    // The store already exists when the path changes, and setup still writes to the new place. The
    // store therefore looks the path up when it needs it and does not keep the one from its
    // construction.
    app::DATA_FILE = vault.folder() / "Documents" / "inner" / "vault.dat";
    EXPECT_FALSE(store.setup("first vault password", false).has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(app::DATA_FILE));
    store.lock();
    EXPECT_TRUE(store.login("first vault password"));
}

TEST_F(StoreTest, LoginLoadsTheRecordsAndASaveKeepsTheirMembersAndOrder) {
    vault.write(test::format2_vault(sample_payload()));
    const Json original = vault.json();
    unlock();
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
    EXPECT_EQ(store.categories(), sample_payload()["categories"]);
    EXPECT_FALSE(store.entries()[1].contains("category"));  // "other" exists: left without

    store.save();
    const Json file = vault.json();
    EXPECT_EQ(member_names(file), kFormat2Order);
    // Compared as text, so member order and spelling count as well as values: "zeta" must still
    // come first and the entry without a category must still have none.
    EXPECT_EQ(json_text::dump_compact(test::decrypt_payload(file)),
              json_text::dump_compact(sample_payload()));
    EXPECT_EQ(key_members(file), key_members(original));  // the same data key, wrapped as before
}

// Members the program does not know come back byte for byte, numbers included: integers beyond
// 64 bits, floats the writer would spell otherwise, "-0", and what no double holds.
TEST_F(StoreTest, NumbersInUnknownMembersComeBackAsWritten) {
    // 18446744073709551616 is 2^64, one past the largest unsigned 64-bit integer; 1e15 and
    // 1000000000000000.0 are one value in two spellings; 1e400 lies beyond the largest double,
    // about 1.8e308. Converting to a number and back would change the text of such members.
    const std::string payload =
        R"({"entries": [{"category": "web", "site": "s", "user": "u", "password": "p", )"
        R"("big": 123456789012345678901234567890, "o": {"n": -98765432109876543210}, )"
        R"("f": [1e15, 1000000000000000.0, 1234567890123456.7, 1E16, 1.50, -0, 1e400, 2, 0.5]}], )"
        R"("categories": [{"key": "web", "label": "Web", "icon": "🌐", "color": "#2196f3", )"
        R"("big": 18446744073709551616, "f": 1.5e15}]})";
    // The fixture has to keep the spelling too. With an ordinary parse the numbers could be
    // altered before the store ever saw them, and the test would measure the wrong step.
    vault.write(
        test::format2_vault(json_text::parse(payload, json_text::Numbers::keep_as_written)));
    // Decrypts to the raw text without parsing it, because the test is about spelling and a parsed
    // value would no longer show it.
    const auto saved_payload = [&] {
        const auto plain =
            Fernet(keys().dek.view()).decrypt(vault.json()["entries"].get<std::string>());
        return std::string(plain.view());
    };
    // Makes sure the file starts out with the exact text, so that a later difference must come
    // from the store's own load and save.
    ASSERT_EQ(saved_payload(), payload);
    unlock();
    store.save();
    // The contents as written, then the version member every save adds.
    const std::string contents = payload.substr(0, payload.size() - 1) + ", \"version\": {";
    // Compares the beginning alone, up to the opening brace of the version member, and so leaves
    // open what that member holds. A payload that came out shorter gives a shorter text and fails
    // the comparison.
    EXPECT_EQ(saved_payload().substr(0, contents.size()), contents);
}

// A Fernet token holds a random initialisation vector, so encrypting one payload twice under one
// key gives two different tokens. Equality has to be checked on the decrypted payload, and on the
// key members, which a plain save leaves alone.
TEST_F(StoreTest, SavingTwiceGivesTwoTokensOfTheSamePayload) {
    vault.write(test::format2_vault(sample_payload()));
    unlock();
    store.save();
    const Json first = vault.json();
    store.save();
    const Json second = vault.json();
    EXPECT_NE(first["entries"], second["entries"]);
    EXPECT_EQ(test::decrypt_payload(first), test::decrypt_payload(second));
    EXPECT_EQ(key_members(first), key_members(second));
}

TEST_F(StoreTest, AWrongPasswordChangesNothingLockedOrUnlocked) {
    vault.write(test::format2_vault(sample_payload()));
    const std::string bytes = vault.bytes();
    EXPECT_FALSE(store.login("wrong password"));
    EXPECT_FALSE(store.is_unlocked());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(vault.bytes(), bytes);

    unlock();
    // The file now has two entries and the store still holds three. If the refused login had
    // reloaded anything, the entry count would give it away.
    Json changed = sample_payload();
    changed["entries"].erase(0);
    vault.write(test::format2_vault(changed));
    EXPECT_FALSE(store.login("wrong password"));
    EXPECT_TRUE(store.is_unlocked());
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);  // not reloaded
    // Neither the refused logins nor the successful one wrote the vault, so no save has had reason
    // to create the backup folder.
    EXPECT_FALSE(std::filesystem::exists(backups::backup_dir_path()));
}

TEST_F(StoreTest, LoginOnAnUnlockedStoreReloadsFromTheFile) {
    vault.write(test::format2_vault(sample_payload()));
    unlock();
    Json changed = sample_payload();
    changed["entries"].erase(0);
    vault.write(test::format2_vault(changed));
    unlock();
    EXPECT_EQ(to_json(store.entries()), changed["entries"]);
}

TEST_F(StoreTest, LockForgetsKeysAndDataAndLoginBringsThemBack) {
    vault.write(test::format2_vault(sample_payload()));
    unlock();
    store.lock();
    EXPECT_FALSE(store.is_unlocked());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.categories().is_array() && store.categories().empty());
    // Without the data key there is nothing to encrypt or wrap with. Saving and every kind of key
    // change tried here therefore report a logic_error, which tells the caller to unlock first.
    EXPECT_THROW(store.save(), std::logic_error);
    EXPECT_THROW(store.enable_recovery(), std::logic_error);
    EXPECT_THROW(store.disable_recovery(), std::logic_error);
    EXPECT_THROW(store.set_new_master_password("x"), std::logic_error);
    EXPECT_TRUE(store.has_recovery_code());  // the file's non-secret members stay
    unlock();
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
    EXPECT_EQ(store.categories(), sample_payload()["categories"]);
}

TEST_F(StoreTest, RecoveryCodeUnlocksAsTypedButNotInFullWidth) {
    vault.write(test::format2_vault(sample_payload()));
    const std::string bytes = vault.bytes();
    // These are the letters and dashes of the right code in their full-width forms. They are
    // refused, so input is not folded to normal width before the check.
    EXPECT_FALSE(store.unlock_with_recovery_code("ＡＢＣＤＥ－ＦＧＨＪＫ－ＬＭＮＰＱ－ＲＳＴＵＶ"));
    EXPECT_FALSE(store.is_unlocked());
    // A planted marker. Unlocking by recovery code must leave a pending code alone, unlike a
    // login, which settles that member itself.
    store.pending_recovery_code = Secret("untouched");
    // Lower case, blanks in place of dashes and blanks at both ends are accepted, so the typed
    // code is brought to one form before the key is derived from it.
    ASSERT_TRUE(store.unlock_with_recovery_code(" abcde fghjk lmnpq rstuv "));
    EXPECT_TRUE(store.is_unlocked());
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
    ASSERT_TRUE(store.pending_recovery_code.has_value());
    EXPECT_EQ(store.pending_recovery_code->view(), "untouched");
    EXPECT_EQ(vault.bytes(), bytes);
}

// Two vaults without a recovery wrapping: a format 1 file, which has no such members, and a format
// 2 file built with recovery switched off. The otherwise right code must be refused for both.
TEST_F(StoreTest, RecoveryUnlockIsRefusedWhereNoCodeCanExist) {
    vault.write(test::format1_vault(sample_payload()));
    EXPECT_FALSE(store.unlock_with_recovery_code(keys().code));
    vault.write(test::format2_vault(sample_payload(), false));
    EXPECT_FALSE(store.unlock_with_recovery_code(keys().code));
    EXPECT_FALSE(store.recovery_available());
    EXPECT_FALSE(store.is_unlocked());
}

TEST_F(StoreTest, NewMasterPasswordWithACodeReplacesBothSecrets) {
    vault.write(test::format2_vault(sample_payload()));
    // Starts from the recovery code and not the password: this is the path of a user who has
    // forgotten the master password, so changing it must not depend on the old one.
    ASSERT_TRUE(store.unlock_with_recovery_code(keys().code));
    // A new code comes back because this vault had one. Where recovery was declined, the same call
    // returns nothing and leaves recovery off.
    const auto new_code = store.set_new_master_password("brand new master");
    ASSERT_TRUE(new_code.has_value());
    EXPECT_NE(new_code->view(), keys().code);
    const Json file = vault.json();
    // Both salts are drawn afresh, so neither of the new derived keys shares a salt with the
    // secret it replaces.
    EXPECT_NE(file["salt"], crypto::b64_encode(keys().salt));
    EXPECT_NE(file["recovery_salt"], crypto::b64_encode(keys().recovery_salt));
    store.lock();
    EXPECT_FALSE(store.login(keys().master));
    EXPECT_FALSE(store.unlock_with_recovery_code(keys().code));
    ASSERT_TRUE(store.login("brand new master"));
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
    store.lock();
    ASSERT_TRUE(store.unlock_with_recovery_code(new_code->view()));
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
}

// A new master password with the old one locked out (or not): what the old password and the
// old code open afterwards. The attack it stops: the key members of an old file (a backup, the
// sync service's history) put beside the entries of a later one.
TEST_F(StoreTest, LockingOutTheOldPasswordLeavesItOnlyTheFilesWrittenBefore) {
    struct Case {
        const char* name;
        bool lock_out;
    };
    for (const Case& c : {Case{"re-wrapped only", false}, Case{"locked out", true}}) {
        SCOPED_TRACE(c.name);
        // Each pass has its own folder and its own store, so the backups and keys of the first
        // case cannot turn up in the second.
        VaultPath folder;
        PasswordStore changing;
        folder.write(test::format2_vault(sample_payload()));
        ASSERT_TRUE(changing.login(keys().master));
        const std::optional<Secret> code =
            changing.set_new_master_password("brand new master", c.lock_out);
        ASSERT_TRUE(code.has_value());
        const Json later = folder.json();

        // The backup of the file before the change: written under the old data key.
        const auto saved = backups::list_backups();
        ASSERT_FALSE(saved.empty());
        Json old_keys_new_entries = json_text::parse(test::read_file(saved.front().second));
        EXPECT_NO_THROW(test::decrypt_payload(old_keys_new_entries));
        // Joins the key members of the old file to the entries token of the later one. The result
        // opens with the old password only if both were made under the same data key: true after a
        // mere re-wrap, false once the lock-out has replaced the data key.
        old_keys_new_entries["entries"] = later["entries"];
        folder.write(old_keys_new_entries);
        PasswordStore with_old_password;
        EXPECT_EQ(with_old_password.login(keys().master), !c.lock_out);
        EXPECT_EQ(with_old_password.unlock_with_recovery_code(keys().code), !c.lock_out);

        // Without the lock-out the file keeps the members and the order it always had.
        std::vector<std::string> order = kFormat2Order;
        // The extra member goes directly before "entries": end() - 1 points at that last name, and
        // insert puts the new one in front of it. The order then has nine names and not eight.
        if (c.lock_out) order.insert(order.end() - 1, vault::KEY_CHANGES_MEMBER);
        EXPECT_EQ(member_names(later), order);
        EXPECT_EQ(later.contains(vault::KEY_CHANGES_MEMBER), c.lock_out);
        if (c.lock_out) {
            // decrypt_payload works with the data key of the test key set. InvalidToken therefore
            // shows that the entries were encrypted anew under another data key, whereas the
            // re-wrapped file still opens with it.
            EXPECT_THROW(test::decrypt_payload(later), InvalidToken);
        } else {
            EXPECT_NO_THROW(test::decrypt_payload(later));
        }

        // The new password and the new code open the later file, with every entry.
        folder.write(later);
        PasswordStore reopened;
        EXPECT_FALSE(reopened.unlock_with_recovery_code(keys().code));
        ASSERT_TRUE(reopened.unlock_with_recovery_code(code->view()));
        EXPECT_EQ(to_json(reopened.entries()), sample_payload()["entries"]);
        reopened.lock();
        ASSERT_TRUE(reopened.login("brand new master"));
        EXPECT_EQ(to_json(reopened.entries()), sample_payload()["entries"]);
    }
}

TEST_F(StoreTest, DisableAndEnableRecovery) {
    vault.write(test::format2_vault(sample_payload()));
    unlock();
    store.disable_recovery();
    EXPECT_FALSE(store.recovery_available());
    EXPECT_FALSE(store.has_recovery_code());
    Json file = vault.json();
    EXPECT_EQ(file["recovery_salt"], "");
    EXPECT_EQ(file["recovery_hash"], "");
    EXPECT_EQ(file["wrapped_dek_recovery"], "");
    // Only the recovery side is emptied; the verifier of the master password is untouched, so no
    // password has to be entered again.
    EXPECT_EQ(file["master_hash"], keys().master_verifier);

    const Secret code = store.enable_recovery();
    EXPECT_TRUE(store.recovery_available());
    // Enabling twice is allowed. The second call overwrites the verifier and the wrapping of the
    // first, so the code handed out first stops working at once, as the two unlock attempts below
    // show.
    const Secret replaced = store.enable_recovery();  // a code already set is replaced
    EXPECT_NE(code.view(), replaced.view());
    store.lock();
    EXPECT_FALSE(store.unlock_with_recovery_code(code.view()));
    ASSERT_TRUE(store.unlock_with_recovery_code(replaced.view()));
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
}

// The store is locked throughout, so the answer must come from the file. Any non-empty text in the
// member counts, even "x", since without the code it cannot be tested further; a number, empty
// text, a list or an empty file means no. A leading byte order mark is skipped.
TEST_F(StoreTest, RecoveryAvailableReadsTheFileItself) {
    struct Case {
        std::string bytes;
        bool available;
    };
    const Case cases[] = {
        {"", false},
        {"[]", false},
        {"{\"wrapped_dek_recovery\": \"\"}", false},
        {"{\"wrapped_dek_recovery\": 5}", false},
        {"{\"wrapped_dek_recovery\": \"x\"}", true},
        {"\xEF\xBB\xBF{\"wrapped_dek_recovery\": \"x\"}", true},
    };
    for (const auto& c : cases) {
        vault.write_bytes(c.bytes);
        EXPECT_EQ(store.recovery_available(), c.available) << c.bytes;
    }
}

// --- failed saves: key material in memory always matches the file ---

class FailedSaveTest : public StoreTest {
protected:
    // The order matters. The vault has to be written and its key members noted, and the store
    // unlocked from it, before saves are blocked; each test then starts with good keys in memory
    // and a write that is bound to fail.
    void SetUp() override {
        StoreTest::SetUp();
        vault.write(test::format2_vault(sample_payload()));
        original = vault.json();
        unlock();
        vault.block_saves();
    }
    // After the obstacle is gone, the next save writes the old key members again.
    void expect_keys_as_before() {
        // Clears the obstacle for good, so checks on the failed state have to come before this
        // helper is called.
        vault.unblock_saves();
        store.save();
        // A save writes the key members from memory. If a failed change had left a new salt,
        // verifier or wrapping behind, it would reach the file here and the comparison would fail.
        EXPECT_EQ(key_members(vault.json()), key_members(original));
    }
    Json original;
};

TEST_F(FailedSaveTest, SaveReportsTheSystemReasonAndKeepsTheFile) {
    const std::string bytes = vault.bytes();
    try {
        store.save();
        ADD_FAILURE() << "save succeeded";
    } catch (const std::system_error& e) {
        // The error is about a folder found at the temporary name, so the write stops while
        // opening that file and never gets as far as replacing the vault. That is why the vault's
        // bytes are unchanged below.
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::is_a_directory));
        EXPECT_NE(std::string(e.what()).find("vault.dat.tmp"), std::string::npos);
    }
    EXPECT_EQ(vault.bytes(), bytes);
    EXPECT_TRUE(store.is_unlocked());
}

TEST_F(FailedSaveTest, NewMasterPasswordIsRolledBack) {
    EXPECT_THROW(store.set_new_master_password("never saved"), std::system_error);
    EXPECT_TRUE(store.has_recovery_code());
    expect_keys_as_before();
}

// The data key, the code and the file all stay: the old password and code open the next save.
TEST_F(FailedSaveTest, NewMasterPasswordWithTheOldLockedOutIsRolledBack) {
    EXPECT_THROW(store.set_new_master_password("never saved", true), std::system_error);
    EXPECT_EQ(vault.json(), original);
    EXPECT_TRUE(store.has_recovery_code());
    expect_keys_as_before();
    const Json saved = vault.json();
    EXPECT_FALSE(saved.contains(vault::KEY_CHANGES_MEMBER));
    // This decrypts with the data key of the test key set, so the replaced data key was taken back
    // as well as the password and the code.
    EXPECT_EQ(test::decrypt_payload(saved)["entries"], sample_payload()["entries"]);
    // A new store knows just what the file says, so its unlock proves the rollback without help
    // from the state of the first store.
    PasswordStore fresh;
    EXPECT_TRUE(fresh.unlock_with_recovery_code(keys().code));
}

TEST_F(FailedSaveTest, EnableRecoveryIsRolledBack) {
    // A code was already set when this call failed. The rollback has to bring back that code's
    // salt, verifier and wrapping, not simply leave recovery empty.
    EXPECT_THROW(store.enable_recovery(), std::system_error);
    expect_keys_as_before();
}

TEST_F(FailedSaveTest, DisableRecoveryIsRolledBack) {
    EXPECT_THROW(store.disable_recovery(), std::system_error);
    EXPECT_TRUE(store.has_recovery_code());
    expect_keys_as_before();
}

// Setup replaces keys, entries and categories together, so a failed write must undo all three. The
// closing check saves once more and expects the full old payload under the old keys, not an empty
// vault.
TEST_F(FailedSaveTest, SetupOverAnUnlockedStoreIsRolledBackWholly) {
    EXPECT_THROW(store.setup("never saved", true), std::system_error);
    EXPECT_TRUE(store.is_unlocked());
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
    EXPECT_EQ(store.categories(), sample_payload()["categories"]);
    expect_keys_as_before();
    EXPECT_EQ(test::decrypt_payload(vault.json()), sample_payload());
}

TEST_F(StoreTest, FailedSetupOnALockedStoreLeavesItLocked) {
    vault.block_saves();
    EXPECT_THROW(store.setup("never saved", false), std::system_error);
    EXPECT_FALSE(store.is_unlocked());
    EXPECT_FALSE(store.file_exists());
    // Still the empty list of a locked store: the default categories that a new vault starts with
    // must not remain after the failed write.
    EXPECT_TRUE(store.categories().empty());
}

// --- the legacy format ---

TEST_F(StoreTest, LegacyLoginUpgradesToFormat2WithARecoveryCode) {
    vault.write(test::format1_vault(sample_payload()));
    const std::string legacy_bytes = vault.bytes();
    // This login also writes: it turns the file into format 2, creates a recovery code and leaves
    // it in the pending member, as login itself can only return true or false.
    ASSERT_TRUE(store.login(keys().master));
    ASSERT_TRUE(store.pending_recovery_code.has_value());
    // Copied out now, because the next login empties the pending member, as checked at the end of
    // this test.
    const std::string code(store.pending_recovery_code->view());
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);

    const Json file = vault.json();
    EXPECT_EQ(member_names(file), kFormat2Order);
    EXPECT_EQ(file["salt"], crypto::b64_encode(keys().salt));  // the master salt stays
    EXPECT_EQ(file["master_hash"], keys().master_verifier);    // in verifier form now
    EXPECT_NE(file["wrapped_dek_recovery"], "");
    const auto saved = backups::list_backups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(test::read_file(saved[0].second), legacy_bytes);

    store.lock();
    ASSERT_TRUE(store.unlock_with_recovery_code(code));
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
    store.lock();
    ASSERT_TRUE(store.login(keys().master));
    EXPECT_FALSE(store.pending_recovery_code.has_value());
    EXPECT_EQ(store.categories(), sample_payload()["categories"]);
}

TEST_F(StoreTest, LegacyUpgradeThatCannotSaveFailsTheLoginAndKeepsTheFile) {
    vault.write(test::format1_vault(sample_payload()));
    const std::string legacy_bytes = vault.bytes();
    vault.block_saves();
    // The upgrade is part of the login. If it cannot be saved, the login returns false instead of
    // throwing, and the new code is withdrawn; otherwise the user could be shown a code that no
    // file accepts.
    EXPECT_FALSE(store.login(keys().master));
    EXPECT_FALSE(store.is_unlocked());
    EXPECT_FALSE(store.pending_recovery_code.has_value());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(vault.bytes(), legacy_bytes);
    EXPECT_FALSE(store.has_recovery_code());

    vault.unblock_saves();
    // The failed attempt left nothing half done, so the same login runs the complete upgrade again
    // and produces a code this time.
    ASSERT_TRUE(store.login(keys().master));
    EXPECT_TRUE(store.pending_recovery_code.has_value());
    EXPECT_EQ(vault.json()["format"], 2);
}

TEST_F(StoreTest, LegacyFileWithoutPayloadOpensWithTheDefaultCategories) {
    vault.write(test::format1_vault(nullptr));
    ASSERT_TRUE(store.login(keys().master));
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.categories(), vault::default_categories_copy());
    EXPECT_EQ(vault.json()["format"], 2);
    // The second login reads the upgraded file, which shows that the default categories are there
    // after a reload too and not just in the memory of the upgrading store.
    store.lock();
    ASSERT_TRUE(store.login(keys().master));
    EXPECT_EQ(store.categories(), vault::default_categories_copy());
}

// --- verifier forms and format readings ---

TEST_F(StoreTest, PlainFormVerifiersAreReplacedByTheVerifierForm) {
    Json file = test::format2_vault(sample_payload());
    file["master_hash"] = keys().master_plain;
    file["recovery_hash"] = keys().recovery_plain;
    vault.write(file);
    unlock();
    store.save();
    EXPECT_EQ(vault.json()["master_hash"], keys().master_verifier);
    // The verifier form can be worked out only from the secret itself. A password login can
    // therefore renew the password's hash, while the hash for the code waits until the code has
    // been entered.
    EXPECT_EQ(vault.json()["recovery_hash"], keys().recovery_plain);  // not entered yet
    store.lock();
    ASSERT_TRUE(store.unlock_with_recovery_code(keys().code));
    store.save();
    EXPECT_EQ(vault.json()["recovery_hash"], keys().recovery_verifier);
}

TEST_F(StoreTest, AVerifierInNeitherFormRefusesTheRightPassword) {
    Json file = test::format2_vault(sample_payload());
    // The first value has a plausible length of 32 bytes but matches neither form; the second is a
    // genuine verifier that belongs to the master password. The right secrets must fail against
    // both.
    file["master_hash"] = crypto::b64_encode(std::string(32, 'x'));
    file["recovery_hash"] = keys().master_verifier;  // a verifier of another secret
    vault.write(file);
    EXPECT_FALSE(store.login(keys().master));
    EXPECT_FALSE(store.unlock_with_recovery_code(keys().code));
}

TEST_F(StoreTest, FormatTwoAsTextOrThreeAndAByteOrderMarkAreRead) {
    struct Case {
        Json format;
        bool bom;
    };
    const Case cases[] = {{"2", false}, {3, false}, {2, true}};
    for (const auto& c : cases) {
        Json file = test::format2_vault(sample_payload());
        file["format"] = c.format;
        // The byte order mark goes in front of the finished text, since it is no part of the JSON
        // value.
        vault.write_bytes((c.bom ? "\xEF\xBB\xBF" : "") + json_text::dump_compact(file));
        EXPECT_TRUE(store.is_file_readable());
        // Text "2" and the number 3 both have to read as at least 2. Anything lower would send the
        // login down the upgrade path and create a code, which the pending check below rules out.
        EXPECT_GE(store.file_format().value_or(0), 2);
        ASSERT_TRUE(store.login(keys().master)) << c.format;
        EXPECT_FALSE(store.pending_recovery_code.has_value());  // no legacy upgrade
        EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
        store.lock();
    }
}

TEST_F(StoreTest, ABarePayloadListIsWrittenBackAsTheObjectForm) {
    vault.write(test::format2_vault(sample_payload()["entries"]));
    unlock();
    EXPECT_EQ(store.categories(), vault::default_categories_copy());
    store.save();
    const Json payload = test::decrypt_payload(vault.json());
    // The parentheses around the vector keep the comma in its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(member_names(payload), (std::vector<std::string>{"entries", "categories"}));
    ASSERT_EQ(payload["entries"].size(), 3u);
    EXPECT_EQ(payload["entries"][0], sample_payload()["entries"][0]);
    EXPECT_EQ(payload["entries"][1], sample_payload()["entries"][1]);
    // c_custom0001 does not exist among the defaults: that entry moved to "other".
    EXPECT_EQ(payload["entries"][2]["category"], "other");
}

// --- bad input: false, never a crash, never a changed file ---

struct BadFile {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    // A function and not a finished text: the table is built before main starts, and this way the
    // keys and the encryption are not needed until the test runs.
    std::function<std::string()> bytes;
};

// Sets one member of an otherwise good vault, so a case fails for that member alone. Setting
// "format" to 2 leaves the vault as it was, which gives the list and truncation cases a good text
// to start from.
std::string with(const char* member, const Json& value) {
    Json file = test::format2_vault(sample_payload());
    file[member] = value;
    return json_text::dump_compact(file);
}

std::string without(const char* member) {
    Json file = test::format2_vault(sample_payload());
    file.erase(member);
    return json_text::dump_compact(file);
}

std::string flipped(const char* member) {
    Json file = test::format2_vault(sample_payload());
    std::string token = file[member].get<std::string>();
    // Changes one character in the middle of the token: an A becomes B, anything else becomes A,
    // so it differs whatever was there. The text stays valid Base64, and the token's
    // authentication code is what fails. Near the end, padding could leave some bits of a
    // character without effect.
    char& c = token[token.size() / 2];
    c = c == 'A' ? 'B' : 'A';
    file[member] = token;
    return json_text::dump_compact(file);
}

std::string with_payload_text(const std::string& plaintext) {
    Json file = test::format2_vault(sample_payload());
    // Encrypted under the right data key, so the verifier, the unwrapping and the token all pass
    // and the login reaches the payload reading, the step these cases are meant to fail in.
    file["entries"] = Fernet(VaultKeys::get().dek.view()).encrypt(plaintext);
    return json_text::dump_compact(file);
}

class BadFileTest : public StoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, LoginSaysFalseAndTheFileStaysAsItWas) {
    const std::string bytes = GetParam().bytes();
    vault.write_bytes(bytes);
    // Starts as true so that an exception is caught twice: the assignment would then not happen,
    // and the check below would fail as well.
    bool opened = true;
    EXPECT_NO_THROW(opened = store.login(keys().master));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(store.is_unlocked());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_FALSE(store.pending_recovery_code.has_value());
    EXPECT_EQ(vault.bytes(), bytes);
    // The answers differ from case to case and are dropped; what counts is that asking about a
    // damaged file does not throw.
    EXPECT_NO_THROW((void)store.is_file_readable());
    EXPECT_NO_THROW((void)store.file_format());
    EXPECT_NO_THROW((void)store.recovery_available());
}

// The cases go from the outside in: text that is no JSON object, key members of the wrong type or
// encoding, wrappings that do not open, then payloads of the wrong shape. Badly formed recovery
// members are here too, so the form of those members is checked even for a login by password.
const BadFile kBadFiles[] = {
    {"Empty", [] { return std::string(); }},
    {"NotJson", [] { return std::string("this is no vault"); }},
    {"List", [] { return std::string("[") + with("format", 2) + "]"; }},
    {"Truncated",
     [] {
         const std::string full = with("format", 2);
         return full.substr(0, full.size() / 2);
     }},
    {"InvalidUtf8",
     [] {
         // The byte 0xFF cannot occur in UTF-8. It is put in place of the marker after the vault
         // has been dumped, so the JSON writer is not handed invalid text.
         std::string bytes = with("master_hash", "MARK");
         return bytes.replace(bytes.find("MARK"), 4, "\xff");
     }},
    {"SaltNotBase64", [] { return with("salt", "not*base64"); }},
    {"SaltUnpadded", [] { return with("salt", "EREREREREREREREREREREQ"); }},
    {"FormatNotANumber", [] { return with("format", "two"); }},
    {"FormatAList", [] { return with("format", Json::array({2})); }},
    {"SaltANumber", [] { return with("salt", 5); }},
    {"MasterHashAList", [] { return with("master_hash", Json::array()); }},
    {"MasterHashNull", [] { return with("master_hash", nullptr); }},
    {"RecoverySaltANumber", [] { return with("recovery_salt", 5); }},
    {"RecoverySaltNotBase64", [] { return with("recovery_salt", "%%%"); }},
    {"RecoveryHashAnObject", [] { return with("recovery_hash", Json::object()); }},
    {"WrappedMasterANumber", [] { return with("wrapped_dek_master", 5); }},
    {"WrappedRecoveryTrue", [] { return with("wrapped_dek_recovery", true); }},
    {"EntriesANumber", [] { return with("entries", 5); }},
    {"EntriesNull", [] { return with("entries", nullptr); }},
    {"WrappedMasterMissing", [] { return without("wrapped_dek_master"); }},
    {"WrappedMasterEmpty", [] { return with("wrapped_dek_master", ""); }},
    {"WrappedMasterFlipped", [] { return flipped("wrapped_dek_master"); }},
    {"WrappedMasterNotBase64", [] { return with("wrapped_dek_master", "gAAAA*"); }},
    {"WrappedMasterHoldsNoKey",
     [] {
         // The token is made with the right master_kek and so opens normally; the failure must
         // come from noticing that its content is no data key.
         return with("wrapped_dek_master",
                     Fernet(VaultKeys::get().master_kek.view()).encrypt("not a key"));
     }},
    {"EntriesFlipped", [] { return flipped("entries"); }},
    {"EntriesUnderAnotherKey",
     [] { return with("entries", Fernet(Fernet::generate_key().view()).encrypt("[]")); }},
    {"PayloadNotJson", [] { return with_payload_text("{\"entries\": ["); }},
    {"PayloadEntriesAnObject", [] { return with_payload_text("{\"entries\": {}}"); }},
    {"PayloadEntryAText", [] { return with_payload_text("[\"entry\"]"); }},
    {"PayloadCategoryAText", [] { return with_payload_text("{\"categories\": [\"web\"]}"); }},
    {"PayloadCategoriesAText", [] { return with_payload_text("{\"categories\": \"web\"}"); }},
};

INSTANTIATE_TEST_SUITE_P(Vault, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, AFileMissingAtLoginIsFalse) {
    EXPECT_FALSE(store.login(keys().master));
    EXPECT_FALSE(store.unlock_with_recovery_code(keys().code));
    EXPECT_FALSE(store.file_exists());
}

TEST_F(StoreTest, AFailureAfterTheVerifierCheckKeepsTheUnlockedStoreAsItWas) {
    vault.write(test::format2_vault(sample_payload()));
    unlock();
    const std::string good = vault.bytes();
    // The key members are intact, so the password is accepted and the login fails later, at the
    // entries. Whatever it had derived by then must not have replaced the state of the unlocked
    // store.
    vault.write_bytes(flipped("entries"));
    EXPECT_FALSE(store.login(keys().master));
    EXPECT_TRUE(store.is_unlocked());
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
    vault.write_bytes(good);
    // Saving proves that the old keys are still in use: the key members written now have to equal
    // those of the good file.
    store.save();  // still the same keys
    EXPECT_EQ(key_members(vault.json()), key_members(json_text::parse(good)));
}

TEST_F(StoreTest, ADamagedRecoveryWrappingStillLetsTheMasterPasswordIn) {
    // The wrapping is still text, just no longer authentic. That shuts out the recovery code but
    // not the password, in contrast to recovery members of the wrong type, which make the whole
    // file unreadable for a login.
    vault.write_bytes(flipped("wrapped_dek_recovery"));
    EXPECT_FALSE(store.unlock_with_recovery_code(keys().code));
    EXPECT_FALSE(store.is_unlocked());
    ASSERT_TRUE(store.login(keys().master));
    EXPECT_EQ(to_json(store.entries()), sample_payload()["entries"]);
}

// Unlocking starts deriving under the salt found in the file's first bytes; whatever those hold,
// the key comes from the salt the whole file holds.
TEST_F(StoreTest, UnlockingUsesTheSaltTheWholeFileHolds) {
    Json big = sample_payload();
    // 40,000 characters of note give a token of more than 53,000 in Base64, a third longer. With
    // the entries placed first, both salts then lie far from the start of the file.
    big["entries"].push_back(Json{{"site", "long note"}, {"note", std::string(40000, 'n')}});
    // Properly encoded and of the right length, so nothing but the comparison with the whole file
    // can show that it is the wrong salt.
    const std::string wrong_salt = crypto::b64_encode(std::string(16, '\x5a'));
    // Each case puts `lead` right after the file's opening brace and optionally moves the
    // entries member ahead of the key members.
    struct Case {
        const char* name;
        std::string lead;
        bool entries_first;
    };
    const Case cases[] = {
        {"usual order", "", false},
        {"salts behind a long entries token", "", true},
        {"an earlier other salt",
         "\"salt\": \"" + wrong_salt + "\", \"recovery_salt\": \"" + wrong_salt + "\", ", false},
        {"an earlier salt that is not text", "\"salt\": 7, \"recovery_salt\": [], ", false},
        {"an earlier salt that is not Base64", "\"salt\": \"*\", \"recovery_salt\": \"*\", ",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json file = test::format2_vault(big);
        Json ordered = Json::object();
        // Placed first here, the member keeps that position: the loop below assigns it again,
        // which changes the value and not the order.
        if (c.entries_first) ordered["entries"] = file["entries"];
        for (const auto& [key, value] : file.items())
            ordered[key] = value;
        // Drops the opening brace of the dump and puts one back with the lead behind it. The third
        // case, for example, starts {"salt": wrong, "recovery_salt": wrong, and the real salts
        // follow. The names then occur twice, and the later ones have to count.
        vault.write_bytes("{" + c.lead + json_text::dump_compact(ordered).substr(1));
        ASSERT_TRUE(store.login(keys().master));
        EXPECT_EQ(to_json(store.entries()), big["entries"]);
        store.lock();
        ASSERT_TRUE(store.unlock_with_recovery_code(keys().code));
        EXPECT_EQ(to_json(store.entries()), big["entries"]);
        store.lock();
    }
}

// --- payload forms, category repair and entry migration (no key derivation) ---

TEST_F(StoreTest, PayloadForms) {
    struct Case {
        const char* payload;
        std::size_t entries;
        bool default_categories;
    };
    // A category list that is missing, empty or null gives the defaults, and missing or null
    // entries give none. A payload that is neither list nor object, such as 42, loads as an empty
    // vault, while wrong types inside an object are refused, as the next test shows.
    const Case cases[] = {
        {R"({"entries": [{"site": "a"}], "categories": [{"key": "k", "label": "L", "icon": "🎸",)"
         R"( "color": "#000000"}]})",
         1, false},
        {R"({"entries": [{"site": "a"}]})", 1, true},
        {R"({"entries": [{"site": "a"}], "categories": []})", 1, true},
        {R"({"entries": [{"site": "a"}], "categories": null})", 1, true},
        {R"({"categories": []})", 0, true},
        {R"({"entries": null})", 0, true},
        {R"([{"site": "a"}, {"site": "b"}])", 2, true},
        {R"([])", 0, true},
        {R"(42)", 0, true},
        {R"("text")", 0, true},
        {R"(null)", 0, true},
    };
    for (const auto& c : cases) {
        // As JSON values, and with the entries read straight into records as a login does.
        for (const bool records : {false, true}) {
            if (records) {
                // The same store is used for every case without locking in between, so the counts
                // also show that a load replaces the earlier content and does not add to it.
                test::StorePeer::load_payload(store,
                                              json_text::parse_with_records(c.payload, "entries"));
            } else {
                test::StorePeer::load_payload(store, json_text::parse(c.payload));
            }
            EXPECT_EQ(store.entries().size(), c.entries) << c.payload << records;
            EXPECT_EQ(store.categories() == vault::default_categories_copy(), c.default_categories)
                << c.payload << records;
        }
    }
}

TEST_F(StoreTest, RefusedPayloadsLeaveTheStoreAsItWas) {
    // In most of these a good item comes before the bad one or a good entry list before a bad
    // category list. A loader that changed the store as it went along would leave traces of the
    // good part.
    const char* const refused[] = {
        R"({"entries": [{"site": "a"}, 2]})",
        R"([{"site": "a"}, []])",
        R"({"entries": "text"})",
        R"({"entries": [{"site": "a"}], "categories": {"key": "k"}})",
        R"({"entries": [{"site": "a"}], "categories": [{"key": "k"}, 1]})",
    };
    test::StorePeer::load_payload(store, sample_payload());
    // Copies, not references, so that they still hold the earlier state if a refused load were to
    // change the store.
    const EntryList entries = store.entries();
    const Json categories = store.categories();
    for (const char* payload : refused) {
        EXPECT_THROW(test::StorePeer::load_payload(store, json_text::parse(payload)),
                     vault::VaultFileError)
            << payload;
        EXPECT_THROW(
            test::StorePeer::load_payload(store, json_text::parse_with_records(payload, "entries")),
            vault::VaultFileError)
            << payload;
        EXPECT_EQ(store.entries(), entries) << payload;
        EXPECT_EQ(store.categories(), categories) << payload;
    }
}

TEST_F(StoreTest, LoadedCategoryListIsACopy) {
    const Json payload = sample_payload();
    test::StorePeer::load_payload(store, payload);
    EXPECT_EQ(payload, sample_payload());
    EXPECT_EQ(store.categories(), payload["categories"]);
}

TEST_F(StoreTest, CategoryRepairFillsGapsAndMakesKeysUnique) {
    test::StorePeer::load_payload(store, parse(R"({"entries": [{"category": "web", "site": "x"}],
        "categories": [
            {"key": "web", "label": "first"},
            {"key": "web", "label": "second", "icon": "", "color": ""},
            {"label": "no key"},
            {"key": "", "icon": "🎸"},
            {},
            {"key": "solo"},
            {"key": 7, "label": null}]})"));
    const Json& cats = store.categories();
    // Seven categories in and seven out: repair fills in or renames, but drops none, not even the
    // empty object.
    ASSERT_EQ(cats.size(), 7u);
    const std::regex new_key("c_[0-9a-f]{10}");
    EXPECT_EQ(json_text::dump_compact(cats[0]),
              R"({"key": "web", "label": "first", "icon": "📂", "color": "#2196f3"})");
    // The first "web" keeps its key and the second gets a fresh one, c_ followed by ten hex
    // digits. The entry filed under "web" thus stays with the first.
    EXPECT_TRUE(std::regex_match(cats[1]["key"].get<std::string>(), new_key));
    EXPECT_EQ(cats[1]["icon"], "");  // present members keep their values, empty ones included
    EXPECT_EQ(cats[1]["color"], "");
    EXPECT_TRUE(std::regex_match(cats[2]["key"].get<std::string>(), new_key));
    EXPECT_EQ(cats[2]["label"], "no key");
    // With neither a label nor a key of its own, the category is shown as "?"; the generated key
    // is not used as a label.
    EXPECT_EQ(cats[3]["label"], "?");
    EXPECT_EQ(cats[3]["icon"], "🎸");
    EXPECT_TRUE(std::regex_match(cats[3]["key"].get<std::string>(), new_key));
    EXPECT_EQ(cats[4]["label"], "?");
    // Here the file did give a usable key, so the key stands in for the missing label.
    EXPECT_EQ(cats[5]["label"], "solo");
    // The number 7 is not text and counts as no key, so a new one is made; with a null label
    // besides, the label falls to "?" as well.
    EXPECT_TRUE(std::regex_match(cats[6]["key"].get<std::string>(), new_key));
    EXPECT_EQ(cats[6]["label"], "?");
    std::set<std::string> keys;
    for (const auto& c : cats)
        keys.insert(c["key"].get<std::string>());
    EXPECT_EQ(keys.size(), cats.size());
    // The entry stays with the first "web".
    EXPECT_EQ(store.entries()[0].value("category"), "web");
}

// Windows show label, icon and colour as text; a hand-edited file must not make them throw.
TEST_F(StoreTest, CategoryMembersThatAreNotTextGetTheirDefaults) {
    test::StorePeer::load_payload(store, parse(R"({"categories": [
            {"key": "web", "label": 5, "icon": ["x"], "color": {"r": 1}},
            {"key": "app", "label": true, "icon": 1.5, "color": false}]})"));
    for (const auto& cat : store.categories()) {
        for (const char* member : {"key", "label", "icon", "color"}) {
            EXPECT_TRUE(cat[member].is_string()) << json_text::dump_compact(cat);
        }
    }
    // Each wrong member is replaced on its own: the label 5 becomes the key "web", the icon and
    // the colour become the defaults, and the good key stays.
    EXPECT_EQ(json_text::dump_compact(store.categories()[0]),
              R"({"key": "web", "label": "web", "icon": "📂", "color": "#2196f3"})");
}

TEST_F(StoreTest, EntriesOnMissingCategoriesMoveToTheFallback) {
    test::StorePeer::load_payload(store, parse(R"({"entries": [
            {"category": "gone"}, {"site": "no member"}, {"category": null}, {"category": 3},
            {"category": "app"}],
        "categories": [{"key": "app", "label": "A", "icon": "📱", "color": "#00bcd4"},
                       {"key": "other", "label": "O", "icon": "📂", "color": "#607d8b"}]})"));
    EXPECT_EQ(fallback_category_key(store), "other");
    const Json e = to_json(store.entries());
    EXPECT_EQ(e[0]["category"], "other");
    // An entry without the member is left alone while "other" exists. A null or a number, by
    // contrast, is a present but unusable category and is rewritten to "other".
    EXPECT_FALSE(e[1].contains("category"));
    EXPECT_EQ(e[2]["category"], "other");
    EXPECT_EQ(e[3]["category"], "other");
    EXPECT_EQ(e[4]["category"], "app");

    // Without "other" the first category takes them, and an entry without the member gets it.
    test::StorePeer::load_payload(
        store, parse(R"({"entries": [{"category": "gone"}, {"site": "no member"}],
        "categories": [{"key": "app", "label": "A", "icon": "📱", "color": "#00bcd4"},
                       {"key": "web", "label": "W", "icon": "🌐", "color": "#2196f3"}]})"));
    // The fallback is now the first category in the list, so the order of the categories decides
    // where stray entries go.
    EXPECT_EQ(fallback_category_key(store), "app");
    EXPECT_EQ(store.entries()[0].value("category"), "app");
    EXPECT_EQ(store.entries()[1].value("category"), "app");
}

TEST_F(StoreTest, FallbackOfAnEmptyStoreIsOther) {
    // An empty category list has no first item to take, so the answer is the fixed key "other".
    EXPECT_EQ(fallback_category_key(store), "other");
}

TEST_F(StoreTest, PayloadBytesAreTheCompactObjectForm) {
    test::StorePeer::load_payload(store, parse(R"({"entries": [{"category": "web", "note": "é\t"}],
        "categories": [{"key": "web", "label": "ウェブ", "icon": "🌐", "color": "#2196f3"}]})"));
    // Text outside ASCII is written as it is and the tab as an escape, with one blank after each
    // colon and comma. The version member that a save adds is no part of these bytes.
    EXPECT_EQ(test::StorePeer::payload_bytes(store),
              "{\"entries\": [{\"category\": \"web\", \"note\": \"é\\t\"}], \"categories\": "
              "[{\"key\": \"web\", \"label\": \"ウェブ\", \"icon\": \"🌐\", \"color\": "
              "\"#2196f3\"}]}");
    // Loading an empty bare list and writing it out gives the object form with both members, so
    // the older list form does not survive a save.
    test::StorePeer::load_payload(store, Json::array());
    EXPECT_EQ(json_text::parse(test::StorePeer::payload_bytes(store)),
              (Json{{"entries", Json::array()}, {"categories", vault::default_categories_copy()}}));
}

}  // namespace
}  // namespace kiv
