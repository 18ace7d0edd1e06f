#pragma once

// Win32 file pieces shared by the Windows file layer: a handle closed on every way out, the
// errno value that stands for a Win32 error (so failures read as they do on other systems; a
// file another program holds open reads as EBUSY), and opening a file for writing from its
// start.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "vault/files/file_error.h"

namespace kiv::files::windows {

// Closes the handle on every way out of a scope unless closed before.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle& operator=(FileHandle&&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    // Closes now; 0 or the Win32 error of CloseHandle.
    DWORD close_checked();

private:
    HANDLE h_;
};

// The errno value for a Win32 error code; EIO for one without a counterpart.
int errno_of(DWORD error);

// The errno value for a failed call on `path`: a folder where a file was expected (Windows says
// "access denied") reads as EISDIR.
int errno_of(DWORD error, const std::filesystem::path& path);

// FileError (file_error.h) for a failed call on `path`, what() being `what`, a space and the
// path in UTF-8; a Win32 error without an errno counterpart is named by its number.
FileError failure(DWORD error, const std::string& what, const std::filesystem::path& path);

// Opens `path` for writing (read sharing only), created when missing and emptied when present;
// a hidden file is emptied too (CREATE_ALWAYS would refuse it), a read-only one never, nor a link
// or other reparse point (ERROR_CANT_RESOLVE_FILENAME, which reads as ELOOP). With
// `owner_only` the file, new or not, admits the current user (and SYSTEM) alone
// (owner_only_security.h); else a new file takes what its folder passes on. An invalid handle on
// failure, with the reason in GetLastError().
FileHandle open_emptied(const std::filesystem::path& path, bool owner_only);

// Creates `path` as a new owner-only file open for writing (read sharing only), never through a
// link or other reparse point: a leftover of that name (a file, or a link itself, never what it
// points to) is removed first, and a name taken again in between is refused (CREATE_NEW). An
// invalid handle on failure, with the reason in GetLastError().
FileHandle create_fresh_file(const std::filesystem::path& path);

// Creates a new owner-only file open for writing beside `to`, named `to` + `infix` + a number no
// other file of that name has; its path goes to `made`. An invalid handle on failure, with the
// reason in GetLastError().
FileHandle create_file_beside(const std::filesystem::path& to, const std::wstring& infix,
                              std::filesystem::path& made);

// Renames `from` to `to` in one step, replacing a file there, and returns once the rename is on
// disk, waiting a moment for a file another program holds open (replace_when_free); a read-only
// `to` is never replaced (ERROR_ACCESS_DENIED, also where the file system under Windows would let
// the rename through). 0 or the Win32 error: ERROR_SHARING_VIOLATION for a file that stayed in
// use. `go_on`, when given, is asked before the first try and after every wait; when it answers
// false nothing is renamed and the answer is ERROR_CANCELLED.
DWORD replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::function<bool()>& go_on = {});

// Opens `path` for reading, letting others read, write, rename and remove it meanwhile.
FileHandle open_for_reading(const std::filesystem::path& path);

// The outcome of copy_with_times: 0 or the Win32 error of the step that failed, and whether
// that step read from the source (else it wrote to or set the times of the target).
struct CopyResult {
    DWORD error = 0;
    bool while_reading = false;
};

// Copies everything readable from `in` to `out`, then gives `out` the access and modification
// times of `in`.
CopyResult copy_with_times(HANDLE in, HANDLE out);

}  // namespace kiv::files::windows
