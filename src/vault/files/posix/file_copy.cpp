#include "vault/files/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "vault/files/file_error.h"
#include "vault/files/path_text.h"
#include "vault/files/posix/file_descriptor.h"

namespace kiv::files {
namespace fs = std::filesystem;
namespace {

// A fresh, owner-only file beside `to` that no other file uses; its path goes to `tmp`.
int make_temp_beside(const fs::path& to, fs::path& tmp) {
    const int fd = create_file_beside(to, ".move-", tmp);
    if (fd < 0) throw_file_error(errno, "cannot create a file beside", to);
    return fd;
}

// Copies `from` into the new file `out` (forced to disk) with the source's access and
// modification times.
void copy_into(const fs::path& from, int out, const fs::path& tmp) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw_file_error(errno, "cannot open", from);
    const CopyResult copied = copy_with_times(in.get(), out);
    if (copied.error != 0) {
        if (copied.while_reading) throw_file_error(copied.error, "cannot read", from);
        throw_file_error(copied.error, "cannot write", tmp);
    }
    if (::fsync(out) != 0) throw_file_error(errno, "cannot write", tmp);
}

}  // namespace

void copy_to_new_file_with_times(const fs::path& from, const fs::path& part, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw_file_error(errno, "cannot open", from);
    FileDescriptor out(create_fresh_file(part));
    if (out.get() < 0) throw_file_error(errno, "cannot create", part);
    int err = copy_with_times(in.get(), out.get()).error;
    if (const int close_err = out.close_checked(); close_err != 0 && !err) err = close_err;
    // The single-instance lock keeps anyone else from making `to` between the check and the
    // rename (rename rather than link: not every file system a vault may live on has links).
    struct stat existing {};
    if (!err && ::lstat(to.c_str(), &existing) == 0) err = EEXIST;
    if (!err && ::rename(part.c_str(), to.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(part.c_str());
        throw_file_error(err, "cannot copy to", to);
    }
}

void copy_replacing_with_times(const fs::path& from, const fs::path& to) {
    fs::path tmp;
    FileDescriptor out(make_temp_beside(to, tmp));
    try {
        copy_into(from, out.get(), tmp);
        if (const int err = out.close_checked(); err != 0)
            throw_file_error(err, "cannot write", tmp);
        if (const int err = rename_replacing(tmp, to); err != 0) {
            throw_file_error(err, "cannot replace", to);
        }
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}

int rename_replacing(const fs::path& from, const fs::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_file(const fs::path& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

void make_owner_only(const fs::path& path) noexcept {
    // Opened without following a link and without waiting on a pipe; only a plain file changes.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if ((st.st_mode & 07777) != 0600) ::fchmod(file.get(), 0600);
}

}  // namespace kiv::files
