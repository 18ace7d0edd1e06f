// A backup carries the vault file's access and modification times to the nanosecond, and is
// owner-only like the vault file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/store/backups.h"

namespace kiv::backups {
namespace {
namespace fs = std::filesystem;

TEST(BackupTimes, SnapshotIsAnOwnerOnlyByteCopyWithTheSourceTimes) {
    test::TempDir dir;
    test::FakeClock clock{2024, 3, 9, 23, 59, 50};
    const fs::path saved = app::DATA_FILE;
    app::DATA_FILE = dir / "passwords.dat";
    const std::string bytes("{\"a\": 1}\0\xff\n", 11);
    test::write_file(app::DATA_FILE, bytes);
    const struct timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, app::DATA_FILE.c_str(), times, 0), 0);

    snapshot_current_data_file();

    const fs::path copy = dir / ".kiv_backup" / "kiv_passwords_20240309_235950.dat";
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);  // before reading it, which may move its atime
    EXPECT_EQ(test::read_file(copy), bytes);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(st.st_atim.tv_nsec, times[0].tv_nsec);
    EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
    app::DATA_FILE = saved;
}

}  // namespace
}  // namespace kiv::backups
