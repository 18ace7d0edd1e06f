/*
 * Tests the backups kept beside the vault file: when one is taken, how it is named, which are
 * pruned or listed, and what a restore accepts and leaves behind. The fixture points the global
 * app::DATA_FILE into a temporary folder and sets a fake clock, so the time stamps in backup names
 * are known exactly. Its save builds a history by taking a snapshot of the current file, writing
 * the next one and moving the clock on a second. The tests then compare the folder's names with
 * what list_backups gives, or pass a listed path to restore_from_backup.
 */
#include "vault/store/backups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/model/vault_file.h"

namespace kiv::backups {
namespace {
namespace fs = std::filesystem;
using std::chrono::seconds;

// A whole vault file as a restore sees it (every member there), told apart by `tag`.
std::string whole(const std::string& tag) {
    // The empty values are enough, because a restore asks for the members and does not try to open
    // the vault. The tag sits in `entries`, so two files with different tags differ in bytes.
    return R"({"format": 2, "salt": "", "master_hash": "", "recovery_salt": "", )"
           R"("recovery_hash": "", "wrapped_dek_master": "", "wrapped_dek_recovery": "", )"
           R"("entries": ")" +
           tag + R"("})";
}

class BackupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // DATA_FILE is global, so the old value is kept for TearDown; otherwise later tests would
        // work on a path in a deleted folder.
        saved_data_file_ = app::DATA_FILE;
        app::DATA_FILE = dir_.path() / "vault" / "passwords.dat";
        fs::create_directories(app::DATA_FILE.parent_path());
    }
    void TearDown() override { app::DATA_FILE = saved_data_file_; }

    // Built from the temporary folder and not from DATA_FILE, so it stays put when a test changes
    // DATA_FILE and can check backup_dir_path independently.
    fs::path backup_dir() const { return dir_.path() / "vault" / ".kiv_backup"; }
    std::vector<std::string> backup_names() const {
        std::vector<std::string> names;
        // Iterating a folder that does not exist would throw, and before the first backup there is
        // none.
        if (!fs::exists(backup_dir())) return names;
        for (const auto& item : fs::directory_iterator(backup_dir())) {
            names.push_back(test::u8text(item.path().filename()));
        }
        // A directory is read in no particular order. The stamps sort by time as text, so the
        // front is the oldest backup and the back the newest.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes the vault file and takes a snapshot one second later, as a save would.
    void save(const std::string& bytes) {
        // The snapshot comes before the write, so a backup holds the state the save replaces, and
        // the first save of a test makes none. Moving the clock afterwards gives each snapshot a
        // second, and so a name, of its own.
        snapshot_current_data_file();
        test::write_file(app::DATA_FILE, bytes);
        clock_.advance(seconds(1));
    }

    test::TempDir dir_;
    // Ten seconds before midnight, so that a run of eleven saves crosses into the next day and the
    // order has to hold across the date.
    test::FakeClock clock_{2024, 3, 9, 23, 59, 50};
    fs::path saved_data_file_;
};

TEST_F(BackupsTest, BackupDirFollowsTheDataFileAtEachCall) {
    EXPECT_EQ(backup_dir_path(), backup_dir());
    app::DATA_FILE = "/elsewhere/x.dat";
    EXPECT_EQ(backup_dir_path(), fs::path("/elsewhere/.kiv_backup"));
    // A bare name has no parent folder, so the current one has to be named.
    app::DATA_FILE = "bare.dat";
    EXPECT_EQ(backup_dir_path(), fs::path("./.kiv_backup"));
}

TEST_F(BackupsTest, NoVaultFileMeansNoBackupAndNoFolder) {
    snapshot_current_data_file();
    EXPECT_FALSE(fs::exists(backup_dir()));
    EXPECT_TRUE(list_backups().empty());
}

TEST_F(BackupsTest, SnapshotIsAByteCopyWithTheSourceModificationTime) {
    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop: 8 characters of JSON, then three single bytes.
    const std::string bytes("{\"a\": 1}\0\xff\n", 11);
    test::write_file(app::DATA_FILE, bytes);
    // Far in the past, so a copy stamped with the time it was made could not pass.
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(app::DATA_FILE, when);

    snapshot_current_data_file();

    const fs::path copy = backup_dir() / "kiv_passwords_20240309_235950.dat";
    ASSERT_EQ(backup_names(), std::vector<std::string>{test::u8text(copy.filename())});
    // Compared with what the file system stored, not with `when`, which it may have rounded.
    EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(app::DATA_FILE));
    EXPECT_EQ(test::read_file(copy), bytes);
    // No hidden part of the copy stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(backup_dir()), fs::directory_iterator()), 1);
}

TEST_F(BackupsTest, SavesWithinOneSecondKeepTheStateBeforeTheFirst) {
    test::write_file(app::DATA_FILE, "v0");
    snapshot_current_data_file();
    test::write_file(app::DATA_FILE, "v1");
    // Still within 23:59:50, so the second snapshot would get the first one's name. It must leave
    // that file alone, or the state before the first save would be lost.
    clock_.advance(std::chrono::milliseconds(900));
    snapshot_current_data_file();
    test::write_file(app::DATA_FILE, "v2");
    ASSERT_EQ(backup_names().size(), 1u);
    EXPECT_EQ(test::read_file(backup_dir() / backup_names()[0]), "v0");
}

TEST_F(BackupsTest, ElevenSavesLeaveTheTenNewest) {
    // Save 0 finds no file to back up. Save 1 runs at 23:59:51 and keeps v0, save 2 at 23:59:52
    // keeps v1, save 11 at 00:00:01 keeps v10. Eleven backups are one too many, so the oldest left
    // is the one of 23:59:52.
    for (int i = 0; i <= 11; ++i)
        save("v" + std::to_string(i));
    // Saves 1..11 each backed up the state before them: v0..v10; v0 is pruned.
    const auto names = backup_names();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(test::read_file(backup_dir() / names.front()), "v1");
    EXPECT_EQ(test::read_file(backup_dir() / names.back()), "v10");
    const auto listed = list_backups();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed.front().first, "2024-03-10 00:00:01");
    EXPECT_EQ(listed.front().second, backup_dir() / "kiv_passwords_20240310_000001.dat");
    EXPECT_EQ(listed.back().first, "2024-03-09 23:59:52");
}

TEST_F(BackupsTest, AStrayWordNameIsCountedByPruningButNeverListed) {
    fs::create_directories(backup_dir());
    // Letters sort after digits, so this name ranks as the newest and is never the one pruned. It
    // takes one of the ten places, which leaves nine for backups with a stamp.
    test::write_file(backup_dir() / "kiv_passwords_manual.dat", "stray");
    for (int i = 0; i <= 12; ++i)
        save("v" + std::to_string(i));
    const auto names = backup_names();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.back(), "kiv_passwords_manual.dat");
    EXPECT_EQ(list_backups().size(), 9u);
}

TEST_F(BackupsTest, PruningLeavesOtherNamesAlone) {
    fs::create_directories(backup_dir());
    for (const char* other : {"notes.txt", "kiv_passwords_20000101_000000.bak", "a.dat"}) {
        test::write_file(backup_dir() / other, "x");
    }
    for (int i = 0; i <= 12; ++i)
        save("v" + std::to_string(i));
    // Thirteen saves take twelve snapshots, of which ten remain, beside the three other files.
    EXPECT_EQ(backup_names().size(), 13u);
    EXPECT_EQ(list_backups().size(), 10u);
}

TEST_F(BackupsTest, ListingSkipsNamesWithoutAValidStamp) {
    fs::create_directories(backup_dir());
    const char* invalid[] = {
        "kiv_passwords_20241301_000000.dat",  // month 13
        "kiv_passwords_20230229_120000.dat",  // no 29 February in 2023
        "kiv_passwords_20240101_240000.dat",  // hour 24
        "kiv_passwords_20240101-120000.dat",  // wrong separator
        "kiv_passwords_2024010_1200000.dat",  // digits in the wrong places
        "kiv_passwords_20240101_120000.dat.tmp", "kiv_passwords_.dat",
        "passwords_20240101_120000.dat",
    };
    for (const char* name : invalid)
        test::write_file(backup_dir() / name, "x");
    // The counterpart of the 2023 date above: 2024 is a leap year, so this 29 February is valid.
    test::write_file(backup_dir() / "kiv_passwords_20240229_120000.dat", "leap");
    test::write_file(backup_dir() / "kiv_passwords_19991231_235959.dat", "old");
    const auto listed = list_backups();
    // The two valid names out of ten, newest first.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].first, "2024-02-29 12:00:00");
    EXPECT_EQ(listed[1].first, "1999-12-31 23:59:59");
}

TEST_F(BackupsTest, ListingAnUnreadableBackupFolderReachesTheCaller) {
    // SetUp makes only the vault's folder, so a plain file can take the backup folder's name.
    test::write_file(backup_dir(), "a file where the folder should be");
    EXPECT_THROW(list_backups(), std::system_error);
    // The snapshot swallows the same fault; the vault file is untouched.
    test::write_file(app::DATA_FILE, "v0");
    EXPECT_NO_THROW(snapshot_current_data_file());
    EXPECT_EQ(test::read_file(app::DATA_FILE), "v0");
}

TEST_F(BackupsTest, RestoringTheOldestOfTenWorks) {
    // Leaves v10 in the vault file and ten backups, v0 to v9, so the folder is full before the
    // restore.
    for (int i = 0; i <= 10; ++i)
        save(whole("v" + std::to_string(i)));
    auto listed = list_backups();
    ASSERT_EQ(listed.size(), 10u);
    const fs::path oldest = listed.back().second;
    ASSERT_EQ(test::read_file(oldest), whole("v0"));

    // The restore first backs up v10, the eleventh backup, and pruning then removes the oldest,
    // the very file being restored. Its contents must therefore be read before the pruning, or
    // nothing would be left to put in place.
    restore_from_backup(oldest);

    EXPECT_EQ(test::read_file(app::DATA_FILE), whole("v0"));
    listed = list_backups();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_NE(listed.back().second, oldest);
    EXPECT_FALSE(fs::exists(oldest));
    EXPECT_EQ(test::read_file(listed.front().second), whole("v10"));
    // The temporary file the new contents are written to must be gone once the restore is done.
    EXPECT_FALSE(fs::exists(test::u8path(test::u8text(app::DATA_FILE) + ".tmp")));
}

TEST_F(BackupsTest, RestoringAVanishedBackupFailsAndChangesNothing) {
    save("v0");
    save("v1");
    const auto before = backup_names();
    // Two saves make a single backup, so this one is the only one.
    const fs::path gone = list_backups().front().second;
    fs::remove(gone);
    EXPECT_THROW(restore_from_backup(gone), std::system_error);
    EXPECT_EQ(test::read_file(app::DATA_FILE), "v1");
    // One fewer, for the file removed above: the failed restore added no backup of its own.
    EXPECT_EQ(backup_names().size(), before.size() - 1);
}

TEST_F(BackupsTest, RestoreWriteFailureKeepsTheVaultFile) {
    save(whole("v0"));
    save(whole("v1"));
    const fs::path backup = list_backups().front().second;
    // A folder in the way of the temporary file makes the write fail.
    fs::create_directories(test::u8path(test::u8text(app::DATA_FILE) + ".tmp"));
    // The kind of exception is left open; what counts is that the failure reaches the caller and
    // the vault file stays as it was.
    EXPECT_ANY_THROW(restore_from_backup(backup));
    EXPECT_EQ(test::read_file(app::DATA_FILE), whole("v1"));
}

// A backup that no password could open (torn by a sync client, cut short) is never put in place
// of the vault file; and a vault file that is not whole is no generation worth keeping when a
// whole backup replaces it.
TEST_F(BackupsTest, OnlyWholeVaultFilesAreRestoredOrKeptByARestore) {
    // The first 30 characters end inside the object. The next save backs this text up as it
    // stands, since a snapshot does not look at the contents.
    save(whole("v0").substr(0, 30));
    save(whole("v1"));
    const auto listed = list_backups();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_THROW(restore_from_backup(listed.front().second), vault::VaultFileError);
    EXPECT_EQ(test::read_file(app::DATA_FILE), whole("v1"));

    save(whole("v2"));
    // Written directly and not through save, so v2 gets no backup and the newest one is still v1.
    test::write_file(app::DATA_FILE, "{torn");
    const fs::path good = list_backups().front().second;
    restore_from_backup(good);
    EXPECT_EQ(test::read_file(app::DATA_FILE), whole("v1"));
    // Goes through every backup listed, because the torn text must not have been kept under any
    // name.
    for (const auto& [label, path] : list_backups())
        EXPECT_NE(test::read_file(path), "{torn") << label;
}

}  // namespace
}  // namespace kiv::backups
