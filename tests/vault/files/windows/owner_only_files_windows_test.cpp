// Files that hold secrets or settings admit their owner alone on Windows (the counterpart of
// mode 0600): the vault file and its temporary file, backups, exports, the settings file and
// the vault moved to another volume; also where a file open to others was there before. Wine
// shows an access list made from the Unix permission bits and no "protected" flag: the flag is
// checked on the descriptor itself by tests/windows (owner_only_security_test.cpp).

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "app/config.h"
#include "app/data_file.h"
#include "app/paths.h"
#include "support/test_env.h"
#include "support/windows/access_list.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_move.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/transfer/export_import.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

void expect_owner_only(const fs::path& file) {
    const test::AccessList seen = test::access_list_of(file);
    EXPECT_TRUE(test::admits_owner_alone(seen)) << test::u8text(file) << ": " << seen.text;
}

// A file written the ordinary way, which takes what its folder passes on (under Wine: readable
// by everyone); fails the test when the check could not tell it from an owner-only one.
void write_open_file(const fs::path& file, const std::string& bytes) {
    test::write_file(file, bytes);
    ASSERT_FALSE(test::admits_owner_alone(test::access_list_of(file))) << test::u8text(file);
}

fs::path tmp_of(const fs::path& p) {
    fs::path tmp = p;
    tmp += ".tmp";
    return tmp;
}

TEST(OwnerOnlyFiles, TheFileLayerWritesSecretsOwnerOnlyAndOtherFilesAsTheirFolderSays) {
    test::TempDir dir;
    struct Case {
        const char* name;
        bool there_before;
    };
    for (const Case c : {Case{"new", false}, Case{"over a file open to others", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        fs::create_directories(folder);
        if (c.there_before) {
            write_open_file(folder / "vault.dat", "old");
            write_open_file(tmp_of(folder / "vault.dat"), "left over");
            write_open_file(folder / "export.json", "old");
        }
        files::write_atomic(folder / "vault.dat", "next");
        expect_owner_only(folder / "vault.dat");
        files::write_in_place(folder / "export.json", "[]", /*owner_only=*/true);
        expect_owner_only(folder / "export.json");
        EXPECT_EQ(test::read_file(folder / "export.json"), "[]");
    }
    files::write_in_place(dir / "plain.txt", "{}", /*owner_only=*/false);
    EXPECT_FALSE(test::admits_owner_alone(test::access_list_of(dir / "plain.txt")));
}

TEST(OwnerOnlyFiles, TheVaultItsBackupsAndExportsAdmitTheirOwnerAlone) {
    test::VaultPath path;
    path.write(test::format2_vault(Json::array()));
    // The vault as the user had it, open to others, and a temporary file left by an earlier run.
    write_open_file(path.path(), path.bytes());
    write_open_file(tmp_of(path.path()), "left over");
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    store.save();
    store.save();
    expect_owner_only(path.path());
    const auto backups = backups::list_backups();
    ASSERT_FALSE(backups.empty());
    for (const auto& [label, backup] : backups) {
        SCOPED_TRACE(label);
        expect_owner_only(backup);
    }

    const fs::path plain = path.folder() / "plain export.json";
    const fs::path encrypted = path.folder() / "encrypted export.json";
    write_open_file(plain, "old");
    export_import::write_export_file(plain, export_import::plain_export_bytes(store.entries()));
    export_import::write_export_file(
        encrypted, export_import::encrypted_export_bytes(store.entries(), "export password"));
    expect_owner_only(plain);
    expect_owner_only(encrypted);
}

TEST(OwnerOnlyFiles, TheSettingsFileAdmitsItsOwnerAlone) {
    const fs::path config = app::paths().CONFIG_FILE;
    fs::create_directories(config.parent_path());
    // The settings of the tests that follow in this process are put back afterwards.
    const bool had_settings = fs::exists(config);
    const std::string settings = had_settings ? test::read_file(config) : "{}";
    write_open_file(config, settings);
    app::save_auto_lock_minutes(7);
    expect_owner_only(config);
    EXPECT_EQ(app::load_auto_lock_minutes(), 7);
    if (had_settings) {
        test::write_file(config, settings);
    } else {
        fs::remove(config);
    }
}

TEST(OwnerOnlyFiles, AVaultCopiedToAnotherVolumeAdmitsItsOwnerAlone) {
    test::TempDir dir;
    const fs::path from = dir / "from.dat";
    const fs::path to = dir / "to.dat";
    write_open_file(from, "vault bytes");
    write_open_file(to, "old");
    // As between two volumes: the rename is refused and the bytes are copied.
    files::move_file(from, to, [](const fs::path&, const fs::path&) { return EXDEV; });
    expect_owner_only(to);
    EXPECT_EQ(test::read_file(to), "vault bytes");
}

// Files that hold vault bytes and reach their place without a write of the program's: a vault
// file taken over from another copy as it stands, a conflict copy moved into the backups, a vault
// renamed to its new place.
TEST(OwnerOnlyFiles, VaultFilesTakenOverUnwrittenAdmitTheirOwnerAlone) {
    test::VaultPath path;
    path.write(test::format2_vault(Json::array()));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    store.save();
    {
        PasswordStore elsewhere;
        ASSERT_TRUE(elsewhere.login(test::VaultKeys::get().master));
        elsewhere.upsert_entry(std::nullopt, Json{{"category", "web"}, {"site", "newer"}});
    }
    // As a sync client puts it in place: a new file, with what its folder passes on.
    const std::string newer = path.bytes();
    fs::remove(path.path());
    write_open_file(path.path(), newer);
    EXPECT_FALSE(store.merge_file_changes().written);
    EXPECT_EQ(path.bytes(), newer);
    expect_owner_only(path.path());

    const fs::path copy = path.folder() / "vault (PC-B).dat";
    write_open_file(copy, newer);
    store.merge_conflict_copy(copy);
    expect_owner_only(backups::backup_dir_path() / "vault (PC-B).dat");

    const fs::path moved = path.folder() / "moved.dat";
    fs::remove(path.path());
    write_open_file(path.path(), newer);
    files::move_file(path.path(), moved);
    expect_owner_only(moved);
}

}  // namespace
}  // namespace kiv
