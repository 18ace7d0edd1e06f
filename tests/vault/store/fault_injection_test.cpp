// Faults on every write path of the vault subsystem: a full disk, a read-only file system, a
// folder that vanished, a refused rename and failing writes or flushes. Whatever happens, the
// error reaches the caller with the system's reason, the file keeps its last good content, the
// store holds what it held before the write, and the next write works once the fault is gone.
//
// The disk faults use a tiny tmpfs mounted for the test (root only; skipped otherwise); the
// faults no real file system produces on demand go through the file layer's injector.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "app/data_file.h"
#include "support/fault_folder.h"
#include "vault/files/atomic_file.h"
#include "vault/merge/other_vault.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"
#include "vault/transfer/export_import.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::ActiveFault;
using test::Fault;
using test::fault_name;
using test::FaultFolder;
using test::read_file;
using test::reason_of;

// The write fails with the fault's reason, in a message that names the file and the reason.
template <typename F>
void expect_reason(F&& write, Fault fault, const fs::path& names) {
    try {
        write();
        ADD_FAILURE() << "the write reported success";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::make_error_code(reason_of(fault))) << e.what();
        const std::string what = e.what();
        EXPECT_NE(what.find(std::make_error_code(reason_of(fault)).message()), std::string::npos)
            << what;
        EXPECT_NE(what.find(test::u8text(names)), std::string::npos) << what;
    }
}

class DataFileAt {
public:
    explicit DataFileAt(const fs::path& p) : previous_(app::DATA_FILE) { app::DATA_FILE = p; }
    ~DataFileAt() { app::DATA_FILE = previous_; }
    DataFileAt(const DataFileAt&) = delete;
    DataFileAt& operator=(const DataFileAt&) = delete;

private:
    fs::path previous_;
};

Json payload_with(const std::string& site) {
    return Json{
        {"entries",
         Json::array({Json{
             {"site", site}, {"user", "taro"}, {"password", "pw-" + site}, {"category", "web"}}})},
        {"categories",
         Json::array(
             {Json{{"key", "web"}, {"label", "Web"}, {"icon", "🌐"}, {"color", "#2196f3"}}})}};
}

// Every backup is a complete earlier vault file, never a torn copy.
void expect_only_whole_backups(const std::string& good) {
    std::error_code ec;
    for (fs::directory_iterator it(backups::backup_dir_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        EXPECT_EQ(read_file(it->path()), good) << it->path();
    }
}

// No temporary file of a write to `file` is left in the folder under test, nor in its content
// moved aside.
void expect_no_temporary_file(const FaultFolder& folder, const fs::path& file) {
    for (const fs::path& where : {folder.box(), folder.aside()}) {
        fs::path tmp = where / file.filename();
        tmp += ".tmp";
        std::error_code ec;
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp, ec))) << tmp;
    }
}

// --- vault save ---

class VaultSaveFault : public ::testing::TestWithParam<Fault> {};

TEST_P(VaultSaveFault, FileKeepsItsContentStoreKeepsTheChangeAndTheNextSaveWorks) {
    FaultFolder folder;
    if (!folder.can(GetParam())) GTEST_SKIP() << folder.why_not();
    const fs::path vault = folder.box() / "vault.dat";
    DataFileAt at(vault);
    test::write_file(vault, json_text::dump_compact(test::format2_vault(payload_with("old"))));
    const std::string good = read_file(vault);
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));

    {
        ActiveFault fault(GetParam(), folder);
        test::StorePeer::load_payload(store, payload_with("new"));  // a change made in memory
        fs::path names = vault;
        if (GetParam() != Fault::rename_refused) names += ".tmp";
        expect_reason([&] { store.save(); }, GetParam(), names);
        const fs::path where =
            GetParam() == Fault::vanished_folder ? folder.aside() / "vault.dat" : vault;
        EXPECT_EQ(read_file(where), good);
        expect_no_temporary_file(folder, vault);
    }
    EXPECT_EQ(read_file(vault), good);
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].value("site"), "new");
    expect_only_whole_backups(good);

    store.save();
    EXPECT_EQ(test::decrypt_payload(json_text::parse(read_file(vault)))["entries"][0]["site"],
              "new");
    EXPECT_FALSE(fs::exists(folder.box() / "vault.dat.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Faults, VaultSaveFault,
                         ::testing::Values(Fault::full_disk, Fault::read_only,
                                           Fault::vanished_folder, Fault::rename_refused,
                                           Fault::write_error, Fault::flush_error),
                         fault_name);

// A key change that cannot be saved is taken back: the file still opens with the old keys and
// the store keeps working with them.
TEST(VaultSaveFault, AKeyChangeThatCannotBeSavedLeavesTheOldKeysWorking) {
    FaultFolder folder;
    if (!folder.can(Fault::full_disk)) GTEST_SKIP() << folder.why_not();
    const fs::path vault = folder.box() / "vault.dat";
    DataFileAt at(vault);
    test::write_file(vault, json_text::dump_compact(test::format2_vault(payload_with("a"))));
    const std::string good = read_file(vault);
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    {
        ActiveFault fault(Fault::full_disk, folder);
        EXPECT_THROW(store.disable_recovery(), std::system_error);
    }
    EXPECT_EQ(read_file(vault), good);
    EXPECT_TRUE(store.has_recovery_code());
    store.save();
    const Json saved = json_text::parse(read_file(vault));
    EXPECT_EQ(saved["wrapped_dek_recovery"], json_text::parse(good)["wrapped_dek_recovery"]);
}

// The folder under the vault name is a non-empty folder: the rename fails on a real file system
// and the folder with its content stays.
TEST(VaultSaveFault, AFolderInPlaceOfTheVaultFileStaysAndTheErrorIsReported) {
    test::VaultPath path;
    path.write(test::format2_vault(payload_with("a")));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    store.set_settle_time(std::chrono::milliseconds(0), 2);
    const std::string whole = path.bytes();
    fs::remove(path.path());
    fs::create_directory(path.path());
    test::write_file(path.path() / "inside", "kept");
    // Nothing there reads as a vault: the save refuses rather than write over it.
    EXPECT_THROW(store.save(), merge::VaultFileBusy);
    EXPECT_EQ(read_file(path.path() / "inside"), "kept");
    // Nor over nothing: the file is waited for, and saved to once it is back.
    fs::remove_all(path.path());
    EXPECT_THROW(store.save(), merge::VaultFileBusy);
    EXPECT_FALSE(fs::exists(path.path()));
    path.write_bytes(whole);
    store.save();
    EXPECT_EQ(test::decrypt_payload(path.json())["entries"][0]["site"], "a");
}

// A vault path that names a folder, or a file that cannot be read as a vault: the store reports
// what it sees (present, damaged) and refuses to unlock, without an exception escaping.
TEST(VaultReadFault, AFolderOrAnUnreadableFileAtTheVaultPathNeverEscapesAsAnError) {
    test::VaultPath path;
    fs::create_directory(path.path());
    PasswordStore store;
    EXPECT_TRUE(store.file_exists());
    EXPECT_FALSE(store.is_file_readable());
    EXPECT_FALSE(store.file_format().has_value());
    EXPECT_FALSE(store.recovery_available());
    EXPECT_FALSE(store.login(test::VaultKeys::get().master));
    EXPECT_FALSE(store.unlock_with_recovery_code(test::VaultKeys::get().code));
    fs::remove(path.path());

    std::error_code ec;
    fs::create_symlink(path.folder() / "nowhere", path.path(), ec);
    if (ec) GTEST_SKIP() << "no symbolic link here: " << ec.message();
    EXPECT_TRUE(store.file_exists());
    EXPECT_FALSE(store.is_file_readable());
    EXPECT_FALSE(store.login(test::VaultKeys::get().master));
}

// --- restore ---

class RestoreFault : public ::testing::TestWithParam<Fault> {};

TEST_P(RestoreFault, VaultFileKeepsItsContentAndTheRestoreWorksAfterwards) {
    FaultFolder folder;
    if (!folder.can(GetParam())) GTEST_SKIP() << folder.why_not();
    const fs::path vault = folder.box() / "vault.dat";
    DataFileAt at(vault);
    // Whole vault files (every member there), as a restore puts back only such a file.
    const auto whole = [](const char* tag) {
        return std::string(R"({"format": 2, "salt": "", "master_hash": "", )"
                           R"("recovery_salt": "", "recovery_hash": "", "wrapped_dek_master": "", )"
                           R"("wrapped_dek_recovery": "", "entries": ")") +
               tag + "\"}";
    };
    const std::string CURRENT_VAULT = whole("current vault");
    const std::string BACKED_UP_VAULT = whole("backed up vault");
    test::write_file(vault, CURRENT_VAULT);
    // The backup to restore lives outside the faulty file system.
    test::TempDir elsewhere;
    const fs::path backup = elsewhere / "kiv_passwords_20240102_030405.dat";
    test::write_file(backup, BACKED_UP_VAULT);
    {
        ActiveFault fault(GetParam(), folder);
        fs::path names = vault;
        if (GetParam() != Fault::rename_refused) names += ".tmp";
        expect_reason([&] { backups::restore_from_backup(backup); }, GetParam(), names);
        const fs::path where =
            GetParam() == Fault::vanished_folder ? folder.aside() / "vault.dat" : vault;
        EXPECT_EQ(read_file(where), CURRENT_VAULT);
        expect_no_temporary_file(folder, vault);
    }
    EXPECT_EQ(read_file(vault), CURRENT_VAULT);
    backups::restore_from_backup(backup);
    EXPECT_EQ(read_file(vault), BACKED_UP_VAULT);
    EXPECT_EQ(read_file(backup), BACKED_UP_VAULT);
}

INSTANTIATE_TEST_SUITE_P(Faults, RestoreFault,
                         ::testing::Values(Fault::full_disk, Fault::read_only,
                                           Fault::vanished_folder, Fault::rename_refused,
                                           Fault::write_error, Fault::flush_error),
                         fault_name);

// --- export ---

class ExportFault : public ::testing::TestWithParam<Fault> {};

// The earlier export stays whole and nothing else is left beside it.
TEST_P(ExportFault, TheErrorReachesTheCallerAndTheNextExportWorks) {
    FaultFolder folder;
    if (!folder.can(GetParam())) GTEST_SKIP() << folder.why_not();
    const fs::path target = folder.box() / "export.json";
    const std::string earlier =
        export_import::plain_export_bytes(entry_list_from_json(payload_with("earlier")["entries"]));
    test::write_file(target, earlier);
    const Json entries = payload_with("x")["entries"];
    const std::string bytes = export_import::plain_export_bytes(entry_list_from_json(entries));
    {
        ActiveFault fault(GetParam(), folder);
        expect_reason([&] { export_import::write_export_file(target, bytes); }, GetParam(), target);
        const fs::path where = GetParam() == Fault::vanished_folder ? folder.aside() : folder.box();
        EXPECT_EQ(read_file(where / "export.json"), earlier);
        std::vector<fs::path> names;
        for (const auto& item : fs::directory_iterator(where))
            names.push_back(item.path().filename());
        EXPECT_EQ(names, std::vector<fs::path>{"export.json"});
    }
    export_import::write_export_file(target, bytes);
    EXPECT_EQ(read_file(target), bytes);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExportFault,
                         ::testing::Values(Fault::full_disk, Fault::read_only,
                                           Fault::vanished_folder, Fault::rename_refused,
                                           Fault::write_error, Fault::flush_error),
                         fault_name);

// --- backups ---

// A backup folder that cannot be made never stops a save.
TEST(BackupFault, ASaveGoesOnWhenNoBackupCanBeTaken) {
    test::VaultPath path;
    path.write(test::format2_vault(payload_with("a")));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    test::write_file(backups::backup_dir_path(), "a file where the backup folder belongs");
    test::StorePeer::load_payload(store, payload_with("b"));
    store.save();
    EXPECT_EQ(test::decrypt_payload(path.json())["entries"][0]["site"], "b");
}

}  // namespace
}  // namespace kiv
