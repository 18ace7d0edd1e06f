// Files that hold secrets are owner-only (0600), also when they replace a file that was not.

#include <gtest/gtest.h>

#include "app/data_file.h"
#include "support/posix/file_mode.h"
#include "support/test_env.h"
#include "vault/files/atomic_file.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/transfer/export_import.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(test::file_mode(plain) & 0600u, 0600u);
}

TEST(FileModes, ALeftoverTemporaryFileOpenToOthersDoesNotMakeTheVaultReadable) {
    test::VaultPath path;
    path.write(test::format2_vault(Json::array()));
    fs::path tmp = path.path();
    tmp += ".tmp";
    test::write_file(tmp, "left over");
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
    fs::permissions(path.folder(), fs::perms(0755));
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
    files::write_in_place(target, "[]", /*owner_only=*/true);
    EXPECT_EQ(test::file_mode(target), 0600u);
    EXPECT_EQ(test::read_file(target), "[]");
}

}  // namespace
}  // namespace kiv
