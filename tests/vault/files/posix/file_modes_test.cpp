// Files that hold secrets are owner-only (0600), also when they replace a file that was not.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/data_file.h"
#include "support/posix/file_mode.h"
#include "support/test_env.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_move.h"
#include "vault/merge/other_vault.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/transfer/export_import.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Gives files and folders known modes, puts them through the file layer, the store, an export or a
// move, and reads the modes back. The tests that start from 0644 tell the most: writing into an
// existing file, renaming it or taking it over as it stands keeps the old mode unless the code
// under test changes it. Tests that log in write a vault through VaultPath first and use the
// master of VaultKeys.
TEST(FileModes, TheFileLayerMakesSecretFilesOwnerOnly) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.dat";
    files::write_atomic(vault, "first");
    EXPECT_EQ(test::file_mode(vault), 0600u);
    const fs::path secret = dir / "export.json";
    files::write_in_place(secret, "x", /*owner_only=*/true);
    EXPECT_EQ(test::file_mode(secret), 0600u);
    const fs::path plain = dir / "config.json";
    files::write_in_place(plain, "{}", /*owner_only=*/false);
    // Masked to the owner's bits: what group and others get is left open for a file without
    // secrets, so 0644 passes as well as 0600.
    EXPECT_EQ(test::file_mode(plain) & 0600u, 0600u);
}

TEST(FileModes, ALeftoverTemporaryFileOpenToOthersDoesNotMakeTheVaultReadable) {
    test::VaultPath path;
    path.write(test::format2_vault(Json::array()));
    fs::path tmp = path.path();
    tmp += ".tmp";
    test::write_file(tmp, "left over");
    // Opening an existing file keeps its mode, and a rename carries that mode along. Reusing this
    // leftover as it is would leave the vault at 0644.
    fs::permissions(tmp, fs::perms(0644));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    store.save();
    EXPECT_EQ(test::file_mode(path.path()), 0600u);
    for (const auto& [label, backup] : backups::list_backups())
        EXPECT_EQ(test::file_mode(backup), 0600u) << label;
}

TEST(FileModes, FoldersMadeForTheFirstVaultAreOwnerOnlyAndOthersKeepTheirs) {
    test::VaultPath path;
    // Set by hand so that the check after setup has a known value, one that differs from the 0700
    // expected of new folders.
    fs::permissions(path.folder(), fs::perms(0755));
    // Two missing levels, so that the folder in between is checked as well as the one that holds
    // the vault.
    app::DATA_FILE = path.folder() / "Documents" / "inner" / "vault.dat";
    PasswordStore store;
    store.setup("first vault password", false);
    EXPECT_EQ(test::file_mode(path.folder()), 0755u);
    EXPECT_EQ(test::file_mode(path.folder() / "Documents"), 0700u);
    EXPECT_EQ(test::file_mode(path.folder() / "Documents" / "inner"), 0700u);
    EXPECT_EQ(test::file_mode(app::DATA_FILE), 0600u);
}

TEST(FileModes, ANewExportIsOwnerOnly) {
    test::TempDir dir;
    const fs::path target = dir / "export.json";
    export_import::write_export_file(target, "[]");
    EXPECT_EQ(test::file_mode(target), 0600u);
}

TEST(FileModes, ACsvExportIsOwnerOnlyAndLeavesCardsOut) {
    test::VaultPath path;
    // Two entries go in and one row comes out: the card is left out and counted in the return
    // value of 1. The comma in "p,q" forces quotes around the password, the site fills both name
    // and url, and the empty note leaves a trailing comma before the line end.
    path.write(test::format2_vault(json_text::parse(
        R"([{"category": "web", "site": "https://example.com", "user": "u", "password": "p,q"},)"
        R"( {"category": "card", "card_number": "4111111111111111"}])")));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    const fs::path target = path.folder() / "logins.csv";
    EXPECT_EQ(store.export_csv(target.string()), 1u);
    EXPECT_EQ(test::file_mode(target), 0600u);
    EXPECT_EQ(test::read_file(target),
              "name,url,username,password,note\r\n"
              "https://example.com,https://example.com,u,\"p,q\",\r\n");
}

TEST(FileModes, AnExportOverAFileOpenToOthersMakesItOwnerOnly) {
    test::TempDir dir;
    const fs::path target = dir / "export.json";
    test::write_file(target, "old");
    fs::permissions(target, fs::perms(0644));
    // The new content is one byte shorter than "old", so a write that failed to cut the file first
    // would leave "[]d" and fail the content check.
    files::write_in_place(target, "[]", /*owner_only=*/true);
    EXPECT_EQ(test::file_mode(target), 0600u);
    EXPECT_EQ(test::read_file(target), "[]");
}

// The vault file as another copy brought it, open to others.
std::string bring_other_copy(const fs::path& vault, const std::function<void()>& write_it) {
    write_it();
    // Comes after the write, since a store's own write would leave 0600 and the takeover would
    // have nothing to change.
    fs::permissions(vault, fs::perms(0644));
    return test::read_file(vault);
}

// A file the store takes over as it stands, without writing it, admits its owner alone from then
// on: a newer version grown from the store's own, and another vault chosen whole.
TEST(FileModes, AVaultFileTakenOverWithoutAWriteBecomesOwnerOnly) {
    test::VaultPath path;
    path.write(test::format2_vault(Json::array()));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    store.save();

    // Grown from the store's version on another PC.
    const std::string newer = bring_other_copy(path.path(), [] {
        // A second store on the same file stands in for the other PC. Its upsert alone changes the
        // file; the first store still knows the version it saved.
        PasswordStore elsewhere;
        ASSERT_TRUE(elsewhere.login(test::VaultKeys::get().master));
        elsewhere.upsert_entry(std::nullopt, Json{{"category", "web"}, {"site", "newer"}});
    });
    merge::MergeOutcome outcome = store.merge_file_changes();
    EXPECT_TRUE(outcome.merged);
    // Nothing was written, so the 0600 below cannot come from a write: the merge has to set the
    // mode on the file that is there. The equal bytes confirm it.
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(test::read_file(path.path()), newer);
    EXPECT_EQ(test::file_mode(path.path()), 0600u);

    // Another vault, set up anew elsewhere, which the owner opens in place of this one.
    test::TempDir other_folder;
    const std::string other = bring_other_copy(path.path(), [&] {
        // Setup works on the global path, which is pointed at the other folder for that time. It
        // is put back before the bytes are copied over our file, and the inner block ends the
        // second store while the path is still its own.
        const fs::path ours = app::DATA_FILE;
        app::DATA_FILE = other_folder / "vault.dat";
        {
            PasswordStore another;
            another.setup("another master password", false);
        }
        app::DATA_FILE = ours;
        test::write_file(ours, test::read_file(other_folder / "vault.dat"));
    });
    // Has to be set before the merge, which asks it what to do with a vault that did not grow from
    // this one.
    store.set_other_vault_resolver([](const merge::OtherVaultQuestion&) {
        return merge::OtherVaultAnswer{merge::OtherVaultChoice::use_other, std::nullopt};
    });
    outcome = store.merge_file_changes();
    EXPECT_TRUE(outcome.use_other);
    EXPECT_EQ(test::read_file(path.path()), other);
    EXPECT_EQ(test::file_mode(path.path()), 0600u);
}

TEST(FileModes, AConflictCopyMovedIntoTheBackupFolderBecomesOwnerOnly) {
    test::VaultPath path;
    path.write(test::format2_vault(Json::array()));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    store.save();
    const fs::path copy = path.folder() / "vault (PC-B).dat";
    // Same bytes as the vault, so there is nothing new to merge and the interest lies in where the
    // copy goes.
    test::write_file(copy, path.bytes());
    fs::permissions(copy, fs::perms(0644));
    store.merge_conflict_copy(copy);
    const fs::path moved = backups::backup_dir_path() / "vault (PC-B).dat";
    // The vault is read again after the merge, so this holds as long as the merge leaves its bytes
    // unchanged too.
    EXPECT_EQ(test::read_file(moved), path.bytes());
    EXPECT_EQ(test::file_mode(moved), 0600u);
}

TEST(FileModes, AVaultFileRenamedToItsNewPlaceBecomesOwnerOnly) {
    test::TempDir dir;
    const fs::path from = dir / "vault.dat";
    const fs::path to = dir / "moved" / "vault.dat";
    fs::create_directories(to.parent_path());
    test::write_file(from, "vault bytes");
    fs::permissions(from, fs::perms(0644));
    // Both places lie in one temporary folder, where a plain rename works and would bring the 0644
    // along; the mode has to be tightened separately.
    files::move_file(from, to);
    EXPECT_EQ(test::read_file(to), "vault bytes");
    EXPECT_EQ(test::file_mode(to), 0600u);
}

}  // namespace
}  // namespace kiv
