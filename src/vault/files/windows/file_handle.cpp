/*
 * Opens, replaces and copies files through Win32 handles and turns Win32 error codes into errno
 * values. The opening functions report failure as an invalid handle with the reason in
 * GetLastError(), so a step that closes a handle on the way out sets the error again afterwards,
 * and the caller must read it before its next Win32 call. Files opened for writing are checked for
 * reparse points through the open handle itself. The one piece of state kept between calls is the
 * counter behind the names of files made beside a target.
 */
#include "vault/files/windows/file_handle.h"

#include <atomic>
#include <cerrno>
#include <string>

#include "vault/files/path_text.h"
#include "vault/files/windows/file_replace.h"
#include "vault/files/windows/owner_only_security.h"

namespace kiv::files::windows {
namespace {

// Zero is no error's errno value, so it stays distinct from EIO, which the device errors below map
// to on purpose.
constexpr int NO_COUNTERPART = 0;

int mapped(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_NO_MORE_FILES:
            return ENOENT;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
        case ERROR_DRIVE_LOCKED:
        case ERROR_NOT_LOCKED:
        case ERROR_LOCK_FAILED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        // MoveFileExW gives this for a move between volumes, as the renames here never pass
        // MOVEFILE_COPY_ALLOWED.
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        // Another program has the file open (and lets nobody write, rename or remove it).
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
        case ERROR_PATH_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_NOT_SUPPORTED:
            return ENOTSUP;
        // A link (or other reparse point) where a file of the program's own belongs.
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_BROKEN_PIPE:
            return EPIPE;
        case ERROR_NOT_READY:
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return EIO;
        default:
            return NO_COUNTERPART;
    }
}

bool is_folder(const std::filesystem::path& path) {
    // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before a single attribute
    // is tested; a missing path is then no folder.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows refuses to write or replace such a file; a file system that would not (Wine run by
// root) is held to the same rule.
bool is_read_only_file(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_reparse_point(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Asks the open handle, not the path, so the answer holds for the object really opened even if the
// name has since been given to another. A failed query counts as no reparse point.
bool is_open_reparse_point(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The file just opened, unless it is a link or other reparse point (then closed, with
// ERROR_CANT_RESOLVE_FILENAME).
FileHandle unless_reparse_point(FileHandle file) {
    if (file.valid() && is_open_reparse_point(file.get())) {
        file.close_checked();
        ::SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    }
    return file;
}

// A new owner-only file, never one that a link or other reparse point stands for.
FileHandle create_new_owner_only(const std::filesystem::path& path) {
    return unless_reparse_point(
        FileHandle(create_owner_only_file(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT)));
}

}  // namespace

FileHandle::~FileHandle() {
    // A handle moved from or closed early holds INVALID_HANDLE_VALUE and is skipped, so no handle
    // is closed twice. An error from this close is lost; writers that need it call close_checked()
    // first.
    if (valid()) ::CloseHandle(h_);
}

DWORD FileHandle::close_checked() {
    const HANDLE h = h_;
    // Cleared before the close, so the destructor doesn't try again even when CloseHandle fails.
    // Call this on a valid handle only.
    h_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(h) ? 0 : ::GetLastError();
}

int errno_of(DWORD error) {
    const int err = mapped(error);
    return err == NO_COUNTERPART ? EIO : err;
}

int errno_of(DWORD error, const std::filesystem::path& path) {
    // The folder is looked up only after the call has failed, so the answer reflects the path as
    // it is now.
    if (error == ERROR_ACCESS_DENIED && is_folder(path)) return EISDIR;
    return errno_of(error);
}

FileError failure(DWORD error, const std::string& what, const std::filesystem::path& path) {
    std::string text = what + " " + utf8_of(path);
    // Tests mapped() rather than errno_of(), which gives EIO in both cases: ERROR_CRC reads as
    // plain EIO, while ERROR_CANCELLED, not in the table, adds "(Windows error 1223)".
    if (mapped(error) == NO_COUNTERPART) text += " (Windows error " + std::to_string(error) + ")";
    return FileError(errno_of(error, path), path, text);
}

FileHandle create_fresh_file(const std::filesystem::path& path) {
    // DeleteFileW takes a link away itself, never the file it points to.
    if (!::DeleteFileW(path.c_str())) {
        const DWORD err = ::GetLastError();
        // No leftover is the usual case. Any other refusal, such as a folder of that name, ends
        // here with its own error instead of the one CREATE_NEW would give.
        if (err != ERROR_FILE_NOT_FOUND) {
            ::SetLastError(err);
            return FileHandle(INVALID_HANDLE_VALUE);
        }
    }
    return create_new_owner_only(path);
}

FileHandle create_file_beside(const std::filesystem::path& to, const std::wstring& infix,
                              std::filesystem::path& made) {
    static std::atomic<unsigned> counter{0};
    // The process id fills the upper 32 bits and the uptime in milliseconds is mixed in below: id
    // 5 at tick 1000 gives 21474837480, and successive counter values 0 and 1 end the names in 480
    // and 481. The counter is atomic, so threads calling at once draw different values.
    const unsigned long long seed =
        (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64();
    DWORD err = ERROR_FILE_EXISTS;
    // Only a name already taken is worth another number, for up to 100 tries; an error such as
    // access denied would meet each name alike and ends the loop at once. `err` starts as "exists"
    // to let the first try in.
    for (int attempt = 0;
         attempt < 100 && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS); ++attempt) {
        // Starts again from `to` each time, or the suffixes of failed tries would pile up.
        made = to;
        made += infix + std::to_wstring(seed + counter++);
        FileHandle file = create_new_owner_only(made);
        if (file.valid()) return file;
        err = ::GetLastError();
    }
    ::SetLastError(err);
    return FileHandle(INVALID_HANDLE_VALUE);
}

FileHandle open_emptied(const std::filesystem::path& path, bool owner_only) {
    if (is_read_only_file(path)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FileHandle(INVALID_HANDLE_VALUE);
    }
    // Looked at before the open, which may change an existing file's access list; a link put in
    // place in between is opened itself, never followed, and then refused.
    if (is_reparse_point(path)) {
        ::SetLastError(ERROR_CANT_RESOLVE_FILENAME);
        return FileHandle(INVALID_HANDLE_VALUE);
    }
    constexpr DWORD FLAGS = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    FileHandle file = unless_reparse_point(FileHandle(
        owner_only
            ? create_owner_only_file(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, FLAGS)
            : ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FLAGS, nullptr)));
    // The file pointer of a newly opened file is at 0, so this cuts the file to nothing. It comes
    // after the reparse point check, so a refused link is not emptied.
    if (file.valid() && !::SetEndOfFile(file.get())) {
        const DWORD err = ::GetLastError();
        file.close_checked();
        ::SetLastError(err);
    }
    return file;
}

DWORD replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::function<bool()>& go_on) {
    // Answered before `go_on` is asked and without any waiting, since the attribute won't clear by
    // itself as a busy file may.
    if (is_read_only_file(to)) return ERROR_ACCESS_DENIED;
    return replace_when_free(from, to, go_on);
}

FileHandle open_for_reading(const std::filesystem::path& path) {
    // Without FILE_FLAG_OPEN_REPARSE_POINT a link is followed here, unlike in the functions that
    // open for writing.
    return FileHandle(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

CopyResult copy_with_times(HANDLE in, HANDLE out) {
    // Taken before reading, which may move the source's access time.
    FILETIME accessed{}, written{};
    if (!::GetFileTime(in, nullptr, &accessed, &written)) return {::GetLastError(), true};
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer, sizeof buffer, &got, nullptr)) return {::GetLastError(), true};
        if (got == 0) break;
        // WriteFile may take less than it is offered: of 65536 bytes read, a first write of 40000
        // leaves 25536 for the next round. A write that takes nothing is made an error below, as
        // the loop would otherwise never end.
        for (DWORD off = 0; off < got;) {
            DWORD put = 0;
            if (!::WriteFile(out, buffer + off, got - off, &put, nullptr)) {
                return {::GetLastError(), false};
            }
            if (put == 0) return {ERROR_WRITE_FAULT, false};
            off += put;
        }
    }
    // Once set through this handle, the times no longer follow its writes.
    if (!::SetFileTime(out, nullptr, &accessed, &written)) return {::GetLastError(), false};
    return {};
}

}  // namespace kiv::files::windows
