#include "ui/main/file_move.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "vault/atomic_file.h"
#include "vault/file_copy.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kiv::ui {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void fail(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

#ifndef _WIN32
// A fresh, owner-only file beside `to` that no other file uses; its path goes to `tmp`.
int make_temp_beside(const fs::path& to, fs::path& tmp) {
    std::string templ = to.string() + ".move-XXXXXX";
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, "cannot create a file beside " + to.string());
    tmp = templ;
    ::fchmod(fd, 0600);
    return fd;
}

// Copies `from` into the new file `out` (forced to disk) with the source's access and
// modification times.
void copy_into(const fs::path& from, int out, const fs::path& tmp) {
    files::FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) fail(errno, "cannot open " + from.string());
    const files::CopyResult copied = files::copy_with_times(in.get(), out);
    if (copied.error != 0) {
        fail(copied.error, (copied.while_reading ? "cannot read " : "cannot write ") +
                               (copied.while_reading ? from : tmp).string());
    }
    if (::fsync(out) != 0) fail(errno, "cannot write " + tmp.string());
}

// The copy path of a move between file systems.
void copy_across(const fs::path& from, const fs::path& to) {
    fs::path tmp;
    files::FileDescriptor out(make_temp_beside(to, tmp));
    try {
        copy_into(from, out.get(), tmp);
        if (const int err = out.close_checked(); err != 0)
            fail(err, "cannot write " + tmp.string());
        if (const int err = system_rename(tmp, to); err != 0) {
            fail(err, "cannot replace " + to.string());
        }
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    files::sync_parent_folder(to);
    if (::unlink(from.c_str()) != 0) {
        // The original stays the vault file: the copy is taken back.
        const int err = errno;
        ::unlink(to.c_str());
        fail(err, "cannot remove " + from.string());
    }
    files::sync_parent_folder(from);
}
#else
void copy_across(const fs::path& from, const fs::path& to) {
    // CopyFile keeps the times.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    std::error_code ec;
    if (!fs::remove(from, ec) || ec) {
        fs::remove(to);
        fail(ec ? ec.value() : ENOENT, "cannot remove " + from.string());
    }
}
#endif

}  // namespace

int system_rename(const fs::path& from, const fs::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void move_file(const fs::path& from, const fs::path& to, const RenameFunction& rename) {
    const int err = rename(from, to);
    if (err == 0) {
        files::sync_parent_folder(to);
        return;
    }
    if (err != EXDEV) fail(err, "cannot move " + from.string() + " to " + to.string());
    copy_across(from, to);
}

}  // namespace kiv::ui
