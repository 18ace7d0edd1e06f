// On Windows the backup folder ".kiv_backup" carries the hidden attribute (Windows lists
// dot-names like any other), and saves, backups, pruning and restores go on working inside it.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/files/atomic_file.h"
#include "vault/files/hidden_files.h"
#include "vault/store/backups.h"

namespace kiv::files {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A whole vault file as a restore sees it (every member there), told apart by `tag`.
std::string whole(const std::string& tag) {
    return R"({"format": 2, "salt": "", "master_hash": "", "recovery_salt": "", )"
           R"("recovery_hash": "", "wrapped_dek_master": "", "wrapped_dek_recovery": "", )"
           R"("entries": ")" +
           tag + R"("})";
}

bool is_hidden(const fs::path& p) {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

class HiddenFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Wine hides dot-names by itself unless told to show them as Windows does
        // (HKCU\Software\Wine ShowDotFiles=Y, set by the Windows stage): then no check here
        // could tell the attribute from the name.
        const fs::path probe = dir / ".probe";
        fs::create_directory(probe);
        if (is_hidden(probe)) GTEST_SKIP() << "this system hides dot-names by itself";
        saved_ = app::DATA_FILE;
        app::DATA_FILE = dir / "kiv_passwords.dat";
        test::write_file(app::DATA_FILE, whole("first"));
    }
    void TearDown() override { app::DATA_FILE = saved_; }

    // A save as the store makes it: the backup, then the new content.
    void save(const std::string& bytes) {
        backups::snapshot_current_data_file();
        write_atomic(app::DATA_FILE, bytes);
    }

    test::TempDir dir;
    test::FakeClock clock{2026, 1, 2, 10, 0, 0};
    fs::path saved_;
};

TEST_F(HiddenFiles, TheBackupFolderIsHiddenAndKeepsTakingBackups) {
    const fs::path folder = dir / ".kiv_backup";
    save(whole("second"));
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(is_hidden(folder));
    EXPECT_EQ(test::read_file(app::DATA_FILE), whole("second"));

    // Further saves into the hidden folder, up to pruning.
    for (int i = 0; i < backups::MAX_BACKUP_GENERATIONS + 1; ++i) {
        clock.advance(2s);
        save(whole("save " + std::to_string(i)));
    }
    const auto listed = backups::list_backups();
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(backups::MAX_BACKUP_GENERATIONS));
    EXPECT_EQ(test::read_file(listed[0].second), whole("save 9"));
    EXPECT_TRUE(is_hidden(folder));

    // A restore from it, and a folder left in view (as by an earlier version) is hidden again by
    // the next backup.
    clock.advance(2s);
    backups::restore_from_backup(listed.back().second);
    EXPECT_EQ(test::read_file(app::DATA_FILE), whole("save 0"));
    ASSERT_TRUE(::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_FALSE(is_hidden(folder));
    clock.advance(2s);
    save(whole("after"));
    EXPECT_TRUE(is_hidden(folder));
    EXPECT_EQ(test::read_file(app::DATA_FILE), whole("after"));
}

TEST_F(HiddenFiles, MarkingHidesFilesAndFoldersAndKeepsTheirOtherAttributes) {
    const fs::path file = dir / "plain.txt";
    test::write_file(file, "x");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    mark_hidden(file);
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);

    const fs::path folder = dir / "folder";
    fs::create_directory(folder);
    mark_hidden(folder);
    EXPECT_TRUE(is_hidden(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    mark_hidden(dir / "missing");  // nothing there: nothing happens
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace kiv::files
