// Copies, renames and removals on Windows, through the UTF-16 Win32 calls. The copies carry the
// source's access and modification times (SetFileTime); a rename never copies behind the
// caller's back (no MOVEFILE_COPY_ALLOWED), so a move between volumes reports EXDEV.

#include "vault/files/file_copy.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "vault/files/path_text.h"
#include "vault/files/windows/file_handle.h"
#include "vault/files/windows/owner_only_security.h"

namespace kiv::files {
namespace fs = std::filesystem;
namespace {

using windows::failure;
using windows::FileHandle;

// A new owner-only file beside `to` that no other file uses, open for writing; its path goes to
// `tmp`.
FileHandle make_temp_beside(const fs::path& to, fs::path& tmp) {
    FileHandle file = windows::create_file_beside(to, L".move-", tmp);
    if (!file.valid()) throw failure(::GetLastError(), "cannot create a file beside", to);
    return file;
}

// Copies `from` into the new file `out` (forced to disk) with the source's access and
// modification times.
void copy_into(const fs::path& from, HANDLE out, const fs::path& tmp) {
    FileHandle in = windows::open_for_reading(from);
    if (!in.valid()) throw failure(::GetLastError(), "cannot open", from);
    const windows::CopyResult copied = windows::copy_with_times(in.get(), out);
    if (copied.error != 0) {
        if (copied.while_reading) throw failure(copied.error, "cannot read", from);
        throw failure(copied.error, "cannot write", tmp);
    }
    if (!::FlushFileBuffers(out)) throw failure(::GetLastError(), "cannot write", tmp);
}

}  // namespace

void copy_to_new_file_with_times(const fs::path& from, const fs::path& part, const fs::path& to) {
    FileHandle in = windows::open_for_reading(from);
    if (!in.valid()) throw failure(::GetLastError(), "cannot open", from);
    FileHandle out = windows::create_fresh_file(part);
    if (!out.valid()) throw failure(::GetLastError(), "cannot create", part);
    DWORD err = windows::copy_with_times(in.get(), out.get()).error;
    if (const DWORD close_err = out.close_checked(); close_err != 0 && !err) err = close_err;
    // Without MOVEFILE_REPLACE_EXISTING the rename itself refuses an existing `to`.
    if (!err && !::MoveFileExW(part.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        err = ::GetLastError();
    }
    if (err) {
        ::DeleteFileW(part.c_str());
        throw failure(err, "cannot copy to", to);
    }
}

void copy_replacing_with_times(const fs::path& from, const fs::path& to) {
    fs::path tmp;
    FileHandle out = make_temp_beside(to, tmp);
    try {
        copy_into(from, out.get(), tmp);
        if (const DWORD err = out.close_checked(); err != 0)
            throw failure(err, "cannot write", tmp);
        if (const DWORD err = windows::replace_file(tmp, to); err != 0) {
            throw failure(err, "cannot replace", to);
        }
    } catch (...) {
        if (out.valid()) out.close_checked();
        ::DeleteFileW(tmp.c_str());
        throw;
    }
}

int rename_replacing(const fs::path& from, const fs::path& to) {
    const DWORD err = windows::replace_file(from, to);
    return err == 0 ? 0 : windows::errno_of(err, to);
}

int remove_file(const fs::path& path) {
    return ::DeleteFileW(path.c_str()) ? 0 : windows::errno_of(::GetLastError(), path);
}

void make_owner_only(const fs::path& path) noexcept {
    try {
        // The link itself when it is one: then, as for a folder, nothing changes.
        FileHandle file(::CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            return;
        }
        const windows::OwnerOnlySecurity security;
        security.apply_to(file.get());
    } catch (...) {
    }
}

}  // namespace kiv::files
