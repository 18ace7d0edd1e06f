#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/paths.h"
#include "app/posix/process_helpers.h"
#include "app/resource_path.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

using std::filesystem::path;
using test_support::LockHolder;
using test_support::run_in_child;

constexpr int MAY_RUN = 10;
constexpr int REFUSED = 20;

// Whether a fresh process may run, using the lock on `lock_file`.
int try_in_new_process(const path& lock_file) {
    return run_in_child(
        [&] { return acquire_single_instance_lock(lock_file) ? MAY_RUN : REFUSED; });
}

TEST(SingleInstanceTest, SecondProcessIsRefusedWhileTheFirstRuns) {
    test::TempDir dir;
    const path lock = dir / "app.lock";
    LockHolder first(lock);
    ASSERT_TRUE(first.acquired());
    EXPECT_EQ(try_in_new_process(lock), REFUSED);
    EXPECT_EQ(try_in_new_process(lock), REFUSED);
    first.release();
    EXPECT_EQ(try_in_new_process(lock), MAY_RUN);
}

TEST(SingleInstanceTest, KilledFirstProcessLeavesNoStaleLock) {
    test::TempDir dir;
    const path lock = dir / "app.lock";
    LockHolder first(lock);
    ASSERT_TRUE(first.acquired());
    first.kill();
    EXPECT_TRUE(std::filesystem::exists(lock));
    LockHolder second(lock);
    EXPECT_TRUE(second.acquired());
    EXPECT_EQ(try_in_new_process(lock), REFUSED);
}

TEST(SingleInstanceTest, MissingFolderIsCreatedAndTheFileIsOwnerOnly) {
    test::TempDir dir;
    const path lock = dir / "new" / "deeper" / "app.lock";
    EXPECT_EQ(try_in_new_process(lock), MAY_RUN);
    ASSERT_TRUE(std::filesystem::is_regular_file(lock));
    EXPECT_EQ(std::filesystem::status(lock).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SingleInstanceTest, RepeatedCallInTheSameProcessIsAllowed) {
    test::TempDir dir;
    const path lock = dir / "app.lock";
    EXPECT_EQ(run_in_child([&] {
                  const bool first = acquire_single_instance_lock(lock);
                  const bool again = acquire_single_instance_lock(lock);
                  return first && again ? MAY_RUN : REFUSED;
              }),
              MAY_RUN);
}

TEST(SingleInstanceTest, OtherFailuresLetTheProgramStart) {
    test::TempDir dir;
    // The folder cannot be made: a file is in its place.
    test::write_file(dir / "blocked", "file");
    EXPECT_EQ(try_in_new_process(dir / "blocked" / "app.lock"), MAY_RUN);
    // The lock file cannot be opened: a folder is in its place.
    std::filesystem::create_directories(dir / "folder.lock");
    EXPECT_EQ(try_in_new_process(dir / "folder.lock"), MAY_RUN);
}

TEST(SingleInstanceTest, SymlinkInPlaceOfTheLockFileIsNeverFollowed) {
    test::TempDir dir;
    const path target = dir / "target";
    test::write_file(target, "keep");
    std::filesystem::create_symlink(target, dir / "app.lock");
    // Even while another process holds a lock on the link's target, the link is not taken for
    // a running instance, and the target is left as it was.
    LockHolder holder(target);
    ASSERT_TRUE(holder.acquired());
    EXPECT_EQ(try_in_new_process(dir / "app.lock"), MAY_RUN);
    EXPECT_EQ(test::read_file(target), "keep");
    // A dangling link does not create its target either.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.lock");
    EXPECT_EQ(try_in_new_process(dir / "dangling.lock"), MAY_RUN);
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

TEST(SingleInstanceTest, ProgramsStartedByTheInstanceDoNotInheritTheLock) {
    test::TempDir dir;
    const path lock = dir / "app.lock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        const char answer = acquire_single_instance_lock(lock) ? '1' : '0';
        if (write(ready[1], &answer, 1) != 1) _exit(2);
        // The process becomes another program; the lock must not survive into it. That program
        // says so on the pipe once it runs, that is once the exec has closed what it closes.
        if (dup2(ready[1], STDOUT_FILENO) < 0) _exit(2);
        close(ready[1]);
        execl("/bin/sh", "sh", "-c", "echo running; exec sleep 30", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char answer = '0';
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, '1');
    std::string said;
    for (char c = 0; c != '\n' && read(ready[0], &c, 1) == 1;)
        said += c;
    close(ready[0]);
    EXPECT_EQ(said, "running\n");
    EXPECT_EQ(try_in_new_process(lock), MAY_RUN);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace kiv::app
