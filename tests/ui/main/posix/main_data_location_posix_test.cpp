// "保存先を変更" between file systems on POSIX: the rename fails with EXDEV and the file is
// copied with its access and modification times and owner-only mode; a real tmpfs mount when
// root; a full file system that fails the copy.

#include <fcntl.h>
#include <sys/stat.h>

#include <QLabel>
#include <cerrno>
#include <ctime>
#include <filesystem>

#include "support/fault_folder.h"
#include "ui/main/data_location_change.h"
#include "ui/main/data_location_test_helpers.h"

namespace kiv::test {
namespace {

namespace fs = std::filesystem;

struct FileTimes {
    timespec atime;
    timespec mtime;
};

FileTimes times_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return {st.st_atim, st.st_mtim};
}

void set_times(const fs::path& p, long atime_sec, long mtime_sec) {
    const timespec times[2] = {{atime_sec, 0}, {mtime_sec, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Between file systems the rename fails with EXDEV: the file is copied with its times, then
// removed from the old place.
TEST_F(DataLocationTest, AcrossFileSystemsTheFileIsCopiedWithItsTimes) {
    auto& w = open_window(true);
    // Reading the file for the copy must not move its access time under the test's feet: with
    // relatime an access time after the modification time and less than a day old stays.
    const long now = static_cast<long>(::time(nullptr));
    set_times(vault, now + 3600, now - 3600);
    const FileTimes before = times_of(vault);
    const fs::path target = dir / "across" / "vault.dat";
    int renames = 0;
    choose(target);
    ui::DataLocationChange(w, [&](const fs::path&, const fs::path&) {
        ++renames;
        return EXDEV;
    }).run();
    EXPECT_EQ(renames, 1);
    expect_moved(w, target);
    const FileTimes after = times_of(target);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.atime.tv_sec, before.atime.tv_sec);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"vault.dat"});
}

TEST_F(DataLocationTest, OntoATmpfsMount) {
    FaultFolder mount;
    if (!mount.ok()) GTEST_SKIP() << mount.why_not();
    auto& w = open_window(true);
    const FileTimes before = times_of(vault);
    const fs::path target = mount.box() / "sub" / "vault.dat";
    choose(target);
    click_change(w);
    expect_moved(w, target);
    EXPECT_EQ(times_of(target).mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"vault.dat"});
    // Saves now go there.
    store().upsert_entry(std::nullopt, standard_entry("web", "on tmpfs", "t"));
    EXPECT_NE(read_file(target), bytes);
    EXPECT_TRUE(fs::exists(mount.box() / "sub" / ".kiv_backup"));
}

TEST_F(DataLocationTest, AFullFileSystemFailsTheCopyAndLeavesNoHalfFile) {
    FaultFolder mount(16);
    if (!mount.ok()) GTEST_SKIP() << mount.why_not();
    // Make the vault file larger than what is left on the small file system.
    write_file(vault, std::string(64 * 1024, 'v'));
    bytes = read_file(vault);
    auto& w = open_window(true);
    const fs::path target = mount.box() / "vault.dat";
    write_file(target, "kept until the copy is whole");
    dialogs->yes_no_answers.push_back(true);
    choose(target);
    click_change(w);
    const QString text = only_error();
    // Named by the file the copy was writing, beside the target.
    EXPECT_TRUE(text.contains(QStringLiteral("ディスクの空き容量が足りません（") +
                              ui::qpath(mount.box() / "vault.dat.move-")))
        << text.toStdString();
    expect_unchanged();
    EXPECT_EQ(read_file(target), "kept until the copy is whole");
    EXPECT_EQ(names_in(mount.box()), std::vector<std::string>{"vault.dat"});
}

}  // namespace
}  // namespace kiv::test
