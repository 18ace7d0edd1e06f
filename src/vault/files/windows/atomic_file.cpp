// The vault's file primitives on Windows: UTF-16 paths straight to CreateFileW, FlushFileBuffers
// in place of fsync, and MoveFileExW with write-through as the one-step replace.

#include "vault/files/atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "vault/files/file_error.h"
#include "vault/files/path_text.h"
#include "vault/files/windows/file_handle.h"
#include "vault/files/write_faults.h"

namespace kiv::files {
namespace {

using windows::failure;
using windows::FileHandle;

// The largest piece one ReadFile or WriteFile call takes.
constexpr DWORD MAX_CALL_BYTES = 1u << 30;

[[noreturn]] void fail(int err, const std::string& what, const std::filesystem::path& path) {
    throw_file_error(err, what, path);
}

[[noreturn]] void fail_win32(DWORD error, const std::string& what,
                             const std::filesystem::path& path) {
    throw failure(error, what, path);
}

void write_all(HANDLE file, std::string_view bytes, const std::filesystem::path& path) {
    if (const int err = injected_write_fault(WriteStep::write, path)) {
        // As a disk filling up mid-way would: half the bytes land, then the error.
        DWORD put = 0;
        ::WriteFile(file, bytes.data(),
                    static_cast<DWORD>(std::min<std::size_t>(bytes.size() / 2, MAX_CALL_BYTES)),
                    &put, nullptr);
        fail(err, "cannot write", path);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto piece =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, MAX_CALL_BYTES));
        DWORD put = 0;
        if (!::WriteFile(file, bytes.data() + done, piece, &put, nullptr)) {
            fail_win32(::GetLastError(), "cannot write", path);
        }
        if (put == 0) fail_win32(ERROR_WRITE_FAULT, "cannot write", path);
        done += put;
    }
}

// Up to `limit` bytes from the start of a file, read straight into the result, which is sized by
// the file's length; a file that grows meanwhile is read on all the same.
std::string read_up_to(const std::filesystem::path& path, std::size_t limit) {
    FileHandle file = windows::open_for_reading(path);
    if (!file.valid()) fail_win32(::GetLastError(), "cannot open", path);
    LARGE_INTEGER size{};
    std::size_t expected = 0;
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0)
        expected = static_cast<std::size_t>(size.QuadPart);
    std::string out(std::min(expected + 1, limit), '\0');  // one more shows the end at once
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == out.size()) out.resize(std::min(out.size() * 2 + 65536, limit));
        const auto piece =
            static_cast<DWORD>(std::min<std::size_t>(out.size() - filled, MAX_CALL_BYTES));
        DWORD got = 0;
        if (!::ReadFile(file.get(), out.data() + filled, piece, &got, nullptr)) {
            fail_win32(::GetLastError(), "cannot read", path);
        }
        if (got == 0) break;
        filled += got;
    }
    out.resize(filled);
    return out;
}

}  // namespace

// MOVEFILE_WRITE_THROUGH returns only once the rename is on disk: nothing is left to do here.
void sync_parent_folder(const std::filesystem::path&) {}

std::string read_all(const std::filesystem::path& path) {
    return read_up_to(path, SIZE_MAX);
}

std::string read_start(const std::filesystem::path& path, std::size_t max_size) {
    return read_up_to(path, max_size);
}

namespace {

// Puts `bytes` in place of `path` through the new file `tmp`, open as `file`: written, flushed
// and closed, then renamed over `path` unless `still_as_read` answers false. On every way out but
// the rename, `tmp` is removed again.
bool replace_through(FileHandle file, const std::filesystem::path& tmp,
                     const std::filesystem::path& path, std::string_view bytes,
                     const std::function<bool()>& still_as_read) {
    try {
        write_all(file.get(), bytes, tmp);
        if (const int err = injected_write_fault(WriteStep::fsync, tmp)) {
            fail(err, "cannot flush", tmp);
        }
        if (!::FlushFileBuffers(file.get())) fail_win32(::GetLastError(), "cannot flush", tmp);
        if (const DWORD err = file.close_checked(); err != 0) fail_win32(err, "cannot close", tmp);
        if (const int err = injected_write_fault(WriteStep::close, tmp)) {
            fail(err, "cannot close", tmp);
        }
        if (const int err = injected_write_fault(WriteStep::rename, path)) {
            fail(err, "cannot replace", path);
        }
        // Asked before the first try and after every wait for a busy file.
        bool changed = false;
        const auto look = [&] {
            changed = still_as_read && !still_as_read();
            return !changed;
        };
        if (const DWORD err = windows::replace_file(tmp, path, look); err != 0) {
            if (changed) {
                ::DeleteFileW(tmp.c_str());
                return false;
            }
            fail_win32(err, "cannot replace", path);
        }
    } catch (...) {
        if (file.valid()) file.close_checked();
        ::DeleteFileW(tmp.c_str());
        throw;
    }
    return true;
}

}  // namespace

bool write_atomic_unless_changed(const std::filesystem::path& path, std::string_view bytes,
                                 const std::function<bool()>& still_as_read) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    if (const int err = injected_write_fault(WriteStep::open, tmp)) fail(err, "cannot create", tmp);
    // A new owner-only file in any case: a link of that name would lead the bytes elsewhere, and a
    // file left by an earlier run may be open to others.
    FileHandle file = windows::create_fresh_file(tmp);
    if (!file.valid()) fail_win32(::GetLastError(), "cannot create", tmp);
    return replace_through(std::move(file), tmp, path, bytes, still_as_read);
}

void write_atomic_beside(const std::filesystem::path& path, std::string_view bytes) {
    if (const int err = injected_write_fault(WriteStep::open, path)) {
        fail(err, "cannot create a file beside", path);
    }
    std::filesystem::path tmp;
    FileHandle file = windows::create_file_beside(path, L".tmp-", tmp);
    if (!file.valid()) fail_win32(::GetLastError(), "cannot create a file beside", path);
    replace_through(std::move(file), tmp, path, bytes, {});
}

void write_in_place(const std::filesystem::path& path, std::string_view bytes, bool owner_only) {
    if (const int err = injected_write_fault(WriteStep::open, path)) {
        fail(err, "cannot create", path);
    }
    FileHandle file = windows::open_emptied(path, owner_only);
    if (!file.valid()) fail_win32(::GetLastError(), "cannot create", path);
    write_all(file.get(), bytes, path);
    if (const DWORD err = file.close_checked(); err != 0) fail_win32(err, "cannot close", path);
    if (const int err = injected_write_fault(WriteStep::close, path)) {
        fail(err, "cannot close", path);
    }
}

}  // namespace kiv::files
