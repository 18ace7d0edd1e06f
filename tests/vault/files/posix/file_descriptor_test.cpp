#include "vault/files/posix/file_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/test_env.h"
#include "vault/files/atomic_file.h"

namespace kiv::files {
namespace {

TEST(FileCopy, CopiesEveryByteAndTheTimesAndTellsWhichSideFailed) {
    test::TempDir dir;
    const auto from = dir.path() / "from.dat";
    const auto to = dir.path() / "to.dat";
    std::string bytes(200000, '\0');  // more than one buffer, with every byte value
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    write_in_place(from, bytes, true);
    const struct timespec old_times[2] = {{1000000000, 5}, {1200000000, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), old_times, 0), 0);

    FileDescriptor in(::open(from.c_str(), O_RDONLY));
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const CopyResult copied = copy_with_times(in.get(), out.get());
    EXPECT_EQ(copied.error, 0);
    EXPECT_EQ(out.close_checked(), 0);
    EXPECT_EQ(read_all(to), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 7);

    // A source opened for writing only cannot be read; a target opened for reading only cannot
    // be written.
    FileDescriptor write_only(::open(from.c_str(), O_WRONLY));
    FileDescriptor target(::open(to.c_str(), O_WRONLY | O_TRUNC));
    const CopyResult unreadable = copy_with_times(write_only.get(), target.get());
    EXPECT_EQ(unreadable.error, EBADF);
    EXPECT_TRUE(unreadable.while_reading);
    FileDescriptor source(::open(from.c_str(), O_RDONLY));
    FileDescriptor read_only(::open(to.c_str(), O_RDONLY));
    const CopyResult unwritable = copy_with_times(source.get(), read_only.get());
    EXPECT_EQ(unwritable.error, EBADF);
    EXPECT_FALSE(unwritable.while_reading);
}

}  // namespace
}  // namespace kiv::files
