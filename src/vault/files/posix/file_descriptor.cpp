/*
 * Holds the descriptor-level steps for creating owner-only files and copying between open files.
 * Failures come back as return values or in errno, and throwing is left to the callers.
 */
#include "vault/files/posix/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace kiv::files {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::close_checked() {
    const int fd = fd_;
    // Cleared before closing, even if close fails, so the destructor cannot close a number that
    // may already belong to another file.
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
}

namespace {

// The new file `path`, open as `fd`, is made owner-only whatever the umask took from the mode
// asked for. `fd`, or -1 (errno kept) with the file closed and removed.
int owner_only_or_removed(int fd, const char* path) {
    if (fd < 0) return -1;
    if (::fchmod(fd, 0600) != 0) {
        // Saved because close and unlink may overwrite errno.
        const int err = errno;
        ::close(fd);
        ::unlink(path);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace

int create_fresh_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return owner_only_or_removed(fd, path.c_str());
}

int create_file_beside(const std::filesystem::path& to, const char* infix,
                       std::filesystem::path& made) {
    // mkostemp replaces the six X in this buffer, so afterwards it holds the real name.
    std::string name = to.native() + infix + "XXXXXX";
    const int fd = owner_only_or_removed(::mkostemp(name.data(), O_CLOEXEC), name.c_str());
    if (fd >= 0) made = name;
    return fd;
}

CopyResult copy_with_times(int in, int out) {
    struct stat st {};
    // Taken before the first read, which may itself update the access time.
    if (::fstat(in, &st) != 0) return {errno, true};
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {errno, true};
        }
        if (n == 0) break;
        // A write may take less than asked: after 40000 of 65536 bytes, the next one starts at
        // 40000.
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(out, buffer + off, static_cast<std::size_t>(n - off));
            if (w < 0) {
                if (errno == EINTR) continue;
                return {errno, false};
            }
            off += w;
        }
    }
    // Set after the last write, since writing changes the modification time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) return {errno, false};
    return {};
}

}  // namespace kiv::files
