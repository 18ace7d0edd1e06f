#include "vault/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "vault/files/file_error.h"
#include "vault/files/path_text.h"
#include "vault/files/posix/file_descriptor.h"
#include "vault/files/write_faults.h"

namespace kiv::files {

namespace {

[[noreturn]] void fail(int err, const std::string& what, const std::filesystem::path& path) {
    throw_file_error(err, what, path);
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    if (const int err = injected_write_fault(WriteStep::write, path)) {
        // As a disk filling up mid-way would: half the bytes land, then the error.
        (void)!::write(fd, bytes.data(), bytes.size() / 2);
        fail(err, "cannot write", path);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write", path);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Up to `limit` bytes from the start of a file, read straight into the result, which is sized by
// the file's length; a file that grows meanwhile is read on all the same.
std::string read_up_to(const std::filesystem::path& path, std::size_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail(errno, "cannot open", path);
    struct stat st {};
    std::size_t expected = 0;
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0)
        expected = static_cast<std::size_t>(st.st_size);
    std::string out(std::min(expected + 1, limit), '\0');  // one more shows the end at once
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == out.size()) out.resize(std::min(out.size() * 2 + 65536, limit));
        const ssize_t n = ::read(fd.get(), out.data() + filled, out.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot read", path);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    out.resize(filled);
    return out;
}

}  // namespace

// Makes the rename itself durable. Some file systems refuse fsync on a folder; that is no error
// of the write, so it is ignored.
void sync_parent_folder(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string read_all(const std::filesystem::path& path) {
    return read_up_to(path, SIZE_MAX);
}

std::string read_start(const std::filesystem::path& path, std::size_t max_size) {
    return read_up_to(path, max_size);
}

namespace {

// Puts `bytes` in place of `path` through the new file `tmp`, open as `raw_fd`: written, forced to
// disk and closed, then renamed over `path` unless `still_as_read` answers false. On every way
// out but the rename, `tmp` is removed again.
bool replace_through(int raw_fd, const std::filesystem::path& tmp,
                     const std::filesystem::path& path, std::string_view bytes,
                     const std::function<bool()>& still_as_read) {
    FileDescriptor fd(raw_fd);
    try {
        write_all(fd.get(), bytes, tmp);
        if (const int err = injected_write_fault(WriteStep::fsync, tmp)) {
            fail(err, "cannot flush", tmp);
        }
        while (::fsync(fd.get()) != 0) {
            if (errno != EINTR) fail(errno, "cannot flush", tmp);
        }
        if (const int err = fd.close_checked(); err != 0) fail(err, "cannot close", tmp);
        if (const int err = injected_write_fault(WriteStep::close, tmp)) {
            fail(err, "cannot close", tmp);
        }
        if (const int err = injected_write_fault(WriteStep::rename, path)) {
            fail(err, "cannot replace", path);
        }
        // The last look, as close to the rename as it can be.
        if (still_as_read && !still_as_read()) {
            ::unlink(tmp.c_str());
            return false;
        }
        if (::rename(tmp.c_str(), path.c_str()) != 0) fail(errno, "cannot replace", path);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    sync_parent_folder(path);
    return true;
}

}  // namespace

bool write_atomic_unless_changed(const std::filesystem::path& path, std::string_view bytes,
                                 const std::function<bool()>& still_as_read) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    if (const int err = injected_write_fault(WriteStep::open, tmp)) fail(err, "cannot create", tmp);
    // A new file in any case: a link of that name would lead the bytes elsewhere, and a file left
    // by an earlier run may be open to others.
    const int fd = create_fresh_file(tmp);
    if (fd < 0) fail(errno, "cannot create", tmp);
    return replace_through(fd, tmp, path, bytes, still_as_read);
}

void write_atomic_beside(const std::filesystem::path& path, std::string_view bytes) {
    if (const int err = injected_write_fault(WriteStep::open, path)) {
        fail(err, "cannot create a file beside", path);
    }
    std::filesystem::path tmp;
    const int fd = create_file_beside(path, ".tmp-", tmp);
    if (fd < 0) fail(errno, "cannot create a file beside", path);
    replace_through(fd, tmp, path, bytes, {});
}

void write_in_place(const std::filesystem::path& path, std::string_view bytes, bool owner_only) {
    const mode_t mode = owner_only ? 0600 : 0666;
    if (const int err = injected_write_fault(WriteStep::open, path))
        fail(err, "cannot create", path);
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
    if (fd.get() < 0) fail(errno, "cannot create", path);
    // An existing file keeps its mode through O_TRUNC: secrets never go into one others can read.
    if (owner_only && ::fchmod(fd.get(), 0600) != 0) fail(errno, "cannot protect", path);
    write_all(fd.get(), bytes, path);
    if (const int err = fd.close_checked(); err != 0) fail(err, "cannot close", path);
    if (const int err = injected_write_fault(WriteStep::close, path))
        fail(err, "cannot close", path);
}

}  // namespace kiv::files
