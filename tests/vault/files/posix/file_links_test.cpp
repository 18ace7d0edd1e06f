// A symbolic link under the name of a file the program writes (the vault's temporary file, the
// part file of a backup, an export) never leads a write to the file it points to: the link is
// taken away or replaced, the file behind it keeps its content and mode, and the write works.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/clock.h"
#include "support/posix/file_mode.h"
#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Runs a table of writes, each against a link planted where that write puts its bytes. A case
// gives the link's place and a write with its own checks; the loop builds a fresh vault and a
// victim file in a separate folder, plants the link, logs in, runs the write, then compares the
// victim's bytes and mode. The clock stands still for the whole test, because one link name
// contains the current second.
constexpr const char* VICTIM_BYTES = "a file of the user's, elsewhere";

Json one_login() {
    return json_text::parse(
        R"([{"category": "web", "site": "https://example.com", "user": "u", "password": "p"}])");
}

// True when a backup holds exactly `bytes`.
bool some_backup_holds(const std::string& bytes) {
    // Searches by content, so a case need not know the name or label its backup was given.
    for (const auto& [label, backup] : backups::list_backups()) {
        if (test::read_file(backup) == bytes) return true;
    }
    return false;
}

TEST(FileLinks, AWriteNeverFollowsALinkUnderItsFileName) {
    const test::FakeClock clock(2027, 1, 4, 9, 30, 0);
    // Taken after the fake clock is in place: 2027-01-04 09:30:00 gives "20270104_093000". With a
    // running clock the save could fall in a later second, and the link would lie under a name
    // nothing writes.
    const std::string stamp = Clock::now_local("%Y%m%d_%H%M%S");
    struct Case {
        const char* what;
        // Where the link lies, for the vault file `vault`.
        std::function<fs::path(const fs::path& vault)> link;
        // The write, then the checks that it worked.
        std::function<void(PasswordStore& store, const fs::path& vault)> write;
    };
    const Case cases[] = {
        {"the vault's temporary file",
         [](const fs::path& vault) {
             fs::path tmp = vault;
             tmp += ".tmp";
             return tmp;
         },
         [](PasswordStore& store, const fs::path& vault) {
             store.save();
             // The payload is decrypted before comparing, which shows that the new file is a whole
             // vault with its entry.
             EXPECT_EQ(test::decrypt_payload(json_text::parse(test::read_file(vault)))["entries"],
                       one_login());
             EXPECT_EQ(test::file_mode(vault), 0600u);
         }},
        {"the part file of this second's backup",
         [&](const fs::path& vault) {
             return vault.parent_path() / ".kiv_backup" / (".kiv_passwords_" + stamp + ".dat.part");
         },
         [](PasswordStore& store, const fs::path& vault) {
             // Read before the save replaces the file: the backup is expected to hold the previous
             // bytes.
             const std::string before = test::read_file(vault);
             store.save();
             EXPECT_TRUE(some_backup_holds(before));
         }},
        {"the part file of a copy kept in the backups",
         [](const fs::path& vault) {
             return vault.parent_path() / ".kiv_backup" / ".kiv_passwords_kept.dat.part";
         },
         [](PasswordStore&, const fs::path&) {
             EXPECT_TRUE(backups::keep_as_backup("kept vault bytes"));
             EXPECT_TRUE(some_backup_holds("kept vault bytes"));
         }},
        {"a JSON export", [](const fs::path& vault) { return vault.parent_path() / "export.json"; },
         [](PasswordStore& store, const fs::path& vault) {
             const fs::path target = vault.parent_path() / "export.json";
             store.export_json_plain(target.string());
             // Reading the target would follow a link, so the content check alone could not tell
             // that the link is gone.
             EXPECT_FALSE(fs::is_symlink(target));
             EXPECT_EQ(json_text::parse(test::read_file(target)).size(), 1u);
             EXPECT_EQ(test::file_mode(target), 0600u);
         }},
        {"a CSV export", [](const fs::path& vault) { return vault.parent_path() / "logins.csv"; },
         [](PasswordStore& store, const fs::path& vault) {
             const fs::path target = vault.parent_path() / "logins.csv";
             // The count is of entries left out; the single web login fits, hence 0.
             EXPECT_EQ(store.export_csv(target.string()), 0u);
             EXPECT_FALSE(fs::is_symlink(target));
             // The header without its line end is 31 characters long.
             EXPECT_EQ(test::read_file(target).substr(0, 31), "name,url,username,password,note");
             EXPECT_EQ(test::file_mode(target), 0600u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::VaultPath path;
        path.write(test::format2_vault(one_login()));
        test::TempDir elsewhere;
        const fs::path victim = elsewhere / "victim.txt";
        test::write_file(victim, VICTIM_BYTES);
        // Differs from the 0600 of the written files, so a mode change that went through the link
        // would show.
        fs::permissions(victim, fs::perms(0644));
        const fs::path link = c.link(path.path());
        // The backup folder need not exist yet in a fresh vault folder, and a link cannot be made
        // without its parent.
        fs::create_directories(link.parent_path());
        fs::create_symlink(victim, link);

        PasswordStore store;
        ASSERT_TRUE(store.login(test::VaultKeys::get().master));
        c.write(store, path.path());

        EXPECT_EQ(test::read_file(victim), VICTIM_BYTES);
        EXPECT_EQ(test::file_mode(victim), 0644u);
    }
}

}  // namespace
}  // namespace kiv
